#include "shell/win32/MainDialog.h"

#include <vector>

#include "platform/win32/Win32Platform.h"
#include "shell/ScanCommands.h"
#include "shell/win32/DialogLayout.h"
#include "shell/win32/DialogTemplate.h"
#include "shell/win32/NodeImages.h"
#include "shell/win32/ReportDisplay.h"

namespace {

// TVS_SHOWSELALWAYS: while the report display has the focus, the tree
// still shows whose report it is.
constexpr DWORD treeStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | TVS_HASBUTTONS |
                            TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

HWND createTreeView(HWND dialog, HINSTANCE instance, HIMAGELIST nodeImages) {
    RECT rect{treeLeft, treeTop, treeLeft + treeWidth, treeTop + treeHeight};
    MapDialogRect(dialog, &rect);
    const HWND tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"", treeStyle, rect.left, rect.top,
                                      rect.right - rect.left, rect.bottom - rect.top, dialog,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(treeViewId)), instance,
                                      nullptr);
    if (tree == nullptr) return nullptr;
    useDialogFont(tree, dialog, FALSE);
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(nodeImages));
    return tree;
}

// The dialog is run modelessly under a loop of our own, so ending it means
// destroying its window: EndDialog would only hide it.
void endMainDialog(HWND dialog) { DestroyWindow(dialog); }

void onNotify(HWND dialog, WPARAM wParam, const NMHDR* header) {
    if (LOWORD(wParam) != treeViewId) return;
    if (header->code != TVN_SELCHANGEDA && header->code != TVN_SELCHANGEDW) return;
    // itemNew.lParam sits at the same place in NMTREEVIEWA and NMTREEVIEWW.
    const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
    showReport(dialog, reportOfNode(change->itemNew.lParam));
}

// Moved to a monitor of another scale: the system scales the dialog's own
// font; the controls made outside the template take it again, and the
// window takes the size the system suggests, within the new work area.
void onDpiChanged(HWND dialog, const RECT* suggested) {
    for (const int id : {treeViewId, reportDisplayId}) useDialogFont(GetDlgItem(dialog, id), dialog, TRUE);
    SetWindowPos(dialog, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    fitDialogToWorkArea(dialog);
    layoutDialogControls(dialog);
}

}  // namespace

INT_PTR CALLBACK mainDialogCallback(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // The dialog manager's own WM_INITDIALOG comes while the dialog is
        // being created, before the tree view exists; initialiseMainDialog
        // sends the one that counts.
        if (GetDlgItem(dialog, treeViewId) != nullptr) runFirstScan();
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) runRefresh();
        if (LOWORD(wParam) == IDCANCEL) endMainDialog(dialog);
        break;
    case WM_CLOSE:
        // The close box, and ESC while the report display has the focus.
        endMainDialog(dialog);
        break;
    case WM_NOTIFY:
        onNotify(dialog, wParam, reinterpret_cast<const NMHDR*>(lParam));
        break;
    case WM_SIZE:
        layoutDialogControls(dialog);
        break;
    case WM_DPICHANGED:
        onDpiChanged(dialog, reinterpret_cast<const RECT*>(lParam));
        break;
    default:
        break;
    }
    return 0;
}

HWND createMainDialog(HINSTANCE instance, HIMAGELIST nodeImages) {
    const std::vector<WORD> dialogTemplate = mainDialogTemplate();
    const HWND dialog = CreateDialogIndirectParamW(
        instance, reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()), nullptr, mainDialogCallback, 0);
    if (dialog == nullptr) return nullptr;
    SetWindowTextW(dialog, mainDialogTitle);
    // GCL_HICON of the 32-bit API is GCLP_HICON on 64-bit Windows.
    SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(LoadIconA(nullptr, IDI_INFORMATION)));
    treeWindow = createTreeView(dialog, instance, nodeImages);
    createReportDisplay(dialog, instance);
    // A template taller than the screen (small screens, large scaling)
    // would leave the tree's last rows out of reach.
    fitDialogToWorkArea(dialog);
    layoutDialogControls(dialog);
    return dialog;
}

void initialiseMainDialog(HWND dialog) {
    SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(treeWindow), 0);
}

void runMainDialogLoop(HWND dialog) {
    MSG message{};
    while (IsWindow(dialog) && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int runVorlank(HINSTANCE instance) {
    usePlatform(&win32Platform);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    const HIMAGELIST nodeImages = createNodeImages();
    const HWND dialog = createMainDialog(instance, nodeImages);
    if (dialog == nullptr) {
        ImageList_Destroy(nodeImages);
        return 1;
    }
    SetForegroundWindow(dialog);
    initialiseMainDialog(dialog);
    ShowWindow(dialog, SW_SHOW);
    runMainDialogLoop(dialog);
    ImageList_Destroy(nodeImages);
    return 0;
}
