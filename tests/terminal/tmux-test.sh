#!/usr/bin/env bash
# Drives the real vorlank in a private tmux server and reads the screen back.
# usage: tmux-test.sh CASE VORLANK MACHINE_DIR
set -euo pipefail

testCase=$1
vorlank=$(realpath "$2")
machines=$(realpath "$3")
copiedTree=$(realpath "$machines/../../linux/data/a_small")
leakRules=$(realpath "$(dirname "$0")/lsan.supp")

work=$(mktemp -d)
socket=$work/tmux
endServers() {
    local s
    for s in "$work"/tmux*; do
        [ -S "$s" ] && tmux -S "$s" kill-server 2>/dev/null || true
    done
    rm -rf "$work"
}
trap endServers EXIT

fail() {
    echo "FAIL ($testCase): $*" >&2
    echo "--- screen ---" >&2
    screen >&2 || true
    exit 1
}

screen() { tmux -S "$socket" capture-pane -p; }

# start COLUMNS ROWS MACHINE [LANG [TERM]]: the program in a fresh server. The
# shell around it records the terminal settings before and after, and the
# exit status, and stays so that the screen can be read after the end.
# MACHINE is a file in the machines folder, or the program's arguments when
# it does not end in .json; extraEnv adds NAME=VALUE words to its environment.
extraEnv=
limits=  # shell commands before the program, as ulimit
start() {
    local columns=$1 rows=$2 machine=$3 lang=${4:-C.UTF-8} term=${5:-tmux-256color} arguments unwinding=
    arguments=$3
    # The console's mouse library leaves the sanitizer's fast unwinder no
    # frame to match the leak rule against.
    [ "$term" = linux ] && unwinding=ASAN_OPTIONS=fast_unwind_on_malloc=0
    [[ $machine == *.json ]] && arguments="--machine '$machines/$machine'"
    tmux -S "$socket" -f /dev/null new-session -d -x "$columns" -y "$rows" -c "$work" \
        "stty -g >'$work/stty-before'; $limits env -u ESCDELAY -u NO_COLOR TERM=$term LANG=$lang LC_ALL= LSAN_OPTIONS=suppressions='$leakRules' $unwinding $extraEnv '$vorlank' $arguments;
         echo \"exit status \$?\"; stty -g >'$work/stty-after'; sleep 600"
}

keys() { tmux -S "$socket" send-keys "$@"; }

shows() { screen | grep -qF -- "$1"; }
hides() { ! shows "$1"; }
lineIs() { [ "$(screen | sed -n "${1}p")" = "$2" ]; }

