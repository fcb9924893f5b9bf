#!/usr/bin/env bash
# The window on the screens that matter: 1024x768 and 1366x768, where the
# template's window is taller than the screen, 1920x1080, where it fits,
# and 1366x768 at 144 dpi (150 % scaling), where the DPI-aware program
# draws everything half as large again. For each one a Wine session of its
# own (one prefix, reused) on a display of that size waits until Wine has
# taken the display's size (it keeps the last one for a moment), runs the
# dialog test that checks the window against its monitor's work area, then
# vorlank.exe itself, with a screenshot.
# Arguments: scripts/wine-tests, scripts/wine-run, vorlank.exe, the Windows
# test program, and the folder for the prefix and the screenshots.
set -u
wineTests=$1 wineRun=$2 program=$3 testProgram=$4 outDir=$5
here=$(dirname "$(readlink -f "$0")")
prefix="$outDir/wine-prefix-screens"
status=0
reuse=0  # a fresh prefix for the first screen, as for every test run

setDpi() {
    WINEPREFIX="$prefix" WINEDEBUG=-all /usr/lib/wine/wine64 reg add 'HKCU\Control Panel\Desktop' \
        /v LogPixels /t REG_DWORD /d "$1" /f </dev/null >/dev/null 2>&1
    WINEPREFIX="$prefix" wineserver -w
}

for case in 1024x768@96 1366x768@96 1920x1080@96 1366x768@144; do
    screen=${case%@*} dpi=${case#*@}
    name="vorlank-$screen"
    [ "$dpi" = 96 ] || name="$name-${dpi}dpi"
    echo "== $screen at $dpi dpi"
    [ "$reuse" = 1 ] && setDpi "$dpi"
    VORLANK_WINEPREFIX="$prefix" VORLANK_WINEPREFIX_REUSE=$reuse VORLANK_SCREEN=$screen \
        VORLANK_EXPECTED_SCREEN=$screen "$wineTests" bash -c '
            for _ in $(seq 40); do
                "$0" "$1" --gtest_filter=ScreenProbe.* --gtest_brief=1 >/dev/null 2>&1 && break
                sleep 0.5
            done
            "$0" "$1" --gtest_filter=ScreenProbe.*:MainDialogTest.CreatedWindowFitsItsMonitor --gtest_brief=1 || exit 1
            "$2" "$0" "$3" "$4" tree' \
        "$wineRun" "$testProgram" "$here/vorlank-under-wine.sh" "$program" "$outDir/$name.png" ||
        status=1
    reuse=1
done
exit $status
