#!/usr/bin/env bash
# --root on a copied tree without an ID list of its own names the devices
# from this machine's usb.ids (scripts/install-deps.sh installs Debian's), as
# the live machine would; the names expected are read from that same file.
# Without any system list, the missing-list box says so.
# usage: system-id-list.sh VORLANK_DUMP COPIED_TREE
set -u
dump=$(realpath "$1")
tree=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() { echo "FAIL: $*" >&2; exit 1; }

list=
for candidate in /usr/share/misc/usb.ids /usr/share/hwdata/usb.ids /var/lib/usbutils/usb.ids; do
    if [ -e "$candidate" ]; then list=$candidate; break; fi
done
"$dump" --root "$tree" >dump.txt 2>stderr.txt || fail "status $?"
if [ -z "$list" ]; then
    grep -qF "Usb-Id file not found" stderr.txt || fail "no list on this machine, and no box saying so"
    echo "ok (no system list here: the box)"
    exit 0
fi
vendor=$(grep -m1 '^0627  ' "$list" | cut -c7-)
[ -n "$vendor" ] || vendor="Not in data file"
grep -qF "Vendor  (Linux id)    $vendor" dump.txt || fail "the mouse is not named \"$vendor\" as $list names it"
grep -qF "Usb-Id file not found" stderr.txt && fail "the box says there is no list although $list is there"
echo "ok ($list)"
