#include "shell/win32/DialogTemplate.h"

namespace {

constexpr DWORD dialogStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | DS_SETFONT |
                              DS_3DLOOK | DS_NOFAILCREATE | DS_CENTER;  // hidden: no WS_VISIBLE

void addWord(std::vector<WORD>& words, WORD word) { words.push_back(word); }

void addDword(std::vector<WORD>& words, DWORD dword) {
    addWord(words, LOWORD(dword));
    addWord(words, HIWORD(dword));
}

void addText(std::vector<WORD>& words, const wchar_t* text) {
    for (; *text != L'\0'; ++text) addWord(words, static_cast<WORD>(*text));
    addWord(words, 0);
}

}  // namespace

// The fields in DLGTEMPLATEEX order. A vector's storage comes from operator
// new, aligned well past the DWORD the dialog manager requires.
std::vector<WORD> mainDialogTemplate() {
    std::vector<WORD> words;
    addWord(words, 1);       // dlgVer
    addWord(words, 0xFFFF);  // signature: extended template
    addDword(words, 0);      // helpID
    addDword(words, 0);      // exStyle
    addDword(words, dialogStyle);
    addWord(words, 0);  // cDlgItems: the controls are created afterwards
    addWord(words, 0);  // x, y: DS_CENTER places the window
    addWord(words, 0);
    addWord(words, dialogWidth);
    addWord(words, dialogHeight);
    addWord(words, 0);  // no menu
    addWord(words, 0);  // the standard dialog class
    addText(words, mainDialogTitle);
    addWord(words, 8);    // pointsize
    addWord(words, 700);  // weight
    addWord(words, MAKEWORD(FALSE, ANSI_CHARSET));  // italic, charset
    addText(words, L"MS Sans Serif");
    return words;
}
