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

source "$root/scripts/sanitizer-options.sh"
# The caller's sanitizer options add to the project's, never replace them.
caller_asan=${ASAN_OPTIONS:-}
caller_ubsan=${UBSAN_OPTIONS:-}
export UBSAN_OPTIONS=$(vemtora_sanitizer_options "$caller_ubsan" "$vemtora_ubsan")
# Leak checks everywhere but in the window tests: GTK, GLib and D-Bus keep allocations for
# the life of the process by design.
leak_options=$(vemtora_sanitizer_options "$caller_asan" "$vemtora_asan_leaks")
window_options=$(vemtora_sanitizer_options "$caller_asan" "$vemtora_asan_no_leaks")

run_ctest() {
    ctest --test-dir "$root/build/$1" --output-on-failure -j"$(nproc)" --timeout 600 "${@:2}"
}

for kind in "${kinds[@]}"; do
    echo "=== $kind build"
    "$root/scripts/build.sh" "$kind"
    echo "=== $kind tests"
    # The whole runs through the console (label main_job_ui) go last, on a machine no other
    # test loads: xdotool plays the cashier against real timers there. Each runs once: a
    # window of the other layout, a lost key or a console without windows is a fault.
    if [ "$kind" = sanitize ]; then
        ASAN_OPTIONS=$leak_options run_ctest "$kind" -LE 'ui|dialogs'
        ASAN_OPTIONS=$window_options run_ctest "$kind" -L 'ui|dialogs' -LE main_job_ui
        ASAN_OPTIONS=$window_options run_ctest "$kind" -L main_job_ui
    else
        run_ctest "$kind" -LE main_job_ui
        run_ctest "$kind" -L main_job_ui
    fi
done

if [[ " ${kinds[*]} " == *" sanitize "* ]]; then
    ASAN_OPTIONS=$caller_asan UBSAN_OPTIONS=$caller_ubsan \
        "$root/scripts/fuzz.sh" "${VEMTORA_FUZZ_SECONDS:-60}"
fi
echo "=== all tests passed"
