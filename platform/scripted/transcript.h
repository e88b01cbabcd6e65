// The scripted front end's transcript on stderr: one line per event, written whole under
// a lock and flushed at once, so a killed process still leaves every line it reached.
#pragma once

// printf-like; the caller gives the line without its newline.
void transcript_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Quotes a text with C escapes (\r \n \t \" \\, other control bytes as \xNN).
void transcript_quote(const char* text, char* out, int capacity);
// Writes the last line and keeps any later line out (the process is ending).
void transcript_final(const char* format, ...) __attribute__((format(printf, 1, 2)));