# Runs a check until it holds, for up to 10 seconds: the screen is polled,
# never waited for blindly.
eventually() {
    local i
    for ((i = 0; i < 200; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

waitFor() { eventually shows "$1" || fail "the screen never showed: $1"; }
waitGone() { eventually hides "$1" || fail "the screen kept showing: $1"; }
waitForLine() { eventually lineIs "$1" "$2" || fail "line $1 never showed: $2"; }
expectShown() { shows "$1" || fail "not on the screen: $1"; }
expectNotShown() { hides "$1" || fail "on the screen: $1"; }
expectLine() { lineIs "$1" "$2" || fail "line $1 is not: $2"; }

# click COLUMN ROW (from 0): a left button press and release as an xterm
# reports them, for terminals with mouse reporting.
click() {
    local press release
    press=$(printf '1b 5b 4d 20 %x %x' $(($1 + 33)) $(($2 + 33)))
    release=$(printf '1b 5b 4d 23 %x %x' $(($1 + 33)) $(($2 + 33)))
    # shellcheck disable=SC2086
    tmux -S "$socket" send-keys -H $press $release
}

# clickOn TEXT: a click on the middle of the first place the screen shows TEXT.
clickOn() {
    local LC_ALL=C.UTF-8 at prefix  # columns are characters, not bytes
    at=$(screen | grep -nF -- "$1" | head -1)
    [ -n "$at" ] || fail "nothing to click: $1"
    prefix=${at#*:}
    prefix=${prefix%%"$1"*}
    click $((${#prefix} + ${#1} / 2)) $((${at%%:*} - 1))
}

# The column (from 0) of the panes' separator on a line of the screen.
separatorColumn() {
    local LC_ALL=C.UTF-8 line  # columns are characters, not bytes
    line=$(screen | sed -n "${1}p")
    line=${line%%│*}
    echo "${#line}"
}

title="Vorlank  -  Press ENTER to refresh screen"
keyHelp="Arrows: move  ENTER: refresh  /: find  p: problems  d: details  ?: help  q: end"

goToMouse() {
    keys Down Down Down Right
    waitFor "Node 4: Optical Mouse M2"
}

case $testCase in
first-screen)
    start 80 24 mouse.json
    waitFor "Node 0: Computer"
    expectLine 1 "Vorlank  -  Press ENTER to refresh screen"
    expectLine 3 "[-] ■ Computer                          │Vorlank"
    expectLine 4 " └─[-] ◆ Standard Test Host Controller  │"
    expectLine 5 "    ├──── ○ Port 1                      │Press ENTER to refresh"
    expectLine 6 "    └─[-] ◉ Port 2                      │"
    # Cut at the pane's edge, with the cut marked.
    expectShown "       └──── ● Optical Mouse M2 (Bright…│"
    expectShown "ENTER: refresh"
    ;;
device-report)
    start 120 40 mouse.json
    waitFor "Node 0: Computer"
    goToMouse
    expectShown "│id Vendor            0x1234"
    expectShown "│Vendor  (Linux id)   Brightpoint Labs"
    # The device's own escape sequence shows as text, é as itself.
    expectShown "│Manufacturer         Bright^[[7mpoint é"
    expectShown "Optical Mouse M2 (Bright^[[7mpoint é)"
    keys Left
    waitFor "Node 3: Port 2"
    keys Left
    waitFor "[+] ◉ Port 2"
    expectNotShown "Optical Mouse M2 (Bright"
    keys Right Right
    waitFor "Node 4: Optical Mouse M2"
    keys Home
    waitFor "Node 0: Computer"
    keys End
    waitFor "Node 4: Optical Mouse M2"
    ;;
refresh-keeps-numbers)
    start 80 40 mouse.json
    waitFor "Node 0: Computer"
    goToMouse
    before=$(screen)
    keys Enter
    waitFor "Node 0: Computer"
    goToMouse
    [ "$(screen)" = "$before" ] || fail "the tree or the report changed after the refresh: $before"
    ;;
report-scrolls)
    start 80 24 mouse.json
    waitFor "Node 0: Computer"
    goToMouse
    expectShown "│Descriptor type      0x01"
    keys Tab PageDown
    waitGone "│Descriptor type      0x01"
    expectShown "Node 4: Optical Mouse M2"
    keys End
    waitFor "│Interval             0x0A"
    keys Home
    waitFor "│Descriptor type      0x01"
    # Back in the tree, Up moves the selection again.
    keys Tab Up
    waitFor "Node 3: Port 2"
    ;;
resize)
    start 80 24 mouse.json
    waitFor "Node 0: Computer"
    goToMouse
    tmux -S "$socket" resize-window -x 120 -y 30
    # Half of the wider screen: the whole name fits now.
    waitFor "       └──── ● Optical Mouse M2 (Bright^[[7mpoint é)        │"
    [ "$(screen | wc -l)" -eq 30 ] || fail "not 30 rows"
    expectLine 30 "$keyHelp"
    # Tiny sizes: each shows what fits (the key help moves to the new last
    # row once redrawn) and the program keeps running. At 1x1 the only cell
    # is the lower right one, which a terminal with automatic margins keeps
    # blank; the next size shows that the program lived through it.
    while read -r columns rows line text; do
        tmux -S "$socket" resize-window -x "$columns" -y "$rows"
        waitForLine "$line" "$text"
        [ "$columns" -eq 1 ] || waitForLine 1 "$(printf '%.*s' "$columns" "$title")"
        expectNotShown "exit status"
    done <<'SIZES'
20 6 6 Arrows: move  ENTER…
5 2 1 Vorla
1 1 1
40 3 3 Arrows: move  ENTER: refresh  /: find  …
SIZES
    tmux -S "$socket" resize-window -x 80 -y 24
    waitFor "│Descriptor type      0x01"
    expectShown "Node 4: Optical Mouse M2"
    ;;
end-keys)
    for key in Escape q C-c; do
        socket=$work/tmux-$key
        start 80 24 mouse.json
        waitFor "Node 0: Computer"
        began=$(date +%s%N)
        keys "$key"
        waitFor "exit status 0"
        elapsed=$(( ($(date +%s%N) - began) / 1000000 ))
        [ "$elapsed" -lt 2500 ] || fail "$key took $elapsed ms to end"
        expectNotShown "Vorlank  -  Press ENTER"
        eventually test -s "$work/stty-after" || fail "the shell did not record the settings after $key"
        cmp -s "$work/stty-before" "$work/stty-after" || fail "terminal settings not restored after $key"
        rm -f "$work/stty-after"
    done
    ;;
missing-id-list)
    start 80 24 no-id-list.json
    waitFor "Vorlank - Usb-Id file not found"
    expectShown "│ Usb-Id file not found !"
    expectShown "│ Please download fom http://www.linux-usb.org/usb.ids │"
    expectShown "│ So vendor name and product name can be aviaiable."
    expectShown "[ OK ]"
    # The scan waits for the box: no tree yet.
    expectNotShown "Node 0"
    keys Enter
    waitFor "Node 0: Computer"
    expectNotShown "Usb-Id file not found"
    keys Down Enter
    waitFor "Node 0: Computer"
    goToMouse
    expectNotShown "Usb-Id file not found"
    expectShown "│Vendor  (Linux id)   Not in data file"
    # Every key that closes the box, and a click on its button (a click
    # elsewhere does not).
    for key in Enter Escape Space q click; do
        socket=$work/tmux-box-$key
        start 80 24 no-id-list.json
        waitFor "[ OK ]"
        if [ "$key" = click ]; then
            click 0 0
            sleep 0.2
            expectShown "[ OK ]"
            clickOn "[ OK ]"
        else
            keys "$key"
        fi
        waitFor "Node 0: Computer"
        expectNotShown "[ OK ]"
        expectNotShown "exit status"
    done
    ;;
