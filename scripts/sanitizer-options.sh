# The sanitizer options of the project's runs (sourced by scripts/test.sh and
# scripts/fuzz.sh). Options the caller already set come first and the project's after them:
# the sanitizers let a later option win, so a caller adds options (verbosity, a log path) but
# never switches off a check the project relies on.

# vemtora_sanitizer_options CALLER PROJECT: the two option lists joined.
vemtora_sanitizer_options() {
    if [ -n "$1" ]; then
        echo "$1:$2"
    else
        echo "$2"
    fi
}

# The project's own options.
vemtora_asan_leaks="detect_leaks=1:abort_on_error=1"
# The window tests: GTK, GLib and D-Bus keep allocations for the life of the process.
vemtora_asan_no_leaks="detect_leaks=0:abort_on_error=1"
vemtora_ubsan="print_stacktrace=1:halt_on_error=1"
