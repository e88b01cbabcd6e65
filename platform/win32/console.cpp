// The console on Windows: a console control handler that counts Ctrl-C and Ctrl-Break,
// the console modes for live lines (virtual terminal processing) and for a secret typed
// without echo.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "../console.h"

static volatile LONG g_interrupts = 0;

// Runs on a thread the system starts; TRUE keeps the process alive.
static BOOL WINAPI on_control(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    InterlockedIncrement(&g_interrupts);
    return TRUE;
  }
  return FALSE;
}

void console_catch_interrupt(void) { SetConsoleCtrlHandler(on_control, TRUE); }

int console_interrupts(void) { return (int)InterlockedCompareExchange(&g_interrupts, 0, 0); }

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

bool console_is_terminal(ConsoleStream stream) {
  static const DWORD kHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE h = GetStdHandle(kHandles[stream]);
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return false;
  if (stream == CONSOLE_STDIN) return true;
  // Live lines need the escapes; an older console without them gets plain log lines.
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int console_read_secret(const char* prompt, char* out, int capacity) {
  if (capacity <= 0) return -1;
  fputs(prompt, stderr);
  fflush(stderr);
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  bool terminal = in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &saved);
  if (terminal) SetConsoleMode(in, saved & ~(DWORD)ENABLE_ECHO_INPUT);
  char* got = fgets(out, capacity, stdin);
  if (terminal) {
    SetConsoleMode(in, saved);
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