mouse)
    start 80 24 mouse.json
    waitFor "Node 0: Computer"
    click 12 4
    waitFor "Node 2: Port 1"
    click 12 5
    waitFor "Node 3: Port 2"
    # On Port 2's button: it closes, and opens again.
    click 7 5
    waitFor "[+] ◉ Port 2"
    expectNotShown "Optical Mouse M2"
    click 7 5
    waitFor "Optical Mouse M2"
    click 20 6
    waitFor "Node 4: Optical Mouse M2"
    ;;
ascii-terminal)
    # Without colours the lines are ASCII even in a UTF-8 locale.
    start 100 30 mouse.json C.UTF-8 vt100
    waitFor "Node 0: Computer"
    expectShown ' `-[-] = Standard Test Host Controller    '
    tmux -S "$socket" kill-server
    socket=$work/tmux-c-locale
    start 100 30 mouse.json C xterm-256color
    waitFor "Node 0: Computer"
    expectShown "[-] # Computer    "
    expectShown ' `-[-] = Standard Test Host Controller    '
    expectShown "    |---- . Port 1    "
    expectShown "|Press ENTER to refresh"
    goToMouse
    expectShown "|Manufacturer         Bright^[[7mpoint \\xE9"
    # A label cut at the pane's edge ends in ~.
    tmux -S "$socket" resize-window -x 80 -y 24
    waitFor "       \`---- * Optical Mouse M2 (Bright~|"
    ;;
