/* The typing benchmark's eyes and hands on the X display: sends real key
 * events (XTEST, as xdotool does, so they travel through the X server and GTK
 * like a keyboard's) and reports every change drawn on the screen (the DAMAGE
 * extension on the root window), each with the CLOCK_MONOTONIC time at which
 * this program saw it.
 *
 *   paint_probe            reads commands on standard input, one a line:
 *     key NAME             press and release the key of keysym NAME (e.g. "a",
 *                          "Return", "Home"), with "ctrl+" and "shift+" before
 *                          it held down around it ("shift+Tab"); prints
 *                          "key T" with the time just before the key's press
 *     quit                 ends
 *   and prints "damage T X Y W H" for each rectangle drawn on the screen.
 *
 * Times are nanoseconds on CLOCK_MONOTONIC, the clock of Python's
 * time.monotonic(). Output is flushed line by line. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* Presses or releases the modifier keysym `sym`. */
static void modifier(Display* display, KeySym sym, Bool down) {
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down, CurrentTime);
}

static int send_key(Display* display, const char* name) {
  int ctrl = 0, shift = 0;
  for (;;) {
    if (strncmp(name, "ctrl+", 5) == 0) {
      ctrl = 1;
      name += 5;
    } else if (strncmp(name, "shift+", 6) == 0) {
      shift = 1;
      name += 6;
    } else {
      break;
    }
  }
  KeySym sym = XStringToKeysym(name);
  if (sym == NoSymbol) return 0;
  KeyCode code = XKeysymToKeycode(display, sym);
  if (code == 0) return 0;
  if (ctrl) modifier(display, XK_Control_L, True);
  if (shift) modifier(display, XK_Shift_L, True);
  long long at = now_ns();
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (shift) modifier(display, XK_Shift_L, False);
  if (ctrl) modifier(display, XK_Control_L, False);
  XFlush(display);
  printf("key %lld\n", at);
  return 1;
}

/* Handles one command line; returns 0 to end. */
static int command(Display* display, char* line) {
  line[strcspn(line, "\r\n")] = '\0';
  if (strcmp(line, "quit") == 0) return 0;
  if (strncmp(line, "key ", 4) == 0) {
    if (!send_key(display, line + 4)) printf("error unknown key %s\n", line + 4);
  } else if (line[0] != '\0') {
    printf("error unknown command %s\n", line);
  }
  return 1;
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "paint_probe: cannot open the display\n");
    return 1;
  }
  int damage_event = 0, damage_error = 0, xtest_event = 0, xtest_error = 0, major = 0, minor = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error) ||
      !XTestQueryExtension(display, &xtest_event, &xtest_error, &major, &minor)) {
    fprintf(stderr, "paint_probe: the display lacks DAMAGE or XTEST\n");
    return 1;
  }
  /* The root window with its inferiors: whatever any window draws. */
  XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
  XSync(display, False);
  setvbuf(stdout, NULL, _IOLBF, 0);
  printf("ready %lld\n", now_ns());

  char line[256];
  size_t used = 0;
  struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == damage_event + XDamageNotify) {
        const XDamageNotifyEvent* d = (const XDamageNotifyEvent*)&event;
        printf("damage %lld %d %d %d %d\n", now_ns(), d->area.x, d->area.y, d->area.width,
               d->area.height);
      }
    }
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(STDIN_FILENO, line + used, sizeof line - 1 - used);
      if (n <= 0) break;
      used += (size_t)n;
      line[used] = '\0';
      char* end;
      while ((end = memchr(line, '\n', used)) != NULL) {
        *end = '\0';
        if (!command(display, line)) goto done;
        size_t rest = used - (size_t)(end + 1 - line);
        memmove(line, end + 1, rest);
        used = rest;
        line[used] = '\0';
      }
      if (used == sizeof line - 1) used = 0; /* an overlong line is dropped */
    }
  }
done:
  XCloseDisplay(display);
  return 0;
}
