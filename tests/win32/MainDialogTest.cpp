// The dialog, created hidden, driven by the messages a user's keys and
// clicks would send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/NodeTable.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "platform/win32/Win32Platform.h"
#include "shell/win32/DialogLayout.h"
#include "shell/win32/DialogTemplate.h"
#include "shell/win32/MainDialog.h"
#include "shell/win32/NodeImages.h"
#include "shell/win32/ReportDisplay.h"
#include "tests/win32/TreeViewReading.h"

namespace {

const wchar_t* const rootReport = L"Vorlank\r\n\r\nPress ENTER to refresh";

class MainDialogTest : public testing::Test {
protected:
    void SetUp() override {
        usePlatform(&win32Platform);
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        nodeImages = createNodeImages();
        dialog = createMainDialog(GetModuleHandleW(nullptr), nodeImages);
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override {
        if (IsWindow(dialog)) DestroyWindow(dialog);
        ImageList_Destroy(nodeImages);
        treeWindow = nullptr;
    }

    std::wstring displayedText() const {
        const HWND display = GetDlgItem(dialog, reportDisplayId);
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(display)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(display, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    static std::vector<std::size_t> reportSizes() {
        std::vector<std::size_t> sizes;
        for (const std::string& report : nodeTable.nodeReports) sizes.push_back(report.size());
        return sizes;
    }
    LPARAM selectedNode() const { return readTreeItem(selectedTreeItem()).param; }
    void notifySelection(UINT code, std::intptr_t node, UINT_PTR fromId = treeViewId) {
        NMTREEVIEWW change{};
        change.hdr.hwndFrom = treeWindow;
        change.hdr.idFrom = fromId;
        change.hdr.code = code;
        change.itemNew.lParam = node;
        SendMessageW(dialog, WM_NOTIFY, fromId, reinterpret_cast<LPARAM>(&change));
    }
    RECT childRect(int id) const {
        RECT rect{};
        GetWindowRect(GetDlgItem(dialog, id), &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    // A simulated machine behind the real tree view: several levels to
    // select and refresh.
    void useMachineWithRealTree(const char* machineFile) {
        std::string message;
        ASSERT_TRUE(loadSimulatedMachine(machineFile, &message)) << message;
        machineWithRealTree = simulatedPlatform;
        machineWithRealTree.treeSetChildren = win32Platform.treeSetChildren;
        machineWithRealTree.treeInsert = win32Platform.treeInsert;
        machineWithRealTree.treeSetText = win32Platform.treeSetText;
        machineWithRealTree.treeExpand = win32Platform.treeExpand;
        machineWithRealTree.treeDeleteAll = win32Platform.treeDeleteAll;
        machineWithRealTree.treeSelect = win32Platform.treeSelect;
        usePlatform(&machineWithRealTree);
    }
    RECT clientRect() const {
        RECT client{};
        GetClientRect(dialog, &client);
        return client;
    }
    RECT inDialogUnits(int left, int top, int right, int bottom) const {
        RECT rect{left, top, right, bottom};
        MapDialogRect(dialog, &rect);
        return rect;
    }
    RECT templateTree() const { return inDialogUnits(treeLeft, treeTop, treeLeft + treeWidth, treeTop + treeHeight); }
    // The window that the template makes, before any fitting.
    SIZE templateWindowSize() const {
        RECT rect = inDialogUnits(0, 0, dialogWidth, dialogHeight);
        AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
        return SIZE{rect.right - rect.left, rect.bottom - rect.top};
    }
    void setWindowSize(LONG width, LONG height) {
        SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // What every size must give: the tree inside the client area (its last
    // row can be scrolled into view), at its template place as far as it
    // fits; the report display from the tree's bottom line to the same
    // margin on the right.
    void expectLayoutFitsTheClientArea() const {
        const RECT client = clientRect();
        const RECT tree = childRect(treeViewId);
        const RECT display = childRect(reportDisplayId);
        const RECT wanted = templateTree();
        const LONG sideMargin = inDialogUnits(0, 0, reportRightMargin, 0).right;
        const LONG bottomLine = client.bottom - (inDialogUnits(0, 0, 0, dialogHeight).bottom - wanted.bottom);
        EXPECT_EQ(tree.left, wanted.left);
        EXPECT_EQ(tree.top, wanted.top);
        EXPECT_EQ(tree.right, std::min(wanted.right, client.right - sideMargin));
        EXPECT_EQ(tree.bottom, std::min(wanted.bottom, bottomLine));
        EXPECT_LE(tree.bottom, client.bottom);
        EXPECT_EQ(display.bottom, bottomLine);
        EXPECT_EQ(display.right, std::max(display.left, client.right - sideMargin));
    }

    HIMAGELIST nodeImages = nullptr;
    HWND dialog = nullptr;
    PlatformOps machineWithRealTree{};
};

TEST_F(MainDialogTest, FirstScanSelectsTheRootWhileHidden) {
    initialiseMainDialog(dialog);
    EXPECT_FALSE(IsWindowVisible(dialog));
    // Wine has no host controllers: \\.\HCD0 to 9 fail to open.
    EXPECT_EQ(treeOutline(), std::vector<std::string>{"Computer #0"});
    EXPECT_EQ(selectedNode(), 0);
    EXPECT_EQ(displayedText(), rootReport);
    const int images = ImageList_GetImageCount(nodeImages);
    EXPECT_TRUE(images == 0 || images == 2) << images;
}

TEST_F(MainDialogTest, TemplateGivesTitleStylesAndTheBoldFontToBothControls) {
    wchar_t title[100] = {};
    GetWindowTextW(dialog, title, 100);
    EXPECT_STREQ(title, L"Vorlank  -  Press ENTER to refresh screen");

    const LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
    for (const LONG_PTR wanted : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX})
        EXPECT_EQ(style & wanted, wanted);
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_VISIBLE), 0);

    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    LOGFONTW asked{};
    ASSERT_TRUE(GetObjectW(font, sizeof asked, &asked));
    EXPECT_STREQ(asked.lfFaceName, L"MS Sans Serif");
    EXPECT_EQ(asked.lfWeight, 700);
    EXPECT_EQ(asked.lfItalic, 0);
    for (const int id : {treeViewId, reportDisplayId})
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, id), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font)) << id;
}

// The colour the tree draws at a point inside the selected item's label,
// beside its text, when painted into a bitmap of its own.
COLORREF selectedLabelColour(HWND tree) {
    // TVM_GETITEMRECT takes the item in the first bytes of the rectangle.
    const LRESULT selected = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    RECT label{};
    std::memcpy(&label, &selected, sizeof selected);
    if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label))) return CLR_INVALID;
    RECT client{};
    GetClientRect(tree, &client);
    const HDC screen = GetDC(tree);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    SendMessageW(tree, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    const COLORREF colour = GetPixel(memory, label.left + 1, label.top + 1);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(tree, screen);
    return colour;
}