refused-terminals)
    # Terminals that cannot place the cursor, and one terminfo does not know:
    # one message, status 1, before anything is drawn.
    for term in dumb unknown-terminal-name; do
        socket=$work/tmux-$term
        start 80 24 mouse.json C.UTF-8 "$term"
        waitFor "exit status 1"
        expectShown "vorlank: needs a terminal on standard output, and TERM naming it"
        expectNotShown "$title"
    done
    ;;
split-escape-sequence)
    # An arrow key whose bytes arrive apart is still the arrow: 30 ms apart
    # with the program's own delay, 400 ms apart when ESCDELAY allows 2 s.
    for gap in 0.03 0.4; do
        socket=$work/tmux-$gap
        extraEnv=
        [ "$gap" = 0.4 ] && extraEnv=ESCDELAY=2000
        start 80 24 mouse.json
        waitFor "Node 0: Computer"
        keys -H 1b
        sleep "$gap"
        keys -H 4f 42  # ESC O B, the Down key in keypad mode
        waitFor "Node 1: Standard Test Host Controller"
        expectNotShown "exit status"
    done
    ;;
no-color)
    # The glyphs are coloured unless NO_COLOR is set; the lines stay Unicode.
    colourCode=$'\e\\[([0-9;]*;)?3[0-7](;[0-9;]*)?m'
    start 80 24 mouse.json
    waitFor "Node 0: Computer"
    tmux -S "$socket" capture-pane -p -e | grep -qE "$colourCode" || fail "no colour without NO_COLOR"
    socket=$work/tmux-no-color
    extraEnv=NO_COLOR=1
    start 80 24 mouse.json
    waitFor "Node 0: Computer"
    expectShown "[-] ■ Computer"
    ! tmux -S "$socket" capture-pane -p -e | grep -qE "$colourCode" || fail "colours despite NO_COLOR"
    ;;
privilege-line)
    # A copied tree is only read: the status row says so once, until a key,
    # and which ID list named the devices (one of the test's own, so that no
    # list installed here decides).
    printf '0627  QEMU maker\n' >"$work/Usb-id.txt"
    start 100 30 "--root '$copiedTree'"
    waitForLine 30 "Copied tree: only read, no control requests (README: The Linux port); names from Usb-id.txt"
    keys Down
    waitForLine 30 "$keyHelp"
    keys Enter
    waitFor "Node 0: Computer"
    expectNotShown "Copied tree"
    ;;
search)
    start 100 30 mouse.json
    waitFor "Node 0: Computer"
    # Forward through the reports (case ignored), round past the end, back.
    keys / C O N N e c t i o n Space s t a t u s
    waitForLine 30 "/CONNection status"
    keys Enter
    waitFor "Node 2: Port 1"
    expectShown "Found: CONNection status"
    tmux -S "$socket" capture-pane -p -e | grep -qF $'\e[7mConnection status' ||
        fail "the match is not marked in the report"
    keys n
    waitFor "Node 3: Port 2"
    keys n
    waitFor "Node 2: Port 1"
    keys N
    waitFor "Node 3: Port 2"
    # A match in an item text inside a closed item opens the way to it.
    keys Left
    waitFor "[+] ◉ Port 2"
    keys / b r i g h t p o i n t Enter
    waitFor "Node 4: Optical Mouse M2"
    expectShown "[-] ◉ Port 2"
    # Not found: the selection stays. ESC in the prompt closes the prompt only.
    keys / z z z Enter
    waitFor "Not found: zzz"
    expectShown "Node 4: Optical Mouse M2"
    keys / a b c
    waitForLine 30 "/abc"
    keys Escape
    waitForLine 30 "$keyHelp"
    expectShown "Node 4: Optical Mouse M2"
    keys n
    waitFor "Not found: zzz"
    expectNotShown "exit status"
    ;;
