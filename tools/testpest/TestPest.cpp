// The test pest: a harmless program whose name and digest the sample
// database lists, so every kind of detection can be seen working on a
// clean machine. It does nothing but wait until it is ended.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    for (;;) Sleep(INFINITE);
}
