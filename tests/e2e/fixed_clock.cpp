// The Linux program with a clock that stands still: the time of day is the first argument,
// HH:MM:SS.CC, and the rest are the program's own. Everything else is the POSIX machine's,
// so that random play at a chosen time can be run for real on each architecture and the
// draws compared.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "launcher/launcher.h"
#include "platform/posix/posix_machine.h"

namespace {

using solfara::platform::Host;
using solfara::platform::TimeOfDayParts;

// The machine's host in everything but the time of day.
class FixedClockHost final : public Host {
 public:
  FixedClockHost(Host& host, const TimeOfDayParts& at) : host_(host), at_(at) {}
  solfara::platform::Bytes CommandTail() const override { return host_.CommandTail(); }
  std::pair<int, int> Version() const override { return host_.Version(); }
  TimeOfDayParts TimeOfDay() override { return at_; }
  std::vector<std::string> Environment() const override { return host_.Environment(); }
  void BreakCheckingOff() override { host_.BreakCheckingOff(); }
  void RestoreBreakChecking() override { host_.RestoreBreakChecking(); }
  [[noreturn]] void Exit(int code) override {
    host_.Exit(code);
    std::abort();  // the compiler does not see through the call that it never returns
  }

 private:
  Host& host_;
  TimeOfDayParts at_;
};

}  // namespace

int main(int argc, char** argv) {
  TimeOfDayParts at;
  char end = 0;
  if (argc < 2 || std::sscanf(argv[1], "%2d:%2d:%2d.%2d%c", &at.hours, &at.minutes, &at.seconds,
                              &at.hundredths, &end) != 4) {
    std::fputs("usage: fixed_clock HH:MM:SS.CC [the program's arguments]\n", stderr);
    return 2;
  }
  // The time takes the program name's place: the arguments after it make the tail.
  solfara::platform::PosixMachine posix(argc - 1, argv + 1);
  solfara::platform::Machine& real = posix.machine();
  FixedClockHost host(real.host, at);
  solfara::platform::Machine machine{real.screen, real.keyboard,  real.handles,
                                     real.files,  real.processes, host};
  solfara::launcher::RunProgram(machine);
}
