#!/usr/bin/env bash
# Installs everything VARDO needs to build, run and test on Debian 12. Safe to run again.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source libeigen3-dev nlohmann-json3-dev libfftw3-dev
    # the sanitizer, fuzzing and ThreadSanitizer builds
    clang
    # what JUCE's modules need here (audio devices, fonts, windows)
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxtst-dev
    # tests and measurement
    libgtest-dev libgmock-dev libbenchmark-dev valgrind
    xvfb xauth jackd2 liblo-tools
    # screenshots of the standalone window in its end-to-end test, the window manager it also
    # runs under, and the network namespace of its own (the loopback brought up with ip)
    imagemagick openbox iproute2
    # the clang sanitizer tree and its fuzz targets (libFuzzer comes with the compiler runtime)
    clang libclang-rt-14-dev
)

# jackd2 asks whether to enable realtime scheduling; answer for it before it is installed.
if ! dpkg-query -W -f='${Status}' jackd2 2>/dev/null | grep -q "install ok installed"; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo_cmd=(sudo)
    fi
    echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
fi

exec "$(dirname "$0")/install-packages.sh" "${packages[@]}"
