#include "shell/win32/ReportDisplay.h"

#include <commctrl.h>

#include "shell/win32/DialogLayout.h"
#include "shell/win32/DialogTemplate.h"

namespace {

// In dialog template units (a quarter of an average character): room for
// the aligned labels of 18 and 20 characters and a little space.
constexpr int reportTabStop = 88;

constexpr DWORD reportStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | ES_MULTILINE |
                              ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL;

// A multi-line edit asks the dialog manager for every key, RETURN included,
// so ENTER would never become IDOK while the report has the focus. Giving
// RETURN back makes ENTER rescan from here as from the tree.
LRESULT CALLBACK reportDisplayKeys(HWND display, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_NCDESTROY) RemoveWindowSubclass(display, reportDisplayKeys, 0);
    LRESULT code = DefSubclassProc(display, message, wParam, lParam);
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    if (message == WM_GETDLGCODE && key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
        code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
    return code;
}

}  // namespace

HWND createReportDisplay(HWND dialog, HINSTANCE instance) {
    const HWND display = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", reportStyle, 0, 0, 0, 0, dialog,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(reportDisplayId)),
                                         instance, nullptr);
    if (display == nullptr) return nullptr;
    useDialogFont(display, dialog, FALSE);
    int tabStop = reportTabStop;
    SendMessageW(display, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    SetWindowSubclass(display, reportDisplayKeys, 0, 0);
    return display;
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
