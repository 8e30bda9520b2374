#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
# Idempotent: packages already present are skipped and apt-get update runs at most once.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
    # libraries of the programs
    libwxgtk3.2-dev libwxgtk-webview3.2-dev libx11-dev libfontconfig-dev
    libcurl4-openssl-dev libjsoncpp-dev libssl-dev openssl libcups2-dev
    libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev
    zlib1g-dev
    # fonts the dialogs map their faces to
    fonts-wqy-zenhei fonts-arphic-ukai fonts-arphic-uming
    # tests, doubles and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev libpcre2-dev libcpp-httplib-dev libjpeg-dev
    xvfb xauth xdotool x11-utils procps python3 python3-pil
    # a private print scheduler the receipt tests start with a file queue of their own
    cups-daemon cups-server-common
    # the in-process host that runs a plain GLib main loop
    libglib2.0-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