details-key)
    # d switches the right pane to the kernel's details and back; the tree
    # shows each device's speed after its name, the glyphs tell the kinds.
    printf '0627  QEMU maker\n' >"$work/Usb-id.txt"  # no box, whatever this machine has installed
    start 100 30 "--root '$copiedTree'"
    waitFor "Node 0: Computer"
    # The speeds come with the details, read after the tree shows.
    waitFor " │  │  └──── ● QEMU USB Mouse (QEMU)  480 Mb/s"
    expectShown " ├─[-] ◆ xHCI Host Controller"
    expectShown " │  ├──── ○ Port 3"
    keys Down Down Down Down Down
    waitFor "Node 5: QEMU USB Mouse (QEMU)"
    keys d
    waitFor "Node 5 details: QEMU USB Mouse (QEMU)"
    expectShown "│Speed               480 Mb/s"
    expectShown "│  Driver            usbhid"
    expectShown "/dev/hidraw1"
    # The details follow the selection, the report comes back with d.
    keys Up
    waitFor "Node 4 details: Port 2"
    expectShown "│Port path          1-2"
    keys d
    waitFor "Node 4: Port 2"
    expectShown "│Connection status    Device connected"
    tmux -S "$socket" kill-server
    # A simulated machine has no details, and its tree no speeds.
    socket=$work/tmux-machine
    start 100 30 mouse.json
    waitFor "Node 0: Computer"
    keys d
    waitFor "Node 0 details: Computer"
    waitFor "No details: they come from the Linux kernel"
    expectNotShown "Mb/s"
    ;;
empty-ports)
    start 100 30 mouse.json
    waitFor "Node 0: Computer"
    keys Down Down
    waitFor "Node 2: Port 1"
    keys e
    waitFor "Empty ports hidden"
    waitFor "Node 1: Standard Test Host Controller"
    expectNotShown "Port 1"
    expectShown "    └─[-] ◉ Port 2"
    # Hidden ports are not found either.
    keys / p o r t Space 1 Enter
    waitFor "Not found: port 1"
    keys e
    waitFor "Empty ports shown"
    expectShown "    ├──── ○ Port 1"
    keys n
    waitFor "Node 2: Port 1"
    ;;
save-keys)
    start 100 30 mouse.json
    waitFor "Node 0: Computer"
    goToMouse
    # s: the report under the proposed name, as the text dump shows it.
    keys s
    waitFor "Save the report as (ESC: cancel): vorlank-node-4.txt"
    keys Enter
    waitFor "Saved the report as vorlank-node-4.txt"
    grep -qF "[4] Optical Mouse M2" "$work/vorlank-node-4.txt" || fail "the report file: $(cat "$work/vorlank-node-4.txt")"
    grep -qE "^    id Vendor +0x1234$" "$work/vorlank-node-4.txt" || fail "the report file lacks its lines"
    # S: a capture that replays to the dump of the machine itself.
    keys S
    waitFor "Save the capture (it holds serial numbers) as (ESC: cancel): vorlank-capture.json"
    keys Enter
    waitFor "Saved the capture (it holds serial numbers) as vorlank-capture.json"
    dump=$(dirname "$vorlank")/vorlank-dump
    (cd "$work" && "$dump" --machine "$machines/mouse.json" --json >expected.json 2>/dev/null)
    (cd "$work" && "$dump" --machine vorlank-capture.json --json >replayed.json 2>/dev/null)
    cmp -s "$work/expected.json" "$work/replayed.json" || fail "the capture does not replay to the machine's dump"
    # An existing file is replaced only after a yes; a no keeps it whole.
    cp "$work/vorlank-capture.json" "$work/kept.json"
    keys S
    waitFor "vorlank-capture-2.json"
    keys BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace
    keys "kept.json" Enter
    waitFor "kept.json exists. Replace it? (y/n)"
    echo "old" >"$work/kept.json"
    keys n
    waitFor "Not saved: kept.json is kept as it was"
    [ "$(cat "$work/kept.json")" = "old" ] || fail "kept.json changed after n"
    keys S
    waitFor "vorlank-capture-2.json"
    keys BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace
    keys "kept.json" Enter
    waitFor "kept.json exists. Replace it? (y/n)"
    keys y
    waitFor "Saved the capture (it holds serial numbers) as kept.json"
    cmp -s "$work/kept.json" "$work/vorlank-capture.json" || fail "kept.json was not replaced by the capture"
    # A failed write says why on the status row and leaves no file behind.
    keys s
    waitFor "vorlank-node-4-2.txt"
    keys BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace
    keys "no-such-folder/r.txt" Enter
    waitFor "Cannot save no-such-folder/r.txt: No such file or directory"
    [ ! -e "$work/no-such-folder" ] || fail "a folder was made"
    # ESC cancels; the UI goes on.
    keys S
    waitFor "vorlank-capture-2.json"
    keys Escape
    waitFor "Not saved"
    [ ! -e "$work/vorlank-capture-2.json" ] || fail "saved after ESC"
    expectShown "Node 4: Optical Mouse M2"
    ;;
