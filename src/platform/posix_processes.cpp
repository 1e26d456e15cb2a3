#include "platform/posix_processes.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/posix_signals.h"

extern char** environ;

namespace solfara::platform {

StartError PosixProcesses::Run(const std::string& interpreter, std::string_view command) {
  // "Run this one command" is what -c says to a POSIX shell; arguments end at a NUL.
  std::string name = interpreter;
  std::string dash_c = "-c";
  std::string text = std::string(command).c_str();
  std::vector<char*> argv{name.data()};
  if (!command.empty()) {
    argv.push_back(dash_c.data());
    argv.push_back(text.data());
  }
  argv.push_back(nullptr);

  // The interpreter gets every signal as the launcher found it at start: a handler of the
  // launcher's, or its ignoring of SIGINT and SIGQUIT, becomes the default again, and a
  // signal ignored at start (nohup) stays ignored.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  ::posix_spawnattr_setsigdefault(&attributes, &TakenFromDefault());
  // Nothing the launcher holds (a stop waiting for its key wait) is held in the interpreter.
  ::posix_spawnattr_setsigmask(&attributes, &MaskAtStart());
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  const int error =
      ::posix_spawn(&child, interpreter.c_str(), nullptr, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  if (error != 0)
    return error == ENOMEM || error == EAGAIN ? StartError::kNoMemory : StartError::kOther;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return StartError::kNone;
}

}  // namespace solfara::platform
