#!/usr/bin/env bash
# Source this: starts two Xvfb servers unless they already run and exports
#   DISPLAY                 1280x800 (large layouts)
#   VEMTORA_SMALL_DISPLAY   1000x700 (small layouts)
# and stops them when the sourcing shell exits. -noreset: test clients come and go, and a
# server that resets when its last client leaves refuses connections while it resets.
vemtora_start_xvfb() {
    local large=${VEMTORA_XVFB_LARGE:-:91} small=${VEMTORA_XVFB_SMALL:-:92}
    local pids=()
    for spec in "$large 1280x800x24" "$small 1000x700x24"; do
        set -- $spec
        if ! xdpyinfo -display "$1" >/dev/null 2>&1; then
            Xvfb "$1" -screen 0 "$2" -nolisten tcp -noreset >/dev/null 2>&1 &
            pids+=($!)
        fi
    done
    for d in "$large" "$small"; do
        for _ in $(seq 50); do
            xdpyinfo -display "$d" >/dev/null 2>&1 && break
            sleep 0.1
        done
    done
    export DISPLAY="$large" VEMTORA_SMALL_DISPLAY="$small"
    if [ ${#pids[@]} -gt 0 ]; then
        trap "kill ${pids[*]} 2>/dev/null || true" EXIT
    fi
}
vemtora_start_xvfb
