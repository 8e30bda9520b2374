#!/usr/bin/env bash
# The main job: installs what is missing, builds the normal build, then
#  1. runs one payment request through VemtoraConsole from build/normal/bin and shows what
#     came back: the console's output line (the last JSON answer, Base64), that answer
#     decoded, the exit code (0 paid, 1 not paid) and the request's lines of the shared
#     daily log;
#  2. runs the same order along the payment road through the gateway client against the
#     local gateway double (build/normal/tests/bin/gateway_road, in a temporary program
#     folder): sign-in over HTTPS, gateway list and logos, a scanned code, the payment
#     answered "in progress", order queries until paid, and the answer the host gets.
# Exits 0 when the console ran the request and the road ended paid.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" normal

bin="$root/build/normal/bin"
request_json='{"operationCode":"00","merId":"M0001","merDepId":"D0001","merTermId":"T0001",
"deviceId":"DEV01","merOrdDate":"'"$(date +%Y%m%d)"'","merOrdId":"RUNMAIN'"$(date +%H%M%S)"'",
"ordAmt":"1205","addiInfo":"run-main","ordDetail":[{"itemId":"1","itemName":"阿莫西林胶囊",
"itemType":"01","unit":"盒","quantity":"1","price":"1205","desc":"","std":"0.25g*24"}]}'
request=$(printf '%s' "$request_json" | base64 -w0)
log="$bin/Log/$(date +%Y-%m-%d)_vemtora.log"
log_lines_before=$( [ -f "$log" ] && wc -l <"$log" || echo 0)

echo "=== request"
printf '%s\n' "$request_json"
echo "=== VemtoraConsole"
set +e
answer=$("$bin/VemtoraConsole" "$request")
code=$?
set -e
echo "output line: '$answer'"
if [ -n "$answer" ]; then
    echo "answer JSON:"
    printf '%s' "$answer" | base64 -d
fi
echo "exit code: $code"
echo "=== log lines of this run"
tail -n +"$((log_lines_before + 1))" "$log" | iconv -f GBK -t UTF-8 | tr -d '\r'

echo
echo "=== payment road through the gateway client, against the local gateway double"
set +e
"$root/build/normal/tests/bin/gateway_road" "$request"
road=$?
set -e
echo "gateway_road exit code: $road (0: the order ended paid)"
# Console: 0 and 1 are the request's results; anything else means it could not run it.
[ "$code" -le 1 ] && [ "$road" -eq 0 ]