unknown-sequences)
    # Sequences the terminal description does not name are read whole and
    # never end the program: Home and End in every form terminals send,
    # keypad Enter, keypad 5, Alt with a letter, mouse reports. The same
    # bytes under each of the usual TERMs.
    for term in xterm-256color tmux-256color screen linux; do
        socket=$work/tmux-$term
        start 80 24 mouse.json C.UTF-8 "$term"
        waitFor "Node 0: Computer"
        for end in "1b 5b 34 7e" "1b 5b 38 7e" "1b 5b 46" "1b 4f 46"; do
            keys -H 1b 5b 31 7e  # Home first, so that each End is seen to move
            waitFor "Node 0: Computer"
            # shellcheck disable=SC2086
            keys -H $end
            waitFor "Node 4: Optical Mouse M2"
        done
        for home in "1b 5b 37 7e" "1b 5b 48" "1b 4f 48"; do
            keys End
            waitFor "Node 4: Optical Mouse M2"
            # shellcheck disable=SC2086
            keys -H $home
            waitFor "Node 0: Computer"
        done
        keys -H 1b 4f 45 1b 78 1b 71 1b 5b 4d 20 21 21 1b 5b 3c 30 3b 31 3b 31 4d
        keys Down
        waitFor "Node 1: Standard Test Host Controller"
        # Keypad Enter scans again, which selects the root.
        keys -H 1b 4f 4d
        waitFor "Node 0: Computer"
        expectNotShown "exit status"
        keys q
        waitFor "exit status 0"
        eventually test -s "$work/stty-after" || fail "no settings recorded after the end under $term"
        cmp -s "$work/stty-before" "$work/stty-after" || fail "terminal settings not restored under $term"
        rm -f "$work/stty-after"
    done
    ;;
signals)
    # A kill, a closed window or ssh session, ^\ from another terminal: the
    # terminal gets its settings back and the status says which signal.
    for signal in TERM:143 HUP:129 INT:130 QUIT:131; do
        socket=$work/tmux-${signal%%:*}
        start 80 24 mouse.json
        waitFor "Node 0: Computer"
        shell=$(tmux -S "$socket" list-panes -F '#{pane_pid}')
        program=$(pgrep -P "$shell")
        [ -n "$program" ] || fail "no program under the pane's shell"
        kill -"${signal%%:*}" "$program"
        waitFor "exit status ${signal##*:}"
        expectNotShown "$title"
        eventually test -s "$work/stty-after" || fail "no settings recorded after SIG${signal%%:*}"
        cmp -s "$work/stty-before" "$work/stty-after" || fail "terminal settings not restored after SIG${signal%%:*}"
        rm -f "$work/stty-after"
    done
    ;;
help-keys)
    # The key line names p, d and ? and fits 80 columns; ? and F1 show every key.
    start 80 24 mouse.json
    waitFor "Node 0: Computer"
    expectLine 24 "$keyHelp"
    for key in "?" F1; do
        keys "$key"
        waitFor "Vorlank keys"
        expectShown "this help"
        expectShown "save what the right pane shows"
        expectShown "the next or previous node with a finding"
        # Any key closes it, and does nothing else: not even q ends.
        keys q
        waitGone "Vorlank keys"
        expectShown "Node 0: Computer"
        expectNotShown "exit status"
    done
    ;;
