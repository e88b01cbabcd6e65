// Threads and the end of the process.
//
// A thread body returns an int, which becomes its exit value. The handle is kept by the
// starter so it can ask whether the thread has ended; it is never joined or freed (the
// process ends with the run). end_process() never returns: it restores the terminal
// where a front end needs it, records the exit in the test transcript and exits.
#pragma once
#include <stdint.h>

typedef int (*thread_body)(void* argument);
typedef struct ThreadHandle* thread_handle;

// Starts a thread with the default stack size; null when the platform refuses.
thread_handle thread_start(thread_body body, void* argument);
// True once the thread's body has returned; *exit_value then holds its result.
bool thread_has_ended(thread_handle thread, int* exit_value);

[[noreturn]] void end_process(int exit_code);
