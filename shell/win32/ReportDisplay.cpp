#include "shell/win32/ReportDisplay.h"

#include "shell/win32/DialogTemplate.h"

namespace {

// In dialog template units (a quarter of an average character): room for
// the aligned labels of 18 and 20 characters and a little space.
constexpr int reportTabStop = 88;

constexpr DWORD reportStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | ES_MULTILINE |
                              ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL;

RECT dialogUnitsToPixels(HWND dialog, int left, int top, int right, int bottom) {
    RECT rect{left, top, right, bottom};
    MapDialogRect(dialog, &rect);
    return rect;
}

}  // namespace

HWND createReportDisplay(HWND dialog, HINSTANCE instance) {
    const HWND display = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", reportStyle, 0, 0, 0, 0, dialog,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(reportDisplayId)),
                                         instance, nullptr);
    if (display == nullptr) return nullptr;
    SendMessageW(display, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
    int tabStop = reportTabStop;
    SendMessageW(display, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    layoutReportDisplay(dialog);
    return display;
}

// The display's place in the template's client area, grown by as much as
// the window has grown since: its edges keep their distance from the
// dialog's right and bottom edges, and at the template's size its bottom
// lines up with the tree's to the pixel.
void layoutReportDisplay(HWND dialog) {
    const HWND display = GetDlgItem(dialog, reportDisplayId);
    if (display == nullptr) return;
    const RECT place = dialogUnitsToPixels(dialog, reportLeft, treeTop, dialogWidth - reportRightMargin,
                                           treeTop + treeHeight);
    const RECT templateClient = dialogUnitsToPixels(dialog, 0, 0, dialogWidth, dialogHeight);
    RECT client{};
    GetClientRect(dialog, &client);
    const LONG width = place.right - place.left + client.right - templateClient.right;
    const LONG height = place.bottom - place.top + client.bottom - templateClient.bottom;
    MoveWindow(display, place.left, place.top, width > 0 ? width : 0, height > 0 ? height : 0, TRUE);
}

std::wstring reportDisplayText(const std::string& report) {
    if (report.empty()) return std::wstring();
    const int length = static_cast<int>(report.size());
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, report.data(), length, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(wideLength > 0 ? wideLength : 0), L'\0');
    if (wideLength > 0) MultiByteToWideChar(CP_ACP, 0, report.data(), length, text.data(), wideLength);
    for (wchar_t& c : text)
        if (c == L'\0') c = nulPlaceholder;
    return text;
}

void showReport(HWND dialog, const std::string& report) {
    const HWND display = GetDlgItem(dialog, reportDisplayId);
    if (display != nullptr) SetWindowTextW(display, reportDisplayText(report).c_str());
}
