#include "shell/terminal/MessageBoxView.h"

#include <curses.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/terminal/ReportRows.h"
#include "shell/terminal/TerminalScreen.h"
#include "shell/terminal/TerminalState.h"

namespace {

const wchar_t* const okButton = L"[ OK ]";
// Wide enough for the lines of the missing ID list message.
constexpr int widestText = 76;

struct Frame {
    std::wstring top, bottom, side;
};

Frame boxFrame(int width) {
    const bool unicode = terminalState.unicodeLines;
    const std::wstring horizontal(static_cast<std::size_t>(std::max(0, width - 2)), unicode ? L'\u2500' : L'-');
    return Frame{(unicode ? L"\u250C" : L"+") + horizontal + (unicode ? L"\u2510" : L"+"),
                 (unicode ? L"\u2514" : L"+") + horizontal + (unicode ? L"\u2518" : L"+"),
                 unicode ? L"\u2502" : L"|"};
}

int buttonIndent(int width) { return std::max(0, (width - 2 - displayWidth(okButton)) / 2); }

// The box's rows from top to bottom: frame, text, an empty row, the button, frame.
std::vector<std::wstring> boxRows(const std::vector<std::wstring>& text, int width) {
    const Frame frame = boxFrame(width);
    std::vector<std::wstring> rows{frame.top};
    for (const std::wstring& row : text) rows.push_back(frame.side + L" " + fittedText(row, width - 4) + L" " + frame.side);
    rows.push_back(frame.side + fittedText(std::wstring(), width - 2) + frame.side);
    const std::wstring button = std::wstring(static_cast<std::size_t>(buttonIndent(width)), L' ') + okButton;
    rows.push_back(frame.side + fittedText(button, width - 2) + frame.side);
    rows.push_back(frame.bottom);
    return rows;
}

}  // namespace

BoxButton drawMessageBox(const ShownMessage& message) {
    const std::wstring caption = L" " + displayText(message.caption, terminalState.encoding) + L" ";
    // The text's lines end in CR LF, as report lines do.
    const std::vector<std::wstring> text =
        reportRows(message.text, terminalState.encoding, std::clamp(COLS - 4, 1, widestText));
    int textWidth = std::max(displayWidth(caption), displayWidth(okButton));
    for (const std::wstring& row : text) textWidth = std::max(textWidth, displayWidth(row));
    const int width = std::min(COLS, textWidth + 4);
    const std::vector<std::wstring> rows = boxRows(text, width);
    // A screen too small for the whole box shows its top part.
    const int height = std::min(LINES, static_cast<int>(rows.size()));
    const int top = (LINES - height) / 2;
    const int left = (COLS - width) / 2;
    for (int i = 0; i < height; ++i) putText(top + i, left, width, rows[static_cast<std::size_t>(i)]);
    putText(top, left + 2, std::min(width - 4, displayWidth(caption)), caption, A_BOLD);
    BoxButton button;
    if (height == static_cast<int>(rows.size())) {
        button = BoxButton{top + height - 2, left + 1 + buttonIndent(width), std::min(width - 2, displayWidth(okButton))};
        putText(button.row, button.column, button.width, okButton, A_REVERSE);
    }
    refresh();
    return button;
}

bool isOnButton(const BoxButton& button, int row, int column) {
    return button.width > 0 && row == button.row && column >= button.column && column < button.column + button.width;
}
