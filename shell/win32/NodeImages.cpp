#include "shell/win32/NodeImages.h"

HIMAGELIST createNodeImages() {
    const HIMAGELIST nodeImages = ImageList_Create(16, 16, ILC_COLORDDB | ILC_MASK, 4, 4);
    const HMODULE setupApi = LoadLibraryA("SetupApi.DLL");
    if (setupApi == nullptr) return nodeImages;
    const HICON rootIcon = LoadIconA(setupApi, MAKEINTRESOURCEA(7));
    const HICON nodeIcon = LoadIconA(setupApi, MAKEINTRESOURCEA(20));
    // One icon alone would land at the wrong index, so both or neither.
    if (rootIcon != nullptr && nodeIcon != nullptr) {
        ImageList_ReplaceIcon(nodeImages, -1, rootIcon);
        ImageList_ReplaceIcon(nodeImages, -1, nodeIcon);
    }
    if (rootIcon != nullptr) DestroyIcon(rootIcon);
    if (nodeIcon != nullptr) DestroyIcon(nodeIcon);
    FreeLibrary(setupApi);
    return nodeImages;
}
