#include "shell/win32/DialogLayout.h"

#include <algorithm>

#include "shell/win32/DialogTemplate.h"

namespace {

LONG widthOf(const RECT& rect) { return rect.right - rect.left; }
LONG heightOf(const RECT& rect) { return rect.bottom - rect.top; }

RECT dialogUnitsToPixels(HWND dialog, int left, int top, int right, int bottom) {
    RECT rect{left, top, right, bottom};
    MapDialogRect(dialog, &rect);
    return rect;
}

void placeControl(HWND dialog, int id, const RECT& rect) {
    const HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) return;
    MoveWindow(control, rect.left, rect.top, std::max<LONG>(widthOf(rect), 0), std::max<LONG>(heightOf(rect), 0),
               TRUE);
}

}  // namespace

RECT fittedWindowRect(const RECT& window, const RECT& workArea) {
    const bool inside = window.left >= workArea.left && window.top >= workArea.top &&
                        window.right <= workArea.right && window.bottom <= workArea.bottom;
    if (inside) return window;
    const LONG width = std::min(widthOf(window), widthOf(workArea));
    const LONG height = std::min(heightOf(window), heightOf(workArea));
    const LONG left = workArea.left + (widthOf(workArea) - width) / 2;
    const LONG top = workArea.top + (heightOf(workArea) - height) / 2;
    return RECT{left, top, left + width, top + height};
}

void fitDialogToWorkArea(HWND dialog) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    RECT window{};
    GetWindowRect(dialog, &window);
    const RECT fitted = fittedWindowRect(window, monitor.rcWork);
    if (EqualRect(&fitted, &window)) return;
    SetWindowPos(dialog, nullptr, fitted.left, fitted.top, widthOf(fitted), heightOf(fitted),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Both controls keep the template's margins to the client area's bottom
// and sides: at the template's size their bottoms line up, and in a smaller
// window the tree's bottom stays on screen.
void layoutDialogControls(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    const RECT templateClient = dialogUnitsToPixels(dialog, 0, 0, dialogWidth, dialogHeight);
    const RECT tree = dialogUnitsToPixels(dialog, treeLeft, treeTop, treeLeft + treeWidth, treeTop + treeHeight);
    const LONG bottomMargin = templateClient.bottom - tree.bottom;
    const LONG sideMargin = dialogUnitsToPixels(dialog, 0, 0, reportRightMargin, 0).right;

    RECT cutTree = tree;
    cutTree.right = std::min(tree.right, client.right - sideMargin);
    cutTree.bottom = std::min(tree.bottom, client.bottom - bottomMargin);
    placeControl(dialog, treeViewId, cutTree);

    RECT report = dialogUnitsToPixels(dialog, reportLeft, treeTop, 0, 0);
    report.right = client.right - sideMargin;
    report.bottom = client.bottom - bottomMargin;
    placeControl(dialog, reportDisplayId, report);
}

void useDialogFont(HWND control, HWND dialog, BOOL redraw) {
    const auto font = static_cast<WPARAM>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    SendMessageW(control, WM_SETFONT, font, redraw);
}
