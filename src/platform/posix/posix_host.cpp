#include "platform/posix/posix_host.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <new>

#include "platform/posix/posix_signals.h"

extern char** environ;

namespace solfara::platform {

// The clock reads after 2038 on every target (a 32-bit one is built with 64-bit times).
static_assert(sizeof(time_t) >= 8, "times of 64 bits");

// The arguments as a shell line typed them: joined by one blank each.
PosixHost::PosixHost(int argc, char** argv, PosixTerminal& terminal) : terminal_(terminal) {
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail_ += ' ';
    tail_ += argv[i];
  }
}

TimeOfDayParts PosixHost::TimeOfDay() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return TimeOfDayParts{local.tm_hour, local.tm_min, local.tm_sec,
                        static_cast<int>(now.tv_nsec / 10'000'000)};
}

std::vector<std::string> PosixHost::Environment() const {
  std::vector<std::string> strings;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) strings.emplace_back(*e);
  return strings;
}

void PosixHost::BreakCheckingOff() {
  HoldBreaks();
}

void PosixHost::Exit(int code) {
  try {
    terminal_.Restore();
  } catch (const std::bad_alloc&) {
    // No memory for the terminal's own sequences: it is given back as an end by a signal
    // would give it back, from what it was last sent.
    GiveBackAsHandlers();
  }
  ::_exit(code);
}

}  // namespace solfara::platform
