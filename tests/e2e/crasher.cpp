// Crashes for real, as its argument says, at a terminal in raw mode with the program's signal
// handlers in force: the end-to-end tests see the terminal given back and the crash end the
// process as it would have without them. It hides the cursor, as the dialogue does, says
// "ready" and crashes at the first key, while holding the signals a save holds when a second
// argument says "saving"; exit code 0 is a crash that let it go on, 2 one it does not know.
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/posix/posix_calls.h"
#include "platform/posix/posix_signals.h"

namespace {

volatile bool g_deeper = true;  // always: the compiler cannot see that the recursion never ends

// Uses up the stack, a kilobyte a call.
int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (!g_deeper) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

// A page the program may only read.
void WriteReadOnly() {
  void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page != MAP_FAILED) *static_cast<volatile char*>(page) = 1;
}

// A mapping of an empty file: its first page lies past the file's end.
void ReadPastTheEnd() {
  const int fd = ::memfd_create("empty", 0);
  void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  if (page != MAP_FAILED) (void)*static_cast<volatile char*>(page);
}

#if defined(__x86_64__) || defined(__i386__)
// Both numbers unknown to the compiler, which would otherwise make the quotient without
// dividing.
__attribute__((no_sanitize("undefined"))) void DivideByZero() {
  volatile int one = 1;
  volatile int zero = 0;
  volatile int quotient = one / zero;
  (void)quotient;
}
#endif

bool Crash(std::string_view how) {
  if (how == "abort") {
    std::abort();
  } else if (how == "read-only") {
    WriteReadOnly();
  } else if (how == "past-the-end") {
    ReadPastTheEnd();
  } else if (how == "stack") {
    // A megabyte of stack at most, however much the shell allows: it is used up at once.
    const rlimit megabyte{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_STACK, &megabyte);
    Recurse(0);
#if defined(__x86_64__) || defined(__i386__)
  } else if (how == "divide") {
    DivideByZero();
  } else if (how == "illegal") {
    __builtin_trap();
  } else if (how == "breakpoint") {
    asm volatile("int3");
#endif
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace solfara::platform;
  termios saved{};
  if (argc < 2 || argc > 3 || !GetModes(0, saved)) return 2;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  InstallTerminalHandlers(1, 0, &saved, raw);
  SetHandlerSequences("\x1b[?25h", "\x1b[?25l");
  if (!SetModes(0, raw)) return 2;
  SetHandlerRaw(true);
  constexpr std::string_view kReady = "\x1b[?25lready\r\n";
  char key = 0;
  if (!WriteAll(1, kReady.data(), kReady.size()) || ::read(0, &key, 1) != 1) return 2;
  std::optional<HeldSignals> held;
  if (argc == 3 && std::string_view(argv[2]) == "saving") held.emplace();
  return Crash(argv[1]) ? 0 : 2;
}