TEST_F(MainDialogTest, TreeShowsItsSelectionWhileTheReportDisplayHasTheFocus) {
    const HWND tree = GetDlgItem(dialog, treeViewId);
    const LONG_PTR style = GetWindowLongPtrW(tree, GWL_STYLE);
    for (const LONG_PTR wanted : {LONG_PTR{TVS_HASBUTTONS}, LONG_PTR{TVS_HASLINES}, LONG_PTR{TVS_LINESATROOT},
                                  LONG_PTR{TVS_SHOWSELALWAYS}, LONG_PTR{WS_TABSTOP}})
        EXPECT_EQ(style & wanted, wanted) << wanted;

    initialiseMainDialog(dialog);
    SetFocus(GetDlgItem(dialog, reportDisplayId));
    ASSERT_NE(GetFocus(), tree);
    const COLORREF background = GetSysColor(COLOR_WINDOW);
    EXPECT_NE(selectedLabelColour(tree), background) << "the selection is not drawn";
    // The same tree without the style draws the label as the background:
    // the point looked at tells the two apart.
    SetWindowLongPtrW(tree, GWL_STYLE, style & ~LONG_PTR{TVS_SHOWSELALWAYS});
    EXPECT_EQ(selectedLabelColour(tree), background);
}

TEST_F(MainDialogTest, RefreshRebuildsTheSameTreeAndSelectionShowsExactlyThatReport) {
    useMachineWithRealTree(VORLANK_SOURCE_DIR "/tests/win32/machines/hub-with-device.json");

    initialiseMainDialog(dialog);
    const std::vector<std::string> firstTree = treeOutline();
    ASSERT_EQ(firstTree, (std::vector<std::string>{
                             "Computer #0 +",
                             "  Test Host Controller #1 +",
                             "    Port 1 #2 +",
                             "      Not in data file (Not in data file) #3 +",
                             "        Port 1 #4 +",
                             "          Mouse (Not in data file) #5",
                             "    Port 2 #6",
                         }));
    const std::vector<std::size_t> firstSizes = reportSizes();
    EXPECT_TRUE(readTreeItem(nodeItem(0)).state & TVIS_EXPANDED);

    const std::int32_t deepest = currentNode;
    win32Platform.treeSelect(nodeItem(deepest));
    EXPECT_EQ(selectedNode(), deepest);
    EXPECT_EQ(displayedText(), reportDisplayText(nodeReport(deepest)));

    for (int refresh = 0; refresh < 2; ++refresh) {
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_EQ(treeOutline(), firstTree);
        EXPECT_EQ(reportSizes(), firstSizes);  // not the bytes: a hub's report shows its handle
        EXPECT_EQ(selectedNode(), 0);
        EXPECT_EQ(displayedText(), rootReport);
    }
}

