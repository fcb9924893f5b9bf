#!/usr/bin/env bash
# The Debian package on a machine of its own: made by make deb, installed
# first without its recommends (ICU, usb.ids and pci.ids all absent, ICU
# removed after the build brought it) and then with them, and both programs
# run each time. It installs and removes system packages, so it runs only as
# root in a throwaway Debian 12 root (a container or a chroot made for it),
# from the top of a checkout:
#   tests/install/throwaway-root-check.sh --throwaway-root
set -euo pipefail

if [ "${1:-}" != --throwaway-root ] || [ "$(id -u)" -ne 0 ]; then
    echo "usage (as root, in a throwaway root only: it installs and removes packages):" >&2
    echo "  $0 --throwaway-root" >&2
    exit 2
fi
source=$(pwd)
export DEBIAN_FRONTEND=noninteractive

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }

# Both programs of the installed package, from a folder without an ID list:
# the copied tree's dump is its expected one byte for byte (under --root
# only the tree's own ID lists count and no language is named), and the
# terminal UI prints its help.
runBoth() {
    local stage=$1 work
    work=$(mktemp -d)
    (cd "$work" && /usr/bin/vorlank-dump --root "$source/tests/linux/data/a_small" --json 2>"$work/stderr" >"$work/dump") ||
        fail "$stage: vorlank-dump --root failed: $(cat "$work/stderr")"
    cmp -s "$work/dump" "$source/tests/linux/expected/a_small.json" || fail "$stage: the dump of a_small differs"
    /usr/bin/vorlank --help >"$work/help" || fail "$stage: vorlank --help failed"
    grep -q '^usage: vorlank ' "$work/help" || fail "$stage: vorlank --help shows no usage"
    rm -rf "$work"
    echo "ok: $stage"
}

make deb
package=$(echo "$source"/build/deb/vorlank_*.deb)
read -ra recommended <<<"$(dpkg-deb -f "$package" Recommends | tr ',' ' ')"

apt-get purge -y -qq libicu-dev 'libicu[0-9]*' >/dev/null
apt-get install -y -qq --no-install-recommends "$package" >/dev/null
for name in "${recommended[@]}"; do
    ! installed "$name" || fail "$name is installed, though the recommends were left out"
done
runBoth "installed without recommends (${recommended[*]} absent)"

apt-get purge -y -qq vorlank >/dev/null
apt-get install -y -qq "$package" >/dev/null
for name in "${recommended[@]}"; do
    installed "$name" || fail "$name was not installed with the recommends"
done
runBoth "installed with recommends (${recommended[*]})"
