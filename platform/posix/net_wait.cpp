// net_wait_event on Linux: one poll on the socket and the dialog engine's wake-up pipe.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "../net.h"
#include "net_poll.h"
#include "ui_internal.h"

// The waiting thread's own wake-up pipe: the dialog engine writes a byte into it when a
// message is queued for the window it waits on. Made on first use, kept for the thread's
// life (only the listener thread and tests wait this way).
static thread_local int t_wake[2] = {-1, -1};

static bool wake_pipe_ready(void) {
  if (t_wake[0] >= 0) return true;
  return pipe2(t_wake, O_NONBLOCK | O_CLOEXEC) == 0;
}

static void drain_wake_pipe(void) {
  char sink[64];
  while (read(t_wake[0], sink, sizeof sink) > 0) {
  }
}

NetWaitResult net_wait_event(net_socket s, uintptr_t window, int ms) {
  if (window == 0) {
    int r = net_wait_readable(s, ms);
    return r < 0 ? NET_WAIT_FAILED : r > 0 ? NET_WAIT_READABLE : NET_WAIT_TIMED_OUT;
  }
  if (!wake_pipe_ready()) return NET_WAIT_FAILED;
  switch (ui_wait_begin((ui_window)window, t_wake[1], &ms)) {
    case UI_WAIT_WORK:
      return NET_WAIT_MESSAGE;
    case UI_WAIT_GONE:
      // A window that no longer exists has no messages to wake anyone: reporting one
      // would only send the caller round again at once, so wait on the socket alone.
      return net_wait_event(s, 0, ms);
    case UI_WAIT_REGISTERED:
      break;
  }
  pollfd p[2] = {{(int)s, POLLIN, 0}, {t_wake[0], POLLIN, 0}};
  int r = net_poll_for(p, 2, ms);
  ui_wait_end((ui_window)window);
  if (r > 0 && p[1].revents != 0) drain_wake_pipe();
  if (r < 0) return NET_WAIT_FAILED;
  if (p[0].revents != 0) return NET_WAIT_READABLE;
  // Woken by the engine (a message, or the window went away), or its next timer is due.
  return r > 0 || ui_has_work((ui_window)window) ? NET_WAIT_MESSAGE : NET_WAIT_TIMED_OUT;
}
