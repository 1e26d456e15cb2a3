// Keeps wine's desktop, and with it explorer.exe, for as long as the tests' wineserver runs:
// makes the file named by its argument once the desktop is there, then waits until it is
// ended (wineserver -k).
//
// Wine's console makes a key record of each character typed with the keyboard's layout, which
// it asks the desktop for. With no desktop, the console starts explorer.exe on the first key
// typed, to make one, and holds the key until explorer waits for messages, for up to 10
// seconds; explorer ends with the last program on the desktop. So every console of the tests
// would start an explorer of its own on its first key and wait for it; with this program
// running, each finds the desktop there.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  if (GetDesktopWindow() == nullptr) return 1;
  HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  Sleep(INFINITE);
  return 0;
}
