#!/usr/bin/env bash
# The main job: installs what is missing, builds the normal build, then pays one order
# through VemtoraConsole and its windows against the local gateway double, in a program
# folder of its own: sign-in behind the wait dialog, the main cashier dialog, a scanned code
# that matches a gateway, the payment (first in progress, then paid), the pay-done dialog.
# It prints the request, the windows that appeared, the requests the double received, every
# answer the host got (decoded), the console's output line, temp/payresp.txt, the run's log
# lines and the exit code, and exits with the console's exit code (0 paid).
#
#   scripts/run-main.sh                 private X server, xdotool plays the cashier
#   scripts/run-main.sh --display :0    the windows open on that display; you are the
#                                       cashier (scan or type 134567890123456789, Enter,
#                                       then confirm the result)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" normal
exec "$root/build/normal/tests/bin/cashier_run" "$@"
