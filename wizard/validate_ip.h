// The address the user typed, checked before anything is sent to it.
#pragma once
#include <stdint.h>

// 0 valid (out holds the address), 1 part above 255, 2 more than four parts, 3 fewer,
// 4 length outside 7..15, 5 a character other than digits, '.' and '*'. out is 0 unless
// the text is valid.
int validate_ip_text(const char* text, uint32_t* out);
