// The dialog, created hidden, driven by the messages a user's keys and
// clicks would send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/NodeTable.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "platform/win32/Win32Platform.h"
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

    HIMAGELIST nodeImages = nullptr;
    HWND dialog = nullptr;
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

// A simulated machine behind the real tree view: several levels to select
// and refresh.
TEST_F(MainDialogTest, RefreshRebuildsTheSameTreeAndSelectionShowsExactlyThatReport) {
    std::string message;
    ASSERT_TRUE(loadSimulatedMachine(VORLANK_SOURCE_DIR "/tests/win32/machines/hub-with-device.json", &message))
        << message;
    PlatformOps machineWithRealTree = simulatedPlatform;
    machineWithRealTree.treeSetChildren = win32Platform.treeSetChildren;
    machineWithRealTree.treeInsert = win32Platform.treeInsert;
    machineWithRealTree.treeSetText = win32Platform.treeSetText;
    machineWithRealTree.treeExpand = win32Platform.treeExpand;
    machineWithRealTree.treeDeleteAll = win32Platform.treeDeleteAll;
    machineWithRealTree.treeSelect = win32Platform.treeSelect;
    usePlatform(&machineWithRealTree);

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

TEST_F(MainDialogTest, ResizingMovesOnlyTheReportDisplay) {
    initialiseMainDialog(dialog);
    const RECT tree = childRect(treeViewId);
    const RECT display = childRect(reportDisplayId);
    EXPECT_EQ(display.bottom, tree.bottom);

    RECT window{};
    GetWindowRect(dialog, &window);
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + 100, window.bottom - window.top + 60,
                 SWP_NOMOVE | SWP_NOZORDER);
    const RECT grownTree = childRect(treeViewId);
    const RECT grownDisplay = childRect(reportDisplayId);
    EXPECT_TRUE(EqualRect(&grownTree, &tree));
    EXPECT_EQ(grownDisplay.left, display.left);
    EXPECT_EQ(grownDisplay.right, display.right + 100);
    EXPECT_EQ(grownDisplay.bottom, display.bottom + 60);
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
                         [](const testing::TestParamInfo<UINT>& info) {
                             return info.param == WM_CLOSE ? "WmClose" : "IdCancel";
                         });

}  // namespace
