/* Starts a program and watches its window from outside, as another X client
 * of the same server: when the window maps (found by its _NET_WM_PID), the
 * observer follows the window's damage and reads its pixels after each
 * drawing until they are not all black.
 *
 *     first_picture PROGRAM [ARGUMENTS...]
 *
 * Prints one line: the milliseconds from the fork to the window's map, to
 * the first picture that is not all black, and the CPU time the program had
 * used by then, in ms; "nan" where nothing came within 30 s. (A black frame
 * cannot be told from outside from the window's black before any drawing.) The program is then
 * ended with SIGTERM (SIGKILL after 5 s). It runs with the observer's environment and folder. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const int64_t TimeoutNs = 30000000000LL;

static int64_t NowNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int64_t)now.tv_sec * 1000000000LL + now.tv_nsec;
}

/* CPU time of all threads of the process so far (scheduler statistics). */
static int64_t CpuNs(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
  DIR* tasks = opendir(path);
  if (!tasks) return -1;
  int64_t total = 0;
  struct dirent* task;
  while ((task = readdir(tasks)) != NULL) {
    if (task->d_name[0] == '.') continue;
    char stats[320];
    snprintf(stats, sizeof stats, "/proc/%d/task/%s/schedstat", (int)pid, task->d_name);
    FILE* file = fopen(stats, "r");
    long long ns = 0;
    if (file && fscanf(file, "%lld", &ns) == 1) total += ns;
    if (file) fclose(file);
  }
  closedir(tasks);
  return total;
}

static int IgnoreErrors(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

/* Whether the window belongs to the process (its _NET_WM_PID). */
static int WindowOfProcess(Display* display, Window window, pid_t pid) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
  int ours = 0;
  if (XGetWindowProperty(display, window, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && count == 1 && format == 32)
    ours = (pid_t) * (unsigned long*)data == pid;
  if (data) XFree(data);
  return ours;
}

/* The window's pixels, read through shared memory where the server offers it. */
struct Reader {
  XShmSegmentInfo segment;
  XImage* image;
  int shared;
};

static int OpenReader(Display* display, Window window, struct Reader* reader) {
  XWindowAttributes attributes;
  memset(reader, 0, sizeof *reader);
  if (!XGetWindowAttributes(display, window, &attributes)) return 0;
  if (!XShmQueryExtension(display)) return 1;
  reader->image =
      XShmCreateImage(display, attributes.visual, (unsigned)attributes.depth, ZPixmap, NULL,
                      &reader->segment, (unsigned)attributes.width, (unsigned)attributes.height);
  if (!reader->image) return 1;
  reader->segment.shmid = shmget(
      IPC_PRIVATE, (size_t)reader->image->bytes_per_line * reader->image->height, IPC_CREAT | 0600);
  reader->segment.shmaddr = reader->image->data = shmat(reader->segment.shmid, NULL, 0);
  reader->segment.readOnly = False;
  XShmAttach(display, &reader->segment);
  XSync(display, False);
  shmctl(reader->segment.shmid, IPC_RMID, NULL);
  reader->shared = 1;
  return 1;
}

/* 1 when some pixel is not black, 0 when all are, -1 when it cannot be read. */
static int ShowsPicture(Display* display, Window window, struct Reader* reader) {
  XImage* image = NULL;
  if (reader->shared) {
    if (!XShmGetImage(display, window, reader->image, 0, 0, AllPlanes)) return -1;
    image = reader->image;
  } else {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return -1;
    image = XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                      (unsigned)attributes.height, AllPlanes, ZPixmap);
    if (!image) return -1;
  }
  int picture = 0;
  for (int y = 0; y < image->height && !picture; ++y) {
    const char* row = image->data + (size_t)y * image->bytes_per_line;
    for (int x = 0; x < image->width && !picture; ++x) {
      const unsigned long pixel =
          image->bits_per_pixel == 32 ? ((const uint32_t*)row)[x] : XGetPixel(image, x, y);
      picture = (pixel & 0xFFFFFFu) != 0;
    }
  }
  if (!reader->shared) XDestroyImage(image);
  return picture;
}

static void EndChild(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid, NULL, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, NULL, 0);
}

static void PrintMs(int64_t ns) {
  if (ns < 0)
    printf(" nan");
  else
    printf(" %.3f", ns / 1e6);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: first_picture PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "first_picture: no X server in DISPLAY\n");
    return 2;
  }
  int damageEvent, damageError;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    fprintf(stderr, "first_picture: the X server has no DAMAGE extension\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors); /* the window may go at any time */
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const int64_t startNs = NowNs();
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    close(ConnectionNumber(display));
    execvp(argv[1], argv + 1);
    _exit(127);
  }

  Window window = 0;
  Damage damage = 0;
  struct Reader reader;
  int64_t mapNs = -1, pictureNs = -1, cpuNs = -1;
  int checkNow = 0;
  while (pictureNs < 0 && NowNs() - startNs < TimeoutNs) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !window && WindowOfProcess(display, event.xmap.window, pid)) {
        window = event.xmap.window;
        mapNs = NowNs() - startNs;
        damage = XDamageCreate(display, window, XDamageReportNonEmpty);
        OpenReader(display, window, &reader);
        checkNow = 1; /* it may have been drawn before the damage was watched */
      } else if (window && event.type == damageEvent + XDamageNotify) {
        XDamageSubtract(display, damage, None, None);
        checkNow = 1;
      }
    }
    if (checkNow) {
      checkNow = 0;
      const int64_t seenNs = NowNs() - startNs, seenCpuNs = CpuNs(pid);
      if (ShowsPicture(display, window, &reader) == 1) {
        pictureNs = seenNs;
        cpuNs = seenCpuNs;
        break;
      }
      continue; /* more events may have come meanwhile */
    }
    if (waitpid(pid, NULL, WNOHANG) == pid) {
      fprintf(stderr, "first_picture: %s ended before showing a picture\n", argv[1]);
      PrintMs(-1);
      PrintMs(-1);
      PrintMs(-1);
      printf("\n");
      return 1;
    }
    struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, 10);
  }
  PrintMs(mapNs);
  PrintMs(pictureNs);
  PrintMs(cpuNs);
  printf("\n");
  fflush(stdout);
  EndChild(pid);
  XCloseDisplay(display);
  return pictureNs < 0;
}
