#!/usr/bin/env bash
# Hostile inputs to vorlank-dump, each a row: what it is given, the exit
# status it must give, a text its error output must hold (or, with stdout:,
# its output), and no hang (every run is limited to 20 s). Memory is bounded
# by a 2 GB address-space limit, except in the sanitizer build (ASan needs
# far more address space than it uses).
#   hostile-inputs.sh PROGRAM SOURCE_DIR SANITIZED(0|1)
set -u
program=$1
source_dir=$2
sanitized=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# run NAME EXPECTED_STATUS EXPECTED_TEXT [-C DIR] ARGS...; stdout goes to $work/out
run() {
    local name=$1 status=$2 text=$3
    shift 3
    local dir=$work
    if [ "$1" = "-C" ]; then dir=$2; shift 2; fi
    local got
    (
        cd "$dir" || exit 99
        [ "$sanitized" = 1 ] || ulimit -v 2000000
        exec timeout 20 "$program" "$@"
    ) >"$work/out" 2>"$work/err" </dev/null
    got=$?
    check "$name" "$status" "$got" "$text"
}

check() {
    local name=$1 status=$2 got=$3 text=$4 where=$work/err
    if [ "${text#stdout:}" != "$text" ]; then where=$work/out; text=${text#stdout:}; fi
    if [ "$got" != "$status" ] || ! grep -qF -- "$text" "$where"; then
        echo "FAIL $name: status $got (expected $status), wanted \"$text\""
        head -c 2000 "$work/err"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

machines=$source_dir/tests/scan/machines
mkfifo "$work/fifo"
truncate -s 8G "$work/huge.json"
mkdir "$work/dir.json"
printf '{"devices": {"\\u001b[2J\\u001b[31m\\u0007": 1}}' >"$work/escape.json"
printf '{"devices": {}, "x": 1e400}' >"$work/overflow.json"
# One device, so that its names are looked up; the ID list is the real file.
cat >"$work/one-device.json" <<'MACHINE'
{"devices": {
  "\\\\.\\HCD0": {"driverKeyName": "k", "rootHubName": "R"},
  "\\\\.\\R": {"nodeInformation": {"bNumberOfPorts": 1}, "ports": {"1": {"connectionInformation":
    {"connectionStatus": 1, "deviceDescriptor": "12 01 00 02 00 00 00 40 66 66 01 00 00 01 00 00 00 01"}}}}}}
MACHINE
printf '{"devices": {}}\0 garbage' >"$work/nul.json"
head -c 60000000 /dev/zero | tr '\0' '[' >"$work/deep.json"

run fifo-machine 1 "fifo: cannot be read: it is not a regular file" --machine "$work/fifo"
run dev-zero-machine 1 "/dev/zero: cannot be read: it is not a regular file" --machine /dev/zero
run huge-machine 1 "huge.json: cannot be read: it is larger than 64 MB" --machine "$work/huge.json"
run directory-machine 1 "dir.json: cannot be read: it is a directory" --machine "$work/dir.json"
run number-overflow 1 "overflow.json: line 1, column 22: the number 1e400 is out of range" --machine "$work/overflow.json"
run nul-byte 1 "nul.json: line 1, column 16: a NUL byte in the text" --machine "$work/nul.json"
run hubs-naming-each-other 0 "stdout:is a hub on the path to this port (a loop)." --machine "$machines/hub-names-repeated.json"
if [ "$sanitized" = 1 ]; then
    echo "skip out-of-memory (no address-space limit under the sanitizers)"
else
    run out-of-memory 1 "vorlank-dump: out of memory" --machine "$work/deep.json"
fi

# Output that cannot be written: a dump far larger than the stdio buffer.
"$program" --machine "$machines/many-nodes.json" >/dev/full 2>"$work/err"
check full-device 1 $? "vorlank-dump: cannot write to standard output: No space left on device"
"$program" --machine "$machines/many-nodes.json" >&- 2>"$work/err"
check closed-output 1 $? "vorlank-dump: cannot write to standard output: Bad file descriptor"
"$program" --help >/dev/full 2>"$work/err"
check full-device-help 1 $? "cannot write to standard output"

# A loader message bound for a terminal carries no raw control byte.
if command -v script >/dev/null; then
    LC_ALL=C.UTF-8 script -qec "'$program' --machine '$work/escape.json'" /dev/null >"$work/err" 2>&1 </dev/null
    check escaped-message 1 $? '/devices/\x1B[2J\x1B[31m\x07: expected an object'
    if grep -q $'\x1b' "$work/err"; then echo "FAIL escaped-message: a raw ESC reached the terminal"; failures=$((failures + 1)); fi
fi

# The ID list: a FIFO (passed over for the system's list, if there is one)
# or a file past 64 MB, and the scan goes on.
tree=$source_dir/tests/linux/data/a_small
if [ -d "$tree" ]; then
    mkdir "$work/fifo-ids" "$work/huge-ids"
    mkfifo "$work/fifo-ids/Usb-id.txt"
    truncate -s 65M "$work/huge-ids/Usb-id.txt"
    run fifo-id-list 0 "stdout:[5] QEMU USB Mouse (QEMU)" -C "$work/fifo-ids" --root "$tree"
    run huge-id-list 0 "Usb-id.txt cannot be read: it is larger than 64 MB" -C "$work/huge-ids" --root "$tree"
    run huge-id-list-machine 0 "Usb-id.txt cannot be read: it is larger than 64 MB" -C "$work/huge-ids" \
        --machine "$work/one-device.json"
fi

# --root / is the live tree, only read: the same dump as the live scan where
# that sends no control request either (no USB, or no root rights).
if [ ! -d /sys/bus/usb/devices ] || [ "$(id -u)" != 0 ]; then
    (cd "$work" && "$program" --json >"$work/live.json" 2>/dev/null)
    run root-slash 0 "stdout:\"nodes\"" --root / --json
    if ! cmp -s "$work/live.json" "$work/out"; then
        echo "FAIL root-slash: the dump differs from the live scan's"
        diff "$work/live.json" "$work/out" | head -20
        failures=$((failures + 1))
    fi
fi

[ "$failures" -eq 0 ]
