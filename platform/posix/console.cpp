// The console on Linux: SIGINT counted by a handler that only bumps a lock-free counter,
// isatty, and termios for a secret typed without echo.
#include "../console.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

static std::atomic<int> g_interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs it");

static void on_interrupt(int) { g_interrupts.fetch_add(1, std::memory_order_relaxed); }

void console_catch_interrupt(void) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // Blocking socket calls go on after the handler: a running exchange must not end early.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

int console_interrupts(void) { return g_interrupts.load(std::memory_order_relaxed); }

bool console_is_terminal(ConsoleStream stream) {
  if (!isatty((int)stream)) return false;
  const char* term = getenv("TERM");
  return term != nullptr && strcmp(term, "dumb") != 0;
}

int console_read_secret(const char* prompt, char* out, int capacity) {
  if (capacity <= 0) return -1;
  fputs(prompt, stderr);
  fflush(stderr);
  termios saved;
  bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~(tcflag_t)ECHO;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  char* got = fgets(out, capacity, stdin);
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    fputs("\n", stderr);
  }
  if (got == nullptr) {
    out[0] = '\0';
    return -1;
  }
  size_t n = strcspn(out, "\r\n");
  out[n] = '\0';
  return (int)n;
}
