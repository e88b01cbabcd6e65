// Shared by the fuzz targets: a check that stays on in optimised builds, and copies of
// the input laid out the way the product receives it (a NUL-terminated text in a heap
// block of exactly that size, so the sanitizer sees a read one byte past the end).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// An invariant of the code under test. It aborts (a crash for libFuzzer) whatever NDEBUG
// says, and names the broken rule.
#define FUZZ_CHECK(condition)                                                      \
  do {                                                                             \
    if (!(condition)) {                                                            \
      fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__,         \
              #condition);                                                         \
      abort();                                                                     \
    }                                                                              \
  } while (0)

// The input as a text of at most `limit` bytes (cut there, as a reader with a buffer of
// limit + 1 bytes would), in a heap block of the text's size plus the NUL. Free it.
inline char* fuzz_text(const uint8_t* data, size_t size, size_t limit) {
  if (size > limit) size = limit;
  char* text = (char*)malloc(size + 1);
  if (size > 0) memcpy(text, data, size);
  text[size] = '\0';
  return text;
}

// True when a field of `size` bytes holds a NUL within them.
inline bool fuzz_terminated(const char* field, size_t size) {
  return memchr(field, 0, size) != nullptr;
}
