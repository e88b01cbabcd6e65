// Transcript lines on stderr. The lock keeps lines from different threads whole; once
// the final line ("exit N" or "timeout") is out nothing else may follow it.
#include "transcript.h"

#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static bool g_closed = false;

static void write_line(bool final, const char* format, va_list args) {
  // The line and its end go out in one write: a reader never sees half a line, and a
  // line per TFTP block costs one system call, not two.
  char line[8192];
  int n = vsnprintf(line, sizeof line - 1, format, args);
  if (n < 0) n = 0;
  if (n > (int)sizeof line - 2) n = (int)sizeof line - 2;
  line[n] = '\n';
  line[n + 1] = '\0';
  pthread_mutex_lock(&g_lock);
  if (!g_closed) {
    fputs(line, stderr);
    fflush(stderr);
    if (final) g_closed = true;
  }
  pthread_mutex_unlock(&g_lock);
}

void transcript_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write_line(false, format, args);
  va_end(args);
}

void transcript_final(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write_line(true, format, args);
  va_end(args);
}

void transcript_quote(const char* text, char* out, int capacity) {
  int n = 0;
  if (capacity < 3) {
    if (capacity > 0) out[0] = 0;
    return;
  }
  out[n++] = '"';
  for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; p++) {
    char esc[5];
    int len = 0;
    switch (*p) {
      case '\r': esc[len++] = '\\'; esc[len++] = 'r'; break;
      case '\n': esc[len++] = '\\'; esc[len++] = 'n'; break;
      case '\t': esc[len++] = '\\'; esc[len++] = 't'; break;
      case '"': esc[len++] = '\\'; esc[len++] = '"'; break;
      case '\\': esc[len++] = '\\'; esc[len++] = '\\'; break;
      default:
        if (*p < 0x20 || *p == 0x7f) {
          static const char hex[] = "0123456789abcdef";
          esc[len++] = '\\';
          esc[len++] = 'x';
          esc[len++] = hex[*p >> 4];
          esc[len++] = hex[*p & 15];
        } else {
          esc[len++] = (char)*p;
        }
    }
    if (n + len + 2 > capacity) break;  // keep room for the closing quote and NUL
    for (int i = 0; i < len; i++) out[n++] = esc[i];
  }
  out[n++] = '"';
  out[n] = 0;
}
