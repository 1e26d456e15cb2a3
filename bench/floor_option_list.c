/* The floor for printing the option list: a program that writes the
   same four lines and nothing else. */
#include <unistd.h>

static const char kList[] =
    "COMMAND LINE OPTIONS - \r\n"
    " -C  CONFIGURE PROGRAM\r\n"
    " -R  RANDOM PLAY (USED IN BOOTING)\r\n"
    " -L  PLAY ALL FILES IN LIST\r\n";

int main(void) {
  (void)!write(1, kList, sizeof kList - 1);
  return 0;
}
