#include "platform/win32/win32_processes.h"

#include <windows.h>

#include <vector>

#include "platform/win32/win32_text.h"

namespace solfara::platform {

std::wstring InterpreterCommandLine(std::string_view interpreter, std::string_view command) {
  // The program's name is read up to its closing quote, with no escapes; a file name cannot
  // hold a quote, so one in COMSPEC is left out here (and the name is not found).
  std::wstring line = L"\"";
  for (const wchar_t c : Wide(interpreter)) {
    if (c != L'"') line += c;
  }
  line += L'"';
  if (command.empty()) return line;
  // The rest is the interpreter's to read, as DOS handed it the tail: no quoting added.
  line += L" /C ";
  line += Wide(command.substr(0, command.find('\0')));
  return line;
}

StartError StartErrorOf(std::uint32_t error) {
  return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ? StartError::kNoMemory
                                                                        : StartError::kOther;
}

std::string Win32Processes::DefaultInterpreter() const {
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return "C:\\WINDOWS\\SYSTEM32\\cmd.exe";
  return Narrow(std::wstring_view(folder, n)) + "\\cmd.exe";
}

StartError Win32Processes::Run(const std::string& interpreter, std::string_view command) {
  const std::wstring application = Wide(interpreter.substr(0, interpreter.find('\0')));
  const std::wstring line = InterpreterCommandLine(interpreter, command);
  std::vector<wchar_t> writable(line.begin(), line.end());
  writable.push_back(L'\0');
  // The interpreter shares the console, the standard handles, the environment and the
  // current directory.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return StartErrorOf(GetLastError());
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  return StartError::kNone;
}

}  // namespace solfara::platform