TEST_F(MainDialogTest, BothSelectionNotificationsShowTheReportWithNulsMarked) {
    initialiseMainDialog(dialog);
    nodeReport(1) = std::string("Raw\t\x01\0\x02\r\n", 9);
    notifySelection(TVN_SELCHANGEDA, 1);
    EXPECT_EQ(displayedText(), std::wstring(L"Raw\t\x01") + nulPlaceholder + L"\x02\r\n");
    EXPECT_EQ(nodeReport(1).size(), 9u);  // the report itself keeps its NUL

    notifySelection(TVN_SELCHANGEDW, 0);
    EXPECT_EQ(displayedText(), rootReport);
    notifySelection(TVN_SELCHANGEDW, 1, reportDisplayId);  // not from the tree: ignored
    EXPECT_EQ(displayedText(), rootReport);
    notifySelection(TVN_SELCHANGEDW, 100000);  // names no node
    EXPECT_EQ(displayedText(), L"");
}

// Sizes around the template's, whatever the screen allows: the layout is
// checked against the client area each one actually got.
TEST_F(MainDialogTest, ResizingKeepsTheTreeWithinReachAndTheDisplayFillingTheRest) {
    initialiseMainDialog(dialog);
    const SIZE full = templateWindowSize();
    const SIZE sizes[] = {{full.cx + 100, full.cy + 60}, full, {full.cx, full.cy / 2}, {full.cx / 3, full.cy / 3}, {120, 90}};
    for (const SIZE& size : sizes) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        setWindowSize(size.cx, size.cy);
        expectLayoutFitsTheClientArea();
    }
    // Larger than the template (where the screen lets it grow): the tree
    // keeps its size exactly.
    setWindowSize(full.cx + 100, full.cy + 60);
    const RECT client = clientRect();
    const RECT templateClient = inDialogUnits(0, 0, dialogWidth, dialogHeight);
    if (client.right >= templateClient.right && client.bottom >= templateClient.bottom) {
        const RECT tree = childRect(treeViewId);
        const RECT wanted = templateTree();
        EXPECT_TRUE(EqualRect(&tree, &wanted));
    }
}