kernel-search)
    # / finds the kernel's facts too: IDs as lsusb writes them, drivers,
    # device nodes (a serial node planted below the mouse's interface), port paths.
    printf '0627  QEMU\n' >"$work/Usb-id.txt"  # no box, whatever this machine has installed
    cp -a "$copiedTree" "$work/tree"
    tty="$work/tree/sys/devices/pci0000:00/0000:00:01.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0"
    mkdir -p "$tty" && echo 188:0 >"$tty/dev" && printf 'MAJOR=188\nMINOR=0\nDEVNAME=ttyUSB0\n' >"$tty/uevent"
    start 100 30 "--root '$work/tree'"
    waitFor "Node 0: Computer"
    keys / 0 6 2 7 : 0 0 0 1 Enter
    waitFor "Node 3: QEMU USB Keyboard (QEMU)"
    keys n
    waitFor "Node 5: QEMU USB Mouse (QEMU)"
    keys Home / u s b h i d Enter
    waitFor "Node 3 details: QEMU USB Keyboard"
    expectShown "usbhid"
    keys Home / t t y U S B 0 Enter
    waitFor "Node 5 details: QEMU USB Mouse (QEMU)"
    expectShown "/dev/ttyUSB0"
    keys Home / 1 - 2 Enter
    waitFor "Node 4 details: Port 2"
    expectShown "│Port path"
    ;;
prompt-editing)
    # The save prompt edits as a shell line does.
    start 100 30 mouse.json
    waitFor "Node 0: Computer"
    keys s
    waitFor "Save the report as (ESC: cancel): vorlank-node-0.txt"
    keys Left Left Left Left BSpace 9
    waitFor "(ESC: cancel): vorlank-node-9.txt"
    keys Home x -
    waitFor "(ESC: cancel): x-vorlank-node-9.txt"
    keys C-e C-w
    waitForLine 30 "Save the report as (ESC: cancel):"
    keys a Space b C-w
    waitForLine 30 "Save the report as (ESC: cancel): a"
    keys C-a C-k
    waitForLine 30 "Save the report as (ESC: cancel):"
    keys e d i t e d . t x t Left Left Left Left DC C-u
    waitForLine 30 "Save the report as (ESC: cancel): txt"
    keys Home r e p o r t . End Enter
    waitFor "Saved the report as report.txt"
    grep -qF "[0] Computer" "$work/report.txt" || fail "report.txt: $(cat "$work/report.txt")"
    ;;
save-details)
    # s saves what the right pane shows: with the details shown, the details.
    printf '0627  QEMU\n' >"$work/Usb-id.txt"  # no box, whatever this machine has installed
    start 100 30 "--root '$copiedTree'"
    waitFor "Node 0: Computer"
    keys Down Down Down Down Down d
    waitFor "Node 5 details: QEMU USB Mouse (QEMU)"
    keys s
    waitFor "Save the details as (ESC: cancel): vorlank-node-5-details.txt"
    keys Enter
    waitFor "Saved the details as vorlank-node-5-details.txt"
    grep -qE "^    Speed +480 Mb/s$" "$work/vorlank-node-5-details.txt" ||
        fail "the details file: $(cat "$work/vorlank-node-5-details.txt")"
    ;;
