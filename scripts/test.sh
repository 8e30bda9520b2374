#!/usr/bin/env bash
# Installs what is missing, builds both builds and runs every test on each;
# then runs each fuzzer for a bounded time on the sanitizer build.
#   scripts/test.sh            both builds
#   scripts/test.sh normal     one build (normal or sanitize)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
source "$root/scripts/xvfb.sh"

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(normal sanitize)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

for kind in "${kinds[@]}"; do
    echo "=== $kind build"
    "$root/scripts/build.sh" "$kind"
    echo "=== $kind tests"
    ctest --test-dir "$root/build/$kind" --output-on-failure -j"$(nproc)" --timeout 600
done

if [[ " ${kinds[*]} " == *" sanitize "* ]]; then
    "$root/scripts/fuzz.sh" "${VEMTORA_FUZZ_SECONDS:-60}"
fi
echo "=== all tests passed"