// The window on screens of common sizes: inside the work area when the
// template is larger, else at the template's size.
TEST_F(MainDialogTest, WindowFitsTheWorkAreaOfCommonScreens) {
    initialiseMainDialog(dialog);
    const SIZE full = templateWindowSize();
    const RECT workAreas[] = {{0, 0, 1024, 768}, {0, 0, 1366, 728}, {0, 0, 1366, 768}, {0, 0, 1920, 1040},
                              {1920, 0, 3840, 1080}};
    for (const RECT& area : workAreas) {
        SCOPED_TRACE(std::to_string(area.right - area.left) + "x" + std::to_string(area.bottom - area.top));
        const RECT made{area.left + 10, area.top + 10, area.left + 10 + full.cx, area.top + 10 + full.cy};
        const RECT fitted = fittedWindowRect(made, area);
        EXPECT_GE(fitted.left, area.left);
        EXPECT_GE(fitted.top, area.top);
        EXPECT_LE(fitted.right, area.right);
        EXPECT_LE(fitted.bottom, area.bottom);
        const bool templateFits = full.cx <= area.right - area.left - 10 && full.cy <= area.bottom - area.top - 10;
        if (templateFits) {
            EXPECT_TRUE(EqualRect(&fitted, &made));
        }
        SetWindowPos(dialog, nullptr, fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        expectLayoutFitsTheClientArea();
    }
}

// Where the program starts: on whatever screen this is, the window lies
// inside the work area, and has the template's size when that fits.
TEST_F(MainDialogTest, CreatedWindowFitsItsMonitor) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT area = monitor.rcWork;
    RECT window{};
    GetWindowRect(dialog, &window);
    EXPECT_GE(window.left, area.left);
    EXPECT_GE(window.top, area.top);
    EXPECT_LE(window.right, area.right);
    EXPECT_LE(window.bottom, area.bottom);
    const SIZE full = templateWindowSize();
    if (full.cx <= area.right - area.left && full.cy <= area.bottom - area.top) {
        EXPECT_EQ(window.right - window.left, full.cx);
        EXPECT_EQ(window.bottom - window.top, full.cy);
    }
    expectLayoutFitsTheClientArea();
}

// For vorlank-on-screens.sh, which starts Wine on displays of several sizes:
// Wine learns a new display's size a moment after it starts, so the script
// runs this until the primary monitor has the size it expects.
TEST(ScreenProbe, PrimaryMonitorHasTheDisplaySize) {
    const char* const expected = std::getenv("VORLANK_EXPECTED_SCREEN");
    if (expected == nullptr) GTEST_SKIP() << "only for vorlank-on-screens.sh (VORLANK_EXPECTED_SCREEN=WxH)";
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
    const RECT& area = monitor.rcMonitor;
    EXPECT_EQ(std::to_string(area.right - area.left) + "x" + std::to_string(area.bottom - area.top), expected);
}

// ENTER rescans whichever control has the focus; the dialog manager sees
// the key as the message loop hands it over.
TEST_F(MainDialogTest, EnterRescansFromTheTreeAndFromTheReportDisplay) {
    useMachineWithRealTree(VORLANK_SOURCE_DIR "/tests/win32/machines/hub-with-device.json");
    initialiseMainDialog(dialog);
    const std::int32_t deepest = currentNode;

    for (const int focused : {treeViewId, reportDisplayId}) {
        SCOPED_TRACE(focused);
        win32Platform.treeSelect(nodeItem(deepest));
        ASSERT_EQ(selectedNode(), deepest);
        MSG enter{GetDlgItem(dialog, focused), WM_KEYDOWN, VK_RETURN, 0x001C0001, 0, {}};
        EXPECT_TRUE(IsDialogMessageW(dialog, &enter));
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_EQ(selectedNode(), 0) << "no rescan";
        EXPECT_EQ(displayedText(), rootReport);
    }
}

// IDCANCEL (ESC with the tree focused) and WM_CLOSE (the close box, or ESC
// in the report display) both end the loop; ENTER never does.
class EndingTest : public MainDialogTest, public testing::WithParamInterface<UINT> {};

void CALLBACK giveUp(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); }

TEST_P(EndingTest, EndsTheLoopAndDestroysTheWindow) {
    initialiseMainDialog(dialog);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    if (GetParam() == WM_CLOSE)
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    else
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    const UINT_PTR timer = SetTimer(nullptr, 0, 5000, giveUp);  // a loop that never ends fails, not hangs
    runMainDialogLoop(dialog);
    KillTimer(nullptr, timer);
    MSG quit{};
    EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the timer ended the loop";
    EXPECT_FALSE(IsWindow(dialog));
}

INSTANTIATE_TEST_SUITE_P(CancelAndClose, EndingTest, testing::Values(UINT{WM_COMMAND}, UINT{WM_CLOSE}),
                         [](const testing::TestParamInfo<UINT>& message) {
                             return message.param == WM_CLOSE ? "WmClose" : "IdCancel";
                         });

}  // namespace
