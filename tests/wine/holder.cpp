// Holds a file open for reading and writing, as another program can, until its standard
// input ends: prints "held" once the file is held. It shares what a second argument says:
// "none" (as with none given), "reading" or "writing".
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 3) return 2;
  const std::wstring sharing = argc == 3 ? argv[2] : L"none";
  if (sharing != L"none" && sharing != L"reading" && sharing != L"writing") return 2;
  const DWORD share = sharing == L"reading"   ? FILE_SHARE_READ
                      : sharing == L"writing" ? FILE_SHARE_WRITE
                                              : 0;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD done = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &done, nullptr);
  char byte = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &done, nullptr) && done == 1) {
  }
  CloseHandle(file);
  return 0;
}
