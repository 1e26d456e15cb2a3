/* The floor for playing: a program that only runs the play lines
   through /bin/sh -c, the cheapest way (vfork and execve, no signal work, as it
   changes no signal), and waits for each. With an argument N it runs
   "true E1.VOC" to "true EN.VOC"; without one it runs "true E7.VOC" once. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static void Run(const char* line) {
  char* argv[] = {"/bin/sh", "-c", (char*)line, NULL};
  const pid_t child = vfork();
  if (child == 0) {
    execve("/bin/sh", argv, environ);
    _exit(127);
  }
  if (child > 0) {
    int status;
    waitpid(child, &status, 0);
  }
}

int main(int argc, char** argv) {
  char line[64];
  if (argc < 2) {
    Run("true E7.VOC");
    return 0;
  }
  const int count = atoi(argv[1]);
  for (int k = 1; k <= count; ++k) {
    snprintf(line, sizeof line, "true E%d.VOC", k);
    Run(line);
  }
  return 0;
}
