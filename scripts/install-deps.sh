#!/usr/bin/env bash
# Installs the Debian packages a make target needs, only those that are
# missing; through sudo when not root.
# usage: install-deps.sh [PROFILE]
#   programs  the Linux programs and their man pages (make install)
#   package   programs, and the Debian package built from them (make deb)
#   run       programs, and the ID lists that name devices and controllers (make run)
#   test      everything the builds and the tests need (make test; the default)
#   fuzz      test, and clang with libFuzzer (make fuzz)
set -euo pipefail

programs=(cmake ninja-build g++ pkg-config make nlohmann-json3-dev libicu-dev libncurses-dev)
# dpkg-shlibdeps finds the package's Depends; it needs file to tell ELF files.
package=(dpkg-dev file)
idLists=(usb.ids pci.ids)
testOnly=(
    libgtest-dev libgmock-dev googletest libbenchmark-dev tmux
    g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth xdotool imagemagick
    qemu-system-x86 busybox-static cpio python3
    man-db groff-base lintian bash-completion
    strace libusb-1.0-0 procps
)

profile=${1:-test}
profile=${profile#--}
case "$profile" in
programs) packages=("${programs[@]}") ;;
package) packages=("${programs[@]}" "${package[@]}") ;;
run) packages=("${programs[@]}" "${idLists[@]}") ;;
test) packages=("${programs[@]}" "${package[@]}" "${idLists[@]}" "${testOnly[@]}") ;;
# Debian 12's clang is 14.
fuzz) packages=("${programs[@]}" "${package[@]}" "${idLists[@]}" "${testOnly[@]}" clang libclang-rt-14-dev) ;;
*)
    echo "install-deps.sh: no profile '$profile' (programs, package, run, test or fuzz)" >&2
    exit 2
    ;;
esac

missing=()
for name in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$name")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
