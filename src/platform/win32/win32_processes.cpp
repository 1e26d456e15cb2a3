#include "platform/win32/win32_processes.h"

#include <windows.h>

#include <vector>

#include "platform/win32/win32_host.h"
#include "platform/win32/win32_text.h"

namespace solfara::platform {

std::wstring InterpreterCommandLine(std::string_view interpreter, std::string_view command) {
  return InterpreterCommandLine(std::wstring_view(Wide(interpreter)), command);
}

std::wstring InterpreterCommandLine(std::wstring_view interpreter, std::string_view command) {
  // The program's name is read up to its closing quote, with no escapes; a file name cannot
  // hold a quote, so one in COMSPEC is left out here (and the name is not found).
  std::wstring line = L"\"";
  for (const wchar_t c : interpreter) {
    if (c != L'"') line += c;
  }
  line += L'"';
  if (command.empty()) return line;
  // The rest is the interpreter's to read, as DOS handed it the tail: no quoting added.
  line += L" /C ";
  line += Wide(command.substr(0, command.find('\0')));
  return line;
}

std::wstring HeldName(std::string_view interpreter, const std::vector<std::wstring>& environment) {
  for (const std::wstring& entry : environment) {
    const std::string bytes = DosEnvironmentString(entry);
    if (bytes.rfind("COMSPEC=", 0) != 0 || bytes.substr(8) != interpreter) continue;
    return entry.substr(entry.find(L'=', 1) + 1);
  }
  return Wide(interpreter);
}

bool NamesAFileAsItStands(std::wstring_view name) {
  return name.empty() || name.back() != L' ';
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

namespace {

// The environment's strings as Windows holds them.
std::vector<std::wstring> HeldEnvironment() {
  std::vector<std::wstring> strings;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return strings;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    strings.emplace_back(entry);
    entry += strings.back().size() + 1;
  }
  FreeEnvironmentStringsW(block);
  return strings;
}

}  // namespace

StartError Win32Processes::Run(const std::string& interpreter, std::string_view command) {
  const std::wstring application =
      HeldName(interpreter.substr(0, interpreter.find('\0')), HeldEnvironment());
  // Windows would drop the trailing blanks and start another file than the one named.
  if (!NamesAFileAsItStands(application)) return StartError::kOther;
  const std::wstring line = InterpreterCommandLine(std::wstring_view(application), command);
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
