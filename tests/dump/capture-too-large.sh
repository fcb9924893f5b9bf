#!/usr/bin/env bash
# A capture that cannot be written whole (the file size limit stands in for a
# full disk) gives a message and status 1, and the older file of that name
# stays as it was, with nothing left beside it. The program itself ignores
# SIGXFSZ, which would otherwise end it halfway, with the .part file left.
# usage: capture-too-large.sh VORLANK_DUMP MACHINE
set -u
dump=$(realpath "$1")
machine=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
echo "an older capture" >capture.json
(
    ulimit -f 1       # 1024 bytes: the machine's capture is larger
    trap - XFSZ       # the default action, whatever the caller's shell set
    exec "$dump" --machine "$machine" --capture capture.json
) >dump.txt 2>stderr.txt
status=$?
fail() { echo "FAIL: $*" >&2; cat stderr.txt >&2; exit 1; }
[ "$status" -eq 1 ] || fail "status $status, expected 1"
grep -qF "cannot write the capture capture.json: File too large" stderr.txt || fail "no message naming the capture"
grep -qF "[0] Computer" dump.txt || fail "the dump was not printed"
[ "$(cat capture.json)" = "an older capture" ] || fail "the older capture changed"
[ "$(ls)" = "$(printf 'capture.json\ndump.txt\nstderr.txt')" ] || fail "files left behind: $(ls)"
echo "ok"
