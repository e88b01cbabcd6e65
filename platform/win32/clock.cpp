// The millisecond clock (timeGetTime), sleeping and rand(), with the test seams of
// clock.h. The shipped programs never change the speed, so every reading is the plain
// system count plus the offset (0). A speed change anchors the clock where it stands, so
// it only changes the rate: going back to speed 1 must not drop back to the system count.
#include <windows.h>
#include <mmsystem.h>
#include <stdlib.h>

#include "../clock.h"

static volatile LONG g_speed = 1;
static uint32_t g_speed_base_real;     // real count when the speed was last set
static uint32_t g_speed_base_program;  // program count at that moment
static uint32_t g_offset;
static volatile LONG g_fixed_random = -1;

// With no change yet the anchor is (0, 0) at speed 1: the system count.
static uint32_t program_count(uint32_t real) {
  return g_speed_base_program + (real - g_speed_base_real) * static_cast<uint32_t>(g_speed);
}

uint32_t clock_ms(void) { return program_count(timeGetTime()) + g_offset; }

uint64_t clock_real_us(void) {
  LARGE_INTEGER frequency, now;  // the frequency is fixed at boot and cheap to ask
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart / frequency.QuadPart) * 1000000u +
         static_cast<uint64_t>(now.QuadPart % frequency.QuadPart) * 1000000u /
             static_cast<uint64_t>(frequency.QuadPart);
}

void sleep_ms(unsigned ms) {
  unsigned speed = static_cast<unsigned>(g_speed);
  // A non-zero wait stays non-zero so that polling loops still yield the processor.
  unsigned real = speed > 1 ? (ms + speed - 1) / speed : ms;
  Sleep(real);
}

void random_seed(unsigned seed) { srand(seed); }

int random_next(void) {
  LONG fixed = g_fixed_random;
  return fixed >= 0 ? static_cast<int>(fixed) : rand();
}

void clock_set_speed(unsigned speed) {
  if (speed < 1) speed = 1;
  uint32_t real = timeGetTime();
  g_speed_base_program = program_count(real);
  g_speed_base_real = real;
  InterlockedExchange(&g_speed, static_cast<LONG>(speed));
}

unsigned clock_speed(void) { return static_cast<unsigned>(g_speed); }

void clock_set_offset(uint32_t offset) { g_offset = offset; }

void random_fix(int value) { InterlockedExchange(&g_fixed_random, value < 0 ? -1 : value); }