file-size-limit)
    # Past the file size limit a save fails with the reason, leaves no part
    # behind, and the program goes on (the signal would have ended it).
    limits="ulimit -f 1;"  # 1024 bytes: less than the capture
    start 100 30 mouse.json
    waitFor "Node 0: Computer"
    keys S
    waitFor "Save the capture (it holds serial numbers) as (ESC: cancel): vorlank-capture.json"
    keys Enter
    waitFor "Cannot save vorlank-capture.json: File too large"
    [ ! -e "$work/vorlank-capture.json" ] || fail "a capture was left"
    ! ls "$work"/*.part* >/dev/null 2>&1 || fail "a part was left: $(ls "$work")"
    keys Down
    waitFor "Node 1:"
    ;;
findings)
    # A machine whose hub driver tells of troubled ports: the status row
    # counts the findings after the scan, each node with one is marked, and
    # a closed node that hides one is marked too; p and P go from one to the
    # next, round past the end, with its findings heading its details.
    start 100 30 ../../checks/machines/port-statuses.json
    waitFor "Node 0: Computer"
    # The tree shows first, its marks and the count once the checks are made.
    waitForLine 30 "6 problems, 1 note: p shows the next"
    expectShown "├──── ○ Port 1 !"
    expectNotShown "Port 8 !"
    keys p
    waitFor "Node 2 details: Port 1"
    expectLine 30 "1 of 7 (p, P): problem: the device on it failed enumeration (connection status 2)"
    expectShown "│Findings"
    expectShown "│  problem (port-enumeration): the device on it"
    expectShown "│    hint: plug it in again, or try another cable"
    # A cut name keeps its mark.
    expectShown "└──── ● Not in data file (Not in data fi… !│"
    keys P
    waitFor "Node 9 details: Not in data file"
    expectLine 30 "7 of 7 (p, P): note: 2 string requests failed (the last with error 31)"
    keys p
    waitFor "Node 2 details: Port 1"
    # Closed, the controller hides the marked ports: it carries the mark.
    keys Up Left
    waitFor "[+] ◆ Standard Test Host Controller !"
    # The jump opens the way to the next one again.
    keys p
    waitFor "Node 2 details: Port 1"
    expectShown "[-] ◆ Standard Test Host Controller"
    expectNotShown "Controller !"
    ;;
pane-width)
    # The tree pane keeps its width when items fold; < and > change it.
    start 80 24 mouse.json
    waitFor "Node 0: Computer"
    [ "$(separatorColumn 3)" -eq 40 ] || fail "the tree pane is not half the width"
    keys Down Left
    waitFor "[+] ◆ Standard Test Host Controller"
    [ "$(separatorColumn 3)" -eq 40 ] || fail "folding moved the report"
    keys "<"
    waitFor "Tree pane: 45% of the width"
    [ "$(separatorColumn 3)" -eq 36 ] || fail "< did not narrow the tree pane"
    keys ">" ">"
    waitFor "Tree pane: 55% of the width"
    [ "$(separatorColumn 3)" -eq 44 ] || fail "> did not widen the tree pane"
    ;;
command-line)
    # Wrong arguments, a bad machine file and a tree without USB end before
    # the screen starts. Each row: status|text of the output|arguments.
    while IFS='|' read -r status expected arguments; do
        set +e
        # shellcheck disable=SC2086
        "$vorlank" $arguments >"$work/out" 2>"$work/err" </dev/null
        got=$?
        set -e
        [ "$got" -eq "$status" ] || fail "vorlank $arguments: status $got, not $status"
        grep -qF -- "$expected" "$work/out" "$work/err" || fail "vorlank $arguments: no '$expected' in $(cat "$work/out" "$work/err")"
    done <<ARGUMENTS
0|--machine FILE|--help
0|--root DIR|-h
0|vorlank 0.|--version
2|unknown option --frobnicate|--frobnicate
2|unexpected argument stray|--machine=$machines/mouse.json stray
2|--machine needs an argument|--machine
2|--root needs an argument|--root=
2|exclude each other|--machine=a --root=b
1|no-such.json|--machine $work/no-such.json
1|no-such.json|--machine=$work/no-such.json
1|is not a copied tree: it has no sys folder|--root=$work
1|terminal|--machine $machines/mouse.json
ARGUMENTS
    ;;
*)
    echo "unknown case $testCase" >&2
    exit 2
    ;;
esac
echo "ok $testCase"
exit 0
