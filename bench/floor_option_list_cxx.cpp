// The C++ floor for printing the option list: the same four lines written by a C++ program
// linked as the program is (the C++ runtime statically), which may throw, so that the
// runtime's exception support starts with it as it starts with the program. What it costs
// over the C floor is the C++ runtime's own start.
#include <unistd.h>

#include <new>
#include <string>

int main() {
  try {
    const std::string list(
        "COMMAND LINE OPTIONS - \r\n"
        " -C  CONFIGURE PROGRAM\r\n"
        " -R  RANDOM PLAY (USED IN BOOTING)\r\n"
        " -L  PLAY ALL FILES IN LIST\r\n");
    (void)!::write(1, list.data(), list.size());
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}
