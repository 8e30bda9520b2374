#!/usr/bin/env bash
# Runs libFuzzer targets of the sanitizer build for a bounded time each, with leak checks
# and a time limit per input: an input that crashes, leaks or runs longer than the limit
# fails the run (its input is kept in build/sanitize/fuzz/artifacts/<name>/).
#   scripts/fuzz.sh [SECONDS [FUZZER...]]   default 60 s each, every build/sanitize/fuzz/*_fuzz
# VEMTORA_FUZZ_INPUT_SECONDS sets the per-input limit (default 10 s).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/sanitizer-options.sh"
seconds=${1:-60}
[ $# -gt 0 ] && shift
input_seconds=${VEMTORA_FUZZ_INPUT_SECONDS:-10}

export ASAN_OPTIONS=$(vemtora_sanitizer_options "${ASAN_OPTIONS:-}" "$vemtora_asan_leaks")
export UBSAN_OPTIONS=$(vemtora_sanitizer_options "${UBSAN_OPTIONS:-}" "$vemtora_ubsan")
echo "=== fuzzing with ASAN_OPTIONS=$ASAN_OPTIONS UBSAN_OPTIONS=$UBSAN_OPTIONS"

fuzzers=("$@")
if [ ${#fuzzers[@]} -eq 0 ]; then
    shopt -s nullglob
    fuzzers=("$root"/build/sanitize/fuzz/*_fuzz)
fi

failed=()
for fuzzer in "${fuzzers[@]}"; do
    name=$(basename "$fuzzer")
    dir=$(dirname "$fuzzer")
    corpus="$dir/corpus/$name"
    artifacts="$dir/artifacts/$name"
    mkdir -p "$corpus" "$artifacts"
    seeds=()
    [ -d "$root/tests/fuzz/seeds/$name" ] && seeds=("$root/tests/fuzz/seeds/$name")
    echo "=== fuzzing $name for ${seconds}s (at most ${input_seconds}s an input)"
    log="$artifacts/last-run.log"
    if "$fuzzer" -max_total_time="$seconds" -timeout="$input_seconds" -detect_leaks=1 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "${seeds[@]}" >"$log" 2>&1; then
        tail -n 12 "$log"
    else
        status=$?
        tail -n 60 "$log"
        echo "=== $name FAILED (exit $status); its input and log are in $artifacts/"
        failed+=("$name")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "=== fuzzers that failed: ${failed[*]}"
    exit 1
fi
