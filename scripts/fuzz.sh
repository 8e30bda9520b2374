#!/usr/bin/env bash
# Runs every libFuzzer target of the sanitizer build for a bounded time each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shopt -s nullglob
for fuzzer in "$root"/build/sanitize/fuzz/*_fuzz; do
    name=$(basename "$fuzzer")
    corpus="$root/build/sanitize/fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "$root/tests/fuzz/seeds/$name" ] && seeds=("$root/tests/fuzz/seeds/$name")
    echo "=== fuzzing $name for ${seconds}s"
    "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
        "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
done
