/* The floor for the dialogue's save: a program that reads the answers as the dialogue does
   (a byte at a time, each answer ended by a carriage return, so that nothing past them is
   taken from a shared input), writes the same screen bytes, then writes the configuration
   with the save's guarantees and nothing else: the file opened in place (created when
   missing), the write lock, the signals that end or stop the program held, each record
   written at its place, the file made durable and closed before the signals act again. */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { kRecord = 30, kEntries = 20 };

static int ReadAnswer(char* answer) {
  int length = 0;
  char c;
  while (read(0, &c, 1) == 1) {
    if (c == '\r') {
      answer[length] = '\0';
      return 1;
    }
    if (length < 60) answer[length++] = c;
  }
  return 0;
}

static void Write(const char* text, size_t size) {
  (void)!write(1, text, size);
}

int main(void) {
  char answers[kEntries + 1][61];
  char screen[128];
  int count = 0;
  Write(".VOC FILE PLAYER (AND PATH?) ? ", 31);
  if (!ReadAnswer(answers[0])) return 1;
  for (int k = 1; k <= kEntries; ++k) {
    const int n =
        snprintf(screen, sizeof screen, "%s\r\n.VOC FILE NUMBER  %d  ([ENTER] ALONE TO END) ",
                 answers[k - 1], k);
    Write(screen, (size_t)n);
    if (!ReadAnswer(answers[k]) || answers[k][0] == '\0') break;
    count = k;
  }

  const int fd = open("SOLFARA.CFG", O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return 1;
  struct flock lock = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  if (fcntl(fd, F_OFD_SETLKW, &lock) != 0) return 1;
  sigset_t held, previous;
  sigemptyset(&held);
  const int ending[] = {SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGALRM, SIGUSR1, SIGUSR2};
  for (size_t i = 0; i < sizeof ending / sizeof ending[0]; ++i) sigaddset(&held, ending[i]);
  sigprocmask(SIG_BLOCK, &held, &previous);
  char record[kRecord];
  for (int k = 0; k <= kEntries; ++k) {
    const char* text = k <= count ? answers[k] : "";
    const size_t kept = strnlen(text, kRecord);
    memcpy(record, text, kept);
    memset(record + kept, ' ', kRecord - kept);
    if (pwrite(fd, record, kRecord, (off_t)k * kRecord) != kRecord) return 1;
  }
  if (fsync(fd) != 0) return 1;
  close(fd);
  sigprocmask(SIG_SETMASK, &previous, NULL);
  const int n = snprintf(screen, sizeof screen, "%s\r\n", answers[count]);
  Write(screen, (size_t)n);
  return 0;
}
