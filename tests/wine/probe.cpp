// A stand-in player and console probe for the end-to-end tests on wine's console. Appends
// to the file that SOLFARA_RECORD names:
//   probe state         the console's input and output modes and the cursor's size and
//                       visibility, as one line;
//   probe around LINE   the state, then runs the command line LINE in the same console
//                       (its standard input the file SOLFARA_INPUT names, if set), waits
//                       for it, then its exit code and the state again; Ctrl+C is the
//                       command's alone;
//   probe ANYTHING ...  (as COMSPEC: "/C play line") its command line, then waits for one
//                       key typed on the console and records its character. Ctrl+C as a
//                       control event ends it the usual way, with nothing more recorded.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void Append(const std::string& text) {
  wchar_t path[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"SOLFARA_RECORD", path, MAX_PATH) == 0) return;
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  bytes.pop_back();
  return bytes;
}

HANDLE Console(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

int State() {
  HANDLE in = Console(L"CONIN$");
  HANDLE out = Console(L"CONOUT$");
  DWORD in_mode = 0;
  DWORD out_mode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  const bool known = GetConsoleMode(in, &in_mode) && GetConsoleMode(out, &out_mode) &&
                     GetConsoleCursorInfo(out, &cursor);
  char line[96];
  std::snprintf(line, sizeof line, "input %04lx output %04lx cursor %lu %s\n", in_mode, out_mode,
                cursor.dwSize, cursor.bVisible ? "shown" : "hidden");
  Append(known ? line : "no console\n");
  return known ? 0 : 1;
}

BOOL WINAPI LeaveToCommand(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

int Around(const wchar_t* line) {
  // A handler of its own: the ignoring flag of SetConsoleCtrlHandler(NULL, TRUE) would reach
  // the command.
  SetConsoleCtrlHandler(LeaveToCommand, TRUE);
  State();
  std::wstring command(line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  wchar_t input_path[MAX_PATH] = {};
  HANDLE input = INVALID_HANDLE_VALUE;
  if (GetEnvironmentVariableW(L"SOLFARA_INPUT", input_path, MAX_PATH) != 0) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    input = CreateFileW(input_path, GENERIC_READ, FILE_SHARE_READ, &inherited, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (input == INVALID_HANDLE_VALUE) return 1;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    Append("not started\n");
    return 1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  Append("exit " + std::to_string(code) + "\n");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  return State();
}

// Waits on the input handle and takes a record only when one is there: under wine, a player
// ended by Ctrl+C inside ReadConsoleInputW leaves the console's input to no later reader (a
// launcher that only runs such a player twice shows it), which is wine's, not a launcher's.
int WaitForKey() {
  Append("ran " + Utf8(GetCommandLineW()) + "\n");
  HANDLE in = Console(L"CONIN$");
  HANDLE out = Console(L"CONOUT$");
  DWORD done = 0;
  WriteConsoleW(out, L"waiting for a key\r\n", 19, &done, nullptr);
  INPUT_RECORD record{};
  DWORD waiting = 0;
  while (WaitForSingleObject(in, INFINITE) == WAIT_OBJECT_0) {
    if (!GetNumberOfConsoleInputEvents(in, &waiting) || waiting == 0) continue;
    if (!ReadConsoleInputW(in, &record, 1, &done)) break;
    if (done == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        record.Event.KeyEvent.uChar.UnicodeChar != 0) {
      const wchar_t typed[2] = {record.Event.KeyEvent.uChar.UnicodeChar, 0};
      Append("key " + Utf8(typed) + "\n");
      return 0;
    }
  }
  Append("no key\n");
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring(argv[1]) == L"state") return State();
  if (argc > 2 && std::wstring(argv[1]) == L"around") {
    const wchar_t* line = GetCommandLineW();
    const wchar_t* rest = std::wcsstr(line, L" around ");
    if (rest == nullptr) return 2;
    return Around(rest + 8);
  }
  return WaitForKey();
}
