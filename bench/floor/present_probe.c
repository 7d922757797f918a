/* Loaded with LD_PRELOAD into a program under measurement (the game or a
 * floor program), it notes when each frame reaches the X server: every
 * SDL_UpdateWindowSurface that returns appends one line with the
 * CLOCK_MONOTONIC time and the CPU time the process has used so far, both in
 * nanoseconds, to the file named by
 * PRESENT_PROBE_LOG. With PRESENT_PROBE_EXIT_AFTER=n the process ends with
 * 0 right after its n-th frame, so start-up runs stay short. The programs
 * themselves read neither variable. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef int (*UpdateFunction)(void *window);

static long presents = 0;
static int logFile = -2;

int SDL_UpdateWindowSurface(void *window) {
  static UpdateFunction real = NULL;
  if (!real) real = (UpdateFunction)dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  const int result = real ? real(window) : -1;
  struct timespec now, cpu;
  clock_gettime(CLOCK_MONOTONIC, &now);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  if (logFile == -2) {
    const char *path = getenv("PRESENT_PROBE_LOG");
    logFile = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }
  if (logFile >= 0) {
    char line[64];
    const int length = snprintf(line, sizeof line, "%lld %lld\n",
                                (long long)now.tv_sec * 1000000000LL + now.tv_nsec,
                                (long long)cpu.tv_sec * 1000000000LL + cpu.tv_nsec);
    if (write(logFile, line, (size_t)length) < 0) {
    }
  }
  ++presents;
  const char *exitAfter = getenv("PRESENT_PROBE_EXIT_AFTER");
  if (exitAfter && presents >= atol(exitAfter)) _exit(0);
  return result;
}
