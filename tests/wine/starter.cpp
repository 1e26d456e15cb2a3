// Starts one command line as it stands, for the case runner: no shell or cmd.exe between
// splits, quotes or redirects it. From the environment:
//   SOLFARA_LINE      the command line, to the byte;
//   SOLFARA_COMSPEC   the value COMSPEC is given first (wine's registry sets one of its own
//                     over the one a Unix shell exports);
//   SOLFARA_CHILD_DEBUG  the WINEDEBUG of the command alone, when set.
// The command runs in the same console with the same standard handles; the starter waits for
// it and ends with its exit code. Ctrl+C is the command's alone.
#include <windows.h>

#include <string>

namespace {

std::wstring Variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return L"";
  std::wstring value(size, L'\0');
  const DWORD n = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(n);
  return value;
}

BOOL WINAPI LeaveToCommand(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

int wmain() {
  if (GetEnvironmentVariableW(L"SOLFARA_LINE", nullptr, 0) == 0) return 125;
  std::wstring line = Variable(L"SOLFARA_LINE");
  if (GetEnvironmentVariableW(L"SOLFARA_COMSPEC", nullptr, 0) != 0) {
    SetEnvironmentVariableW(L"COMSPEC", Variable(L"SOLFARA_COMSPEC").c_str());
  }
  if (GetEnvironmentVariableW(L"SOLFARA_CHILD_DEBUG", nullptr, 0) != 0) {
    SetEnvironmentVariableW(L"WINEDEBUG", Variable(L"SOLFARA_CHILD_DEBUG").c_str());
  }
  for (const wchar_t* name : {L"SOLFARA_LINE", L"SOLFARA_COMSPEC", L"SOLFARA_CHILD_DEBUG"}) {
    SetEnvironmentVariableW(name, nullptr);
  }
  SetConsoleCtrlHandler(LeaveToCommand, TRUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  line.push_back(L'\0');
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    const std::string why =
        "starter: the command was not started, error " + std::to_string(GetLastError()) + "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), why.data(), static_cast<DWORD>(why.size()), &written,
              nullptr);
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
