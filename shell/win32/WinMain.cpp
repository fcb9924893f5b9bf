// vorlank.exe: no command line, no settings; the dialog is the program.
#include <windows.h>

#include "shell/win32/MainDialog.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return runVorlank(instance); }
