#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing; through sudo when not root.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config make
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    nlohmann-json3-dev libicu-dev libncurses-dev tmux
    usb.ids pci.ids
    g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth xdotool imagemagick
    qemu-system-x86 busybox-static cpio python3
    dpkg-dev file man-db groff-base
    strace libusb-1.0-0
)
if [ "${1:-}" = "--fuzz" ]; then
    # make fuzz: clang with libFuzzer and the sanitizer runtimes (Debian 12's clang is 14).
    packages+=(clang libclang-rt-14-dev)
fi
if [ "${1:-}" = "--runtime" ]; then
    # What `make run` needs: the Linux build and the ID lists.
    packages=(cmake ninja-build g++ pkg-config make nlohmann-json3-dev libicu-dev libncurses-dev
              libgtest-dev libgmock-dev googletest libbenchmark-dev usb.ids pci.ids)
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
