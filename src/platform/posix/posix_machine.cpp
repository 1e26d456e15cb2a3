#include "platform/posix/posix_machine.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>

#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_handles.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/posix_tty.h"

namespace solfara::platform {

struct PosixMachine::Parts {
  // Whether each standard handle is a terminal is asked once, for both.
  Parts(int argc, char** argv)
      : tty(handles.InputIsConsole(), handles.OutputIsConsole()), host(argc, argv, terminal) {}
  PosixHandles handles;
  PosixTty tty;
  PosixTerminal terminal{tty};
  PosixFiles files;
  PosixProcesses processes;
  PosixHost host;
  Machine machine{terminal, terminal, handles, files, processes, host};
};

PosixMachine::PosixMachine(int argc, char** argv) {
  // A closed standard handle would be reused by the next file opened, the configuration
  // file among them, so that output meant for it would land there: park it on /dev/null.
  for (int fd = 0; fd <= 2; ++fd) {
    const int flags = Repeated([&] { return ::fcntl(fd, F_GETFD); });
    if (flags >= 0 || errno != EBADF) continue;
    const int parked = Repeated([] { return ::open("/dev/null", O_RDWR); });
    if (parked != fd) break;
  }
  parts_ = std::make_unique<Parts>(argc, argv);
  // Only redirected output can meet a closed pipe or a file's size limit; a file written is
  // seen to by the files themselves, and a terminal meets neither.
  if (!parts_->handles.OutputIsConsole()) {
    Ignore(SIGPIPE);
    Ignore(SIGXFSZ);
  }
}

PosixMachine::~PosixMachine() = default;

Machine& PosixMachine::machine() {
  return parts_->machine;
}

}  // namespace solfara::platform
