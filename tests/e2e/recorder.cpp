// An interpreter that only notes that it ran: "played" on a line of its own, appended to the
// file named as itself with ".log" after it. It reads no environment, so that it starts as
// fast beside 100,000 environment strings as beside none, which no shell does.
#include <fcntl.h>
#include <unistd.h>

#include <string>

int main(int /*argc*/, char** argv) {
  const std::string log = std::string(argv[0]) + ".log";
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return 1;
  const bool written = ::write(fd, "played\n", 7) == 7;
  ::close(fd);
  return written ? 0 : 1;
}
