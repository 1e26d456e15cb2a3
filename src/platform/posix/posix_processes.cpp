#include "platform/posix/posix_processes.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_signals.h"

extern char** environ;

namespace solfara::platform {
namespace {

// What the child reads in the launcher's memory: shared with it until the exec, or a copy
// where the system makes the clone a fork (qemu-user, valgrind).
struct Start {
  const char* path;
  char* const* argv;
  const sigset_t* mask;  // the mask the interpreter starts with
  int report;            // the pipe's end that gets the exec's errno when it fails
};

// The child's stack. The launcher waits while the child runs on it, one child at a time.
alignas(16) char g_child_stack[64 * 1024];

// The child may share the launcher's memory until the exec, so it makes only async-signal-safe
// calls. A signal the launcher took from its default (a handler) gets the default again; every
// other one is as the launcher found it, so one ignored at start (nohup) stays ignored. No sweep
// over them all. It runs on a stack that AddressSanitizer's runtime does not know, so in a
// sanitizer build it is left uninstrumented: its _exit would otherwise be reported, on the
// terminal, as a jump from a stack it cannot follow.
__attribute__((no_sanitize("address"))) int ExecInterpreter(void* data) {
  Start& start = *static_cast<Start*>(data);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigemptyset(&default_action.sa_mask);
  const sigset_t& taken = TakenFromDefault();
  for (int s = 1; s < NSIG; ++s) {
    if (::sigismember(&taken, s) == 1) ::sigaction(s, &default_action, nullptr);
  }
  ::sigprocmask(SIG_SETMASK, start.mask, nullptr);
  ::execve(start.path, start.argv, environ);
  // A few bytes into an empty pipe: they all go in at once.
  const int error = errno;
  Repeated([&] { return ::write(start.report, &error, sizeof error); });
  ::_exit(127);
}

StartError ErrorOf(int error) {
  return error == ENOMEM || error == EAGAIN ? StartError::kNoMemory : StartError::kOther;
}

// Waits for the child that ran the interpreter; why its start failed, or 0 when it ran.
int AwaitStart(pid_t child, int report) {
  int status = 0;
  Repeated([&] { return ::waitpid(child, &status, 0); });
  // Read only once the child has gone, so a stopped child never holds the launcher here, and
  // no one holds the other end: the errno, or nothing when the exec worked.
  int error = 0;
  if (Repeated([&] { return ::read(report, &error, sizeof error); }) !=
      static_cast<ssize_t>(sizeof error)) {
    error = 0;
  }
  return error;
}

}  // namespace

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

  // Why the start failed comes through a pipe, which holds with or without shared memory: its
  // ends close on the exec, so no player gets them and an exec that worked leaves it empty.
  int report[2];
  if (::pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0) return ErrorOf(errno);

  // A handler of the launcher's running in the child would act on the launcher's memory:
  // while one is in force, every signal is held until the child has given the taken ones
  // their default.
  const bool hold = AnyHandler();
  sigset_t all;
  ::sigfillset(&all);
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, hold ? &all : nullptr, &previous);
  // What the program holds for itself (the breaks) the interpreter gets as the program found
  // it.
  sigset_t for_command = previous;
  WithoutOwnHolds(for_command);
  Start start{interpreter.c_str(), argv.data(), &for_command, report[1]};
  // Sharing its memory, the launcher stops until the child has run the interpreter or failed to.
  const pid_t child =
      ::clone(ExecInterpreter, std::end(g_child_stack), CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  const int clone_error = errno;
  if (hold) ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  ::close(report[1]);
  const int error = child < 0 ? clone_error : AwaitStart(child, report[0]);
  ::close(report[0]);
  return error != 0 ? ErrorOf(error) : StartError::kNone;
}

}  // namespace solfara::platform
