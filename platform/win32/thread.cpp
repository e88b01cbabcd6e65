// Threads on CreateThread. The body and its argument travel to the new thread in a slot
// of a small fixed pool: the starter fills a free slot, the thread copies it out and
// frees it before running the body, so the pool only has to cover threads that are
// starting at the same moment.
#include <windows.h>

#include "../thread.h"

namespace {

struct StartSlot {
  volatile LONG busy;
  thread_body body;
  void* argument;
};

const int kSlots = 32;
StartSlot g_slots[kSlots];

DWORD WINAPI thread_trampoline(LPVOID parameter) {
  StartSlot* slot = static_cast<StartSlot*>(parameter);
  thread_body body = slot->body;
  void* argument = slot->argument;
  InterlockedExchange(&slot->busy, 0);
  return static_cast<DWORD>(body(argument));
}

}  // namespace

thread_handle thread_start(thread_body body, void* argument) {
  for (int i = 0; i < kSlots; i++) {
    StartSlot* slot = &g_slots[i];
    if (InterlockedCompareExchange(&slot->busy, 1, 0) != 0) continue;
    slot->body = body;
    slot->argument = argument;
    DWORD id = 0;
    HANDLE handle = CreateThread(nullptr, 0, thread_trampoline, slot, 0, &id);
    if (!handle) {
      InterlockedExchange(&slot->busy, 0);
      return nullptr;
    }
    return reinterpret_cast<thread_handle>(handle);
  }
  return nullptr;
}

bool thread_has_ended(thread_handle thread, int* exit_value) {
  HANDLE handle = reinterpret_cast<HANDLE>(thread);
  if (!handle || WaitForSingleObject(handle, 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeThread(handle, &code);
  if (exit_value) *exit_value = static_cast<int>(code);
  return true;
}

void end_process(int exit_code) {
  ExitProcess(static_cast<UINT>(exit_code));
}
