// Time and randomness, the seams through which tests steer the programs.
//
// clock_ms() is the system millisecond count (timeGetTime on Windows), wrapping at
// 2^32. sleep_ms() sleeps. Both run at the program clock's speed: 1 in the shipped
// programs; a test front end may set a higher speed so that long timed waits (reflash,
// recovery search) pass quickly. net_wait_readable() honours the same speed.
// clock_real_us() is the machine's monotonic microsecond count at real speed, whatever
// the program clock's speed: for busy waits of microseconds (a quick read after a send),
// never for protocol timing.
// random_next() draws 0..32767 on every platform (the Windows runtime's rand() sequence),
// unless a test fixed its value.
#pragma once
#include <stdint.h>

uint32_t clock_ms(void);
uint64_t clock_real_us(void);
void sleep_ms(unsigned ms);
void random_seed(unsigned seed);
int random_next(void);

// --- test seams (called only by test front ends and tests) ---
// Program clock runs `speed` times faster than real time (>= 1).
void clock_set_speed(unsigned speed);
unsigned clock_speed(void);
// Added to every clock_ms() reading (to test the 2^32 wrap).
void clock_set_offset(uint32_t offset);
// From now on random_next() returns `value` every time (value < 0: back to rand()).
void random_fix(int value);
