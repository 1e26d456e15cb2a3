// The rest of Linux as the launcher needs it: the command tail, the clock, the
// environment, the break setting and the exit.
#pragma once

#include "platform/platform.h"
#include "platform/posix/posix_terminal.h"

namespace solfara::platform {

class PosixHost final : public Host {
 public:
  PosixHost(int argc, char** argv, PosixTerminal& terminal);
  Bytes CommandTail() const override { return tail_; }
  std::pair<int, int> Version() const override { return {7, 10}; }
  TimeOfDayParts TimeOfDay() override;
  std::vector<std::string> Environment() const override;
  void BreakCheckingOff() override;
  // The user's setting is put back in the interpreter, which gets SIGINT and SIGQUIT as the
  // program found them; the launcher itself goes on holding them while it waits.
  void RestoreBreakChecking() override {}
  [[noreturn]] void Exit(int code) override;

 private:
  PosixTerminal& terminal_;
  Bytes tail_;
};

}  // namespace solfara::platform
