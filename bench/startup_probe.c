/* Preloaded into the program by bench/startup: notes, on CLOCK_MONOTONIC,
 * when the first top-level window is mapped and when the first script bridge
 * reply has been handed back (and, with STARTUP_PROBE_REPLIES set, every
 * reply, as "reply"). It changes nothing the program does; it loads
 * no library of its own, so the web processes that inherit it stay as they are.
 * The times go to the file named by STARTUP_PROBE_OUT. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef void* (*window_new_fn)(int);
typedef void (*reply_fn)(void*, void*);
typedef unsigned long (*connect_fn)(void*, const char*, void*, void*, void*, int);

static void note(const char* what) {
  const char* path = getenv("STARTUP_PROBE_OUT");
  if (path == NULL) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[96];
  int n = snprintf(line, sizeof line, "%s %ld.%09ld\n", what, (long)now.tv_sec, now.tv_nsec);
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd < 0) return;
  if (write(fd, line, (size_t)n) < 0) { /* nothing to do: the bench reports the gap */
  }
  close(fd);
}

static int on_map_event(void* widget, void* event, void* data) {
  static int seen = 0;
  (void)widget;
  (void)event;
  (void)data;
  if (!seen) {
    seen = 1;
    note("window");
  }
  return 0;
}

void* gtk_window_new(int type) {
  window_new_fn real = (window_new_fn)dlsym(RTLD_NEXT, "gtk_window_new");
  void* window = real(type);
  connect_fn connect = (connect_fn)dlsym(RTLD_DEFAULT, "g_signal_connect_data");
  if (type == 0 && connect != NULL)
    connect(window, "map-event", (void*)on_map_event, NULL, NULL, 0);
  return window;
}

void webkit_script_message_reply_return_value(void* reply, void* value) {
  static int seen = 0;
  reply_fn real = (reply_fn)dlsym(RTLD_NEXT, "webkit_script_message_reply_return_value");
  real(reply, value);
  if (!seen) {
    seen = 1;
    note("bridge");
  }
  if (getenv("STARTUP_PROBE_REPLIES") != NULL) note("reply");
}
