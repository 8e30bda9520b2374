#!/usr/bin/env bash
# Configures and builds one of the two builds.
#   scripts/build.sh normal   -> build/normal   (g++)
#   scripts/build.sh sanitize -> build/sanitize (clang++, ASan + UBSan, libFuzzer targets)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-normal}
case "$kind" in
    normal)   args=(-DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc) ;;
    sanitize) args=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DVEMTORA_SANITIZE=ON) ;;
    *) echo "usage: $0 normal|sanitize" >&2; exit 2 ;;
esac
dir="$root/build/$kind"
cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
