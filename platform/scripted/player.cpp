// The scripted front end: writes the transcript from the engine's hooks and plays the
// script's rules. A rule fires when its window opens (or its title first matches); its
// actions go to one script thread, which waits where the script says and queues the rest
// as user input, so the program's own thread is never held up by the script.
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "../clock.h"
#include "../posix/frontend.h"
#include "player.h"
#include "script.h"
#include "transcript.h"

namespace {

// DEFAULT_TIMEOUT_S applies when the script sets no timeout. QUOTED sizes the buffers filled by
// transcript_quote.
enum { MAX_JOBS = 64, MAX_KNOWN = 256, DEFAULT_TIMEOUT_S = 240, QUOTED = 2 * ENGINE_TEXT_MAX + 8 };

// A fired rule waiting for script_thread; rule is an index into g_script.rules.
struct Job {
  ui_window window;
  int rule;
};

struct Known {
  ui_window window;
  int template_id;
};

Script g_script;
// Guards the job ring, the known-window ring and the rules' used flags.
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_jobs_ready = PTHREAD_COND_INITIALIZER;
// A ring of jobs: the next one is at g_job_head, and count entries follow it modulo MAX_JOBS.
Job g_jobs[MAX_JOBS];
int g_job_head, g_job_count;
// Handles are never reused, so a ring of the latest windows tells a closing window's id.
Known g_known[MAX_KNOWN];
// After MAX_KNOWN windows the oldest entries are overwritten, and template_of then answers 0 for
// them.
int g_known_next;
int g_argc;
char** g_argv;

// nanosleep writes the unslept time back into t, so a sleep cut short by a signal resumes with
// only what is left. This is real time, not program-clock time.
void sleep_real_ms(unsigned ms) {
  timespec t = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

// Scans the whole ring; the last matching entry wins, and 0 means the window is unknown.
int template_of(ui_window window) {
  int id = 0;
  pthread_mutex_lock(&g_lock);
  for (int i = 0; i < MAX_KNOWN; i++)
    if (g_known[i].window == window) id = g_known[i].template_id;
  pthread_mutex_unlock(&g_lock);
  return id;
}

// Lock held. Queues the actions of the first unused rule that fits.
void fire(ui_window window, int dialog, const char* title) {
  for (int i = 0; i < g_script.rule_count; i++) {
    ScriptRule* r = &g_script.rules[i];
    if (r->used || r->msgbox || r->dialog != dialog) continue;
    if (title ? !r->has_title || strncmp(title, r->pattern, strlen(r->pattern)) != 0
              : r->has_title)
      continue;
    r->used = true;
    // When the ring is full, the rule is still marked used, so it is lost rather than retried.
    if (g_job_count < MAX_JOBS) {
      g_jobs[(g_job_head + g_job_count) % MAX_JOBS] = {window, i};
      g_job_count++;
      pthread_cond_signal(&g_jobs_ready);
    } else {
      transcript_line("script: too many waiting rules, dropped one for %d", dialog);
    }
    return;
  }
}

void on_opened(ui_window window, const DialogTemplate* tmpl) {
  char title[QUOTED];
  transcript_quote(tmpl->caption, title, sizeof title);
  transcript_line("open %d %s", tmpl->id, title);
  pthread_mutex_lock(&g_lock);
  g_known[g_known_next] = {window, tmpl->id};
  g_known_next = (g_known_next + 1) % MAX_KNOWN;
  // Called once without a title and once with the caption, so opening can fire both a plain rule
  // and a title rule for the same dialog.
  fire(window, tmpl->id, nullptr);
  fire(window, tmpl->id, tmpl->caption ? tmpl->caption : "");
  pthread_mutex_unlock(&g_lock);
}

// A title change can fire a title rule that did not match when the window opened.
void on_changed(ui_window window, const UiChange* c) {
  // What the user did is already in the script; the transcript records the program.
  if (c->from_input) return;
  // template_of takes g_lock itself, so it is called before the title case takes the lock again
  // for fire.
  int id = template_of(window);
  char quoted[QUOTED];
  switch (c->kind) {
    case UI_CHANGE_TITLE:
      transcript_quote(c->text, quoted, sizeof quoted);
      transcript_line("title %d %s", id, quoted);
      pthread_mutex_lock(&g_lock);
      fire(window, id, c->text ? c->text : "");
      pthread_mutex_unlock(&g_lock);
      break;
    case UI_CHANGE_TEXT:
      transcript_quote(c->text, quoted, sizeof quoted);
      transcript_line("text %d %d %s", id, c->control, quoted);
      break;
    case UI_CHANGE_LIST_ADD:
      transcript_quote(c->text, quoted, sizeof quoted);
      transcript_line("list %d %d %s", id, c->control, quoted);
      break;
    case UI_CHANGE_SELECT:
      transcript_line("select %d %d %d", id, c->control, c->a);
      break;
    case UI_CHANGE_FOCUS:
      transcript_line("focus %d %d", id, c->control);
      break;
    case UI_CHANGE_RANGE:
      transcript_line("range %d %d %d %d", id, c->control, c->a, c->b);
      break;
    case UI_CHANGE_TIMER_START:
      transcript_line("timer %d %d start", id, c->a);
      break;
    case UI_CHANGE_TIMER_STOP:
      transcript_line("timer %d %d stop", id, c->a);
      break;
    case UI_CHANGE_END:
      transcript_line("end %d %d", id, c->a);
      break;
    case UI_CHANGE_POSITION:
    case UI_CHANGE_MOVE:
      break;
  }
}

// Runs for every removed window and for every ended modeless one. Only the removal (closing set)
// writes a line; progress is -1 without a progress bar.
void on_closed(ui_window window) {
  EngineWindowInfo info;
  // A modeless dialog that was only ended (hidden) is not gone yet.
  if (!engine_window_info(window, &info) || !info.closing) return;
  transcript_line("close %d %d", info.template_id, info.progress);
}

// Runs on the thread showing the box and blocks it for the total of the wait actions of the first
// unused msgbox rule whose pattern prefixes the text. ok actions add nothing, and the sleep
// happens after unlocking, so other hooks are not held up.
void on_message_box(ui_window owner, const char* text, const char* caption) {
  (void)owner;
  char q_caption[QUOTED], q_text[QUOTED];
  transcript_quote(caption, q_caption, sizeof q_caption);
  transcript_quote(text, q_text, sizeof q_text);
  transcript_line("msgbox %s %s", q_caption, q_text);
  unsigned wait = 0;
  pthread_mutex_lock(&g_lock);
  for (int i = 0; i < g_script.rule_count; i++) {
    ScriptRule* r = &g_script.rules[i];
    if (r->used || !r->msgbox || strncmp(text, r->pattern, strlen(r->pattern)) != 0) continue;
    r->used = true;
    for (int k = 0; k < r->action_count; k++)
      if (r->actions[k].kind == ACT_WAIT) wait += (unsigned)r->actions[k].value;
    break;
  }
  pthread_mutex_unlock(&g_lock);
  if (wait) sleep_real_ms(wait);
}

void on_ending(int exit_code) { transcript_final("exit %d", exit_code); }

// A positional initialiser; the second hook is left null.
const FrontEnd g_front_end = {on_opened, nullptr, on_closed, on_message_box, on_ending, on_changed};

// Runs jobs one at a time in firing order, so a wait delays only later actions. Input calls whose
// window has gone, or whose queue is full, just return false, and that result is ignored.
void* script_thread(void*) {
  for (;;) {
    pthread_mutex_lock(&g_lock);
    while (g_job_count == 0) pthread_cond_wait(&g_jobs_ready, &g_lock);
    Job job = g_jobs[g_job_head];
    g_job_head = (g_job_head + 1) % MAX_JOBS;
    g_job_count--;
    pthread_mutex_unlock(&g_lock);
    const ScriptRule* r = &g_script.rules[job.rule];  // actions never change after parsing
    for (int k = 0; k < r->action_count; k++) {
      const ScriptAction* a = &r->actions[k];
      switch (a->kind) {
        case ACT_WAIT: sleep_real_ms((unsigned)a->value); break;
        case ACT_SET: engine_input_set_text(job.window, a->control, a->text); break;
        case ACT_SELECT: engine_input_select(job.window, a->control, a->value); break;
        case ACT_PRESS: engine_input_command(job.window, a->value); break;
        case ACT_OK: break;
      }
    }
  }
  return nullptr;
}

// After the timeout in real seconds, writes the final "timeout" line and leaves with _exit(3),
// which skips atexit handlers.
void* watchdog_thread(void* arg) {
  long seconds = (long)(intptr_t)arg;
  timespec t = {(time_t)seconds, 0};
  while (nanosleep(&t, &t) != 0) {
  }
  transcript_final("timeout");
  _exit(3);
}

// The thread is detached and never joined; returns false only when pthread_create fails.
bool start_thread(void* (*body)(void*), void* arg) {
  pthread_t id;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  bool ok = pthread_create(&id, &attr, body, arg) == 0;
  pthread_attr_destroy(&attr);
  return ok;
}

}  // namespace

// Reads at most 256 KiB - 1 bytes, so a longer script is cut short. The clock speed and random
// value are set before the front end is installed and the threads start, so program_main, which
// runs after this returns, sees them.
bool scripted_start(const char* script_path, int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
  FILE* f = fopen(script_path, "rb");
  if (!f) {
    fprintf(stderr, "script: cannot open %s\n", script_path);
    return false;
  }
  static char text[256 * 1024];
  size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  text[n] = 0;
  char error[256];
  if (!script_parse(text, &g_script, error, sizeof error)) {
    fprintf(stderr, "script: %s: %s\n", script_path, error);
    return false;
  }
  // 0 means the script gave no clock line, since the parser rejects speeds below 1.
  if (g_script.clock_speed) clock_set_speed(g_script.clock_speed);
  if (g_script.has_random) random_fix(g_script.random);
  frontend_install(&g_front_end);
  int timeout = g_script.timeout_s ? g_script.timeout_s : DEFAULT_TIMEOUT_S;
  if (!start_thread(script_thread, nullptr) ||
      !start_thread(watchdog_thread, (void*)(intptr_t)timeout)) {
    fprintf(stderr, "script: cannot start its threads\n");
    return false;
  }
  return true;
}

int scripted_arg_count(void) { return g_argc; }

// Any index outside 0..argc-1 gives null.
const char* scripted_arg(int index) {
  return index >= 0 && index < g_argc ? g_argv[index] : nullptr;
}
