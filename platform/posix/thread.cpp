// Threads on pthreads. Each thread gets a small record that outlives it: the starter may
// ask about it at any time and nothing is ever joined or freed. The records hang on one
// list so they stay reachable until the process ends (a leak checker sees them in use).
#include "../thread.h"

#include <pthread.h>
#include <stdlib.h>

#include <atomic>

struct ThreadHandle {
  thread_body body;
  void* argument;
  int exit_value;
  std::atomic<bool> ended;
  ThreadHandle* next;
};

static std::atomic<ThreadHandle*> g_threads{nullptr};

static void* thread_entry(void* raw) {
  ThreadHandle* t = static_cast<ThreadHandle*>(raw);
  t->exit_value = t->body(t->argument);
  // Release: whoever sees `ended` also sees the exit value.
  t->ended.store(true, std::memory_order_release);
  return nullptr;
}

thread_handle thread_start(thread_body body, void* argument) {
  ThreadHandle* t = static_cast<ThreadHandle*>(calloc(1, sizeof(ThreadHandle)));
  if (!t) return nullptr;
  t->body = body;
  t->argument = argument;
  t->exit_value = 0;
  t->ended.store(false, std::memory_order_relaxed);
  t->next = g_threads.load(std::memory_order_relaxed);
  while (!g_threads.compare_exchange_weak(t->next, t, std::memory_order_acq_rel)) {
  }

  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return nullptr;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t id;
  int rc = pthread_create(&id, &attr, thread_entry, t);
  pthread_attr_destroy(&attr);
  // A refused thread's record stays on the list, marked ended; it is small and rare.
  if (rc != 0) {
    t->ended.store(true, std::memory_order_release);
    return nullptr;
  }
  return t;
}

bool thread_has_ended(thread_handle thread, int* exit_value) {
  if (!thread) return false;
  if (!thread->ended.load(std::memory_order_acquire)) return false;
  if (exit_value) *exit_value = thread->exit_value;
  return true;
}
