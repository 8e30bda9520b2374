#!/usr/bin/env bash
# scripts/fuzz.sh fails a run whose input hangs and one that leaks, also when the caller's
# ASAN_OPTIONS try to switch leak checks off, and passes a target that does neither with the
# caller's options added to the project's.
#   fuzz_script_test.sh FUZZ_SCRIPT PROBE_FOLDER
set -uo pipefail
script=$1
probes=$2
failures=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# run NAME EXPECTED_EXIT(0|fail) PATTERN [VAR=VALUE...] -- PROBE
run() {
    local name=$1 expected=$2 pattern=$3
    shift 3
    local assignments=()
    while [ "$1" != "--" ]; do
        assignments+=("$1")
        shift
    done
    local probe=$2
    local start=$SECONDS
    env "${assignments[@]}" VEMTORA_FUZZ_INPUT_SECONDS=5 bash "$script" 8 "$probes/$probe" \
        >"$out" 2>&1
    local status=$?
    local took=$((SECONDS - start))
    local ok=1
    if [ "$expected" = 0 ] && [ $status -ne 0 ]; then ok=0; fi
    if [ "$expected" = fail ] && [ $status -eq 0 ]; then ok=0; fi
    if ! grep -Eq -- "$pattern" "$out"; then ok=0; fi
    if [ $ok = 1 ]; then
        echo "ok   $name (exit $status, ${took}s)"
    else
        echo "FAIL $name (exit $status, ${took}s; wanted exit $expected and /$pattern/):"
        sed 's/^/    /' "$out"
        failures=$((failures + 1))
    fi
}

run "a hanging input fails the run" fail "libFuzzer: timeout after" -- fuzz_probe_hang
run "a leak fails the run" fail "LeakSanitizer: detected memory leaks" -- fuzz_probe_leak
run "the caller cannot switch leak checks off" fail "LeakSanitizer: detected memory leaks" \
    ASAN_OPTIONS=detect_leaks=0 -- fuzz_probe_leak
run "the caller's options are added to the project's" 0 \
    "ASAN_OPTIONS=detect_leaks=0:malloc_fill_byte=7:detect_leaks=1" \
    ASAN_OPTIONS=detect_leaks=0:malloc_fill_byte=7 -- fuzz_probe_quiet
exit $((failures > 0))
