#!/usr/bin/env bash
# The capture a_small decoded by vorlank-decode-tree and compared with the
# same machine's lsusb -v by lsusb_compare.py: no mismatch may be found, and
# each fault planted in the decoded JSON must be.
#   lsusb-compare-test.sh DECODE_TREE_PROGRAM SOURCE_DIR WORK_DIR
set -euo pipefail
program=$1
source_dir=$2
work=$3
capture=$source_dir/tests/linux/data/a_small
compare=$source_dir/tests/decoding/lsusb_compare.py
mkdir -p "$work"

"$program" "$capture" --usbfs "$capture/usbfs-devices.txt" \
    --usb-ids "$source_dir/tests/decoding/data/a_small-usb-ids.txt" >"$work/a_small.json"
python3 "$compare" "$capture/lsusb-v.txt" "$work/a_small.json"

# plant NAME PYTHON: the decoded JSON changed by the Python statement (on
# `devices`), which the comparison must reject.
plant() {
    local name=$1 change=$2
    python3 - "$work/a_small.json" "$work/planted-$name.json" <<PY
import json, sys
devices = json.load(open(sys.argv[1]))
def blocks(descriptors):
    for descriptor in descriptors:
        yield descriptor
        yield from blocks(descriptor["descriptors"])
def field(bus, device, block_type, name):
    found = [d for d in devices if (d["bus"], d["device"]) == (bus, device)][0]
    return [f for b in blocks(found["descriptors"]) if b["type"] == block_type for f in b["fields"] if f["name"] == name][0]
def block(bus, device, block_type):
    found = [d for d in devices if (d["bus"], d["device"]) == (bus, device)][0]
    return [b for b in blocks(found["descriptors"]) if b["type"] == block_type][0]
$change
json.dump(devices, open(sys.argv[2], "w"))
PY
    if python3 "$compare" "$capture/lsusb-v.txt" "$work/planted-$name.json" >"$work/planted-$name.txt"; then
        echo "planted fault '$name' was not found:"
        cat "$work/planted-$name.txt"
        exit 1
    fi
    echo "planted fault '$name' found: $(head -1 "$work/planted-$name.txt")"
}

plant value 'field(1, 3, "Endpoint", "bInterval")["value"] = 8'
plant string 'field(1, 2, "Device", "iProduct")["text"] = "QEMU USB Keyboard!"'
plant name 'field(2, 1, "SuperSpeed USB", "wU2DevExitLat")["name"] = "bU2DevExitLat"'
plant class-name 'field(1, 1, "Interface", "bInterfaceProtocol")["meaning"] = "Single TT"'
plant port 'field(2, 1, "Hub Port Status", "Port 3")["value"] = 0x2a1'
plant companion 'block(2, 1, "Endpoint")["descriptors"] = []'
plant power 'field(1, 2, "Configuration", "bMaxPower")["meaning"] = "50 mA"'
plant device 'devices.pop()'
echo "lsusb comparison: every planted fault found"
