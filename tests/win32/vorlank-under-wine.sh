#!/usr/bin/env bash
# End to end: vorlank.exe under Wine on the display that scripts/wine-tests
# provides. Its window must appear with the title, lie inside the screen,
# survive ENTER (a rescan) and end with status 0 soon after ESC.
# Arguments: the wine-run script, vorlank.exe, the screenshot to save, and
# which control has the focus for the keys: "tree" (as at start) or
# "report" (TAB moves there; ESC then arrives as WM_CLOSE).
set -u
wineRun=$1 program=$2 screenshot=$3 focus=$4
title="Vorlank  -  Press ENTER to refresh screen"

fail() {
    echo "FAIL: $*" >&2
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY: run the tests through scripts/wine-tests"

# No controllers under Wine, so no ID lookup and no message box; an empty
# working folder keeps any Usb-id.txt of the build out of it anyway.
workDir=$(mktemp -d)
# However the script ends, the program does not outlive it: a left-over
# window would take the next run's keys.
trap '[ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; rm -rf "$workDir"' EXIT
cd "$workDir"
"$wineRun" "$program" &
pid=$!

window=""
for _ in $(seq 100); do
    window=$(xdotool search --name "^${title}\$" 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || fail "vorlank.exe ended before its window appeared"
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled \"$title\""
echo "window $window: $(xdotool getwindowname "$window")"

# The whole window on the screen, whatever its size. Unmanaged, Wine's X
# window is the whole window, frame and title bar included.
# Wine may replace the window's first X window while it sets the window up,
# so the window is looked up again until its geometry can be read.
read -r screenWidth screenHeight < <(xdotool getdisplaygeometry)
geometry=""
for _ in $(seq 50); do
    window=$(xdotool search --name "^${title}\$" 2>/dev/null | tail -1)
    [ -n "$window" ] && geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) && break
    geometry=""
    sleep 0.1
done
[ -n "$geometry" ] || fail "the window's geometry cannot be read"
eval "$geometry"
echo "window at $X,$Y size ${WIDTH}x$HEIGHT on a ${screenWidth}x$screenHeight screen"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$screenWidth" ] && [ $((Y + HEIGHT)) -le "$screenHeight" ] ||
    fail "the window does not lie inside the screen"

sleep 0.5  # let the first paint finish before the picture
import -window root "$screenshot" || fail "no screenshot"
echo "screenshot: $screenshot"

xdotool windowfocus --sync "$window" 2>/dev/null
if [ "$focus" = report ]; then
    # The tree keeps showing its selection while the report has the focus.
    xdotool key Tab
    sleep 0.5
    import -window root "${screenshot%.png}-focused.png" || fail "no screenshot"
    echo "screenshot with the report focused: ${screenshot%.png}-focused.png"
fi
xdotool key Return
sleep 1
kill -0 "$pid" 2>/dev/null || fail "ENTER ended the program"
[ -n "$(xdotool search --name "^${title}\$" 2>/dev/null)" ] || fail "the window went away after ENTER"

xdotool key Escape
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "still running 5 s after ESC"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "ended with status 0"
