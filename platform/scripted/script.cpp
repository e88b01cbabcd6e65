// Script parser: one directive per line, '#' comments, blank lines ignored.
#include "script.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// A half-open range [p, end). Parsing stops at end, not at a NUL, so a line or an action is parsed
// in place without copying.
struct Cursor {
  const char* p;
  const char* end;
};

void skip_space(Cursor* c) {
  while (c->p < c->end && (*c->p == ' ' || *c->p == '\t')) c->p++;
}

// Skips no blanks. The word must end at a boundary, so "clocks" is not taken as "clock". The
// cursor moves only on success.
bool take_word(Cursor* c, const char* word) {
  size_t n = strlen(word);
  if ((size_t)(c->end - c->p) < n || strncmp(c->p, word, n) != 0) return false;
  const char* after = c->p + n;
  if (after < c->end && (isalnum((unsigned char)*after) || *after == '_')) return false;
  c->p = after;
  return true;
}

// For example, "  -15;" gives -15 and leaves the cursor at ';'. A lone sign or no digits restores
// the cursor and returns false.
bool take_int(Cursor* c, int* value) {
  skip_space(c);
  const char* start = c->p;
  if (c->p < c->end && (*c->p == '-' || *c->p == '+')) c->p++;
  const char* digits = c->p;
  while (c->p < c->end && isdigit((unsigned char)*c->p)) c->p++;
  if (c->p == digits) {
    c->p = start;
    return false;
  }
  char buffer[24];
  size_t n = (size_t)(c->p - start);
  if (n >= sizeof buffer) return false;
  memcpy(buffer, start, n);
  buffer[n] = 0;
  *value = atoi(buffer);
  return true;
}

// A double-quoted text with C escapes.
bool take_quoted(Cursor* c, char* out, int capacity) {
  skip_space(c);
  if (c->p >= c->end || *c->p != '"') return false;
  c->p++;
  int n = 0;
  while (c->p < c->end && *c->p != '"') {
    char ch = *c->p++;
    if (ch == '\\' && c->p < c->end) {
      char e = *c->p++;
      ch = e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
    if (n < capacity - 1) out[n++] = ch;
  }
  out[n] = 0;
  if (c->p >= c->end) return false;
  c->p++;  // closing quote
  return true;
}

// Always returns false, so callers can write return fail(...). The message reads "line N: "
// followed by the formatted text.
bool fail(char* error, int capacity, int line, const char* format, ...) {
  char what[160];
  va_list args;
  va_start(args, format);
  vsnprintf(what, sizeof what, format, args);
  va_end(args);
  snprintf(error, (size_t)capacity, "line %d: %s", line, what);
  return false;
}

// Where the comment of a line starts: '#' at the start or after a blank, outside quotes.
const char* comment_start(const char* p, const char* end) {
  bool quoted = false;
  for (const char* q = p; q < end; q++) {
    if (quoted && *q == '\\') {
      q++;
      continue;
    }
    if (*q == '"') quoted = !quoted;
    if (!quoted && *q == '#' && (q == p || q[-1] == ' ' || q[-1] == '\t')) return q;
  }
  return end;
}

// The cursor is a copy, trimmed at both ends. set takes the rest of the action raw, without quotes
// and cut at SCRIPT_TEXT - 1: "set 12 hello world" gives control 12 and text "hello world".
bool parse_action(Cursor a, ScriptAction* act, bool msgbox, int line, char* error,
                  int capacity) {
  skip_space(&a);
  while (a.end > a.p && (a.end[-1] == ' ' || a.end[-1] == '\t' || a.end[-1] == '\r')) a.end--;
  memset(act, 0, sizeof *act);
  if (take_word(&a, "wait")) {
    act->kind = ACT_WAIT;
    if (!take_int(&a, &act->value) || act->value < 0)
      return fail(error, capacity, line, "wait needs milliseconds");
  } else if (msgbox) {
    if (!take_word(&a, "ok")) return fail(error, capacity, line, "a message box rule takes wait and ok");
    act->kind = ACT_OK;
  } else if (take_word(&a, "set")) {
    act->kind = ACT_SET;
    if (!take_int(&a, &act->control)) return fail(error, capacity, line, "set needs a control id");
    if (a.p < a.end && (*a.p == ' ' || *a.p == '\t')) a.p++;  // one blank before the text
    int n = 0;
    while (a.p < a.end && n < SCRIPT_TEXT - 1) act->text[n++] = *a.p++;
    act->text[n] = 0;
    return true;
  } else if (take_word(&a, "select")) {
    act->kind = ACT_SELECT;
    if (!take_int(&a, &act->control) || !take_int(&a, &act->value))
      return fail(error, capacity, line, "select needs a control id and an index");
  } else if (take_word(&a, "press")) {
    act->kind = ACT_PRESS;
    if (!take_int(&a, &act->value)) return fail(error, capacity, line, "press needs a command id");
  } else {
    return fail(error, capacity, line, "unknown action \"%.*s\"", (int)(a.end - a.p), a.p);
  }
  skip_space(&a);
  if (a.p != a.end) return fail(error, capacity, line, "unexpected text after an action");
  return true;
}

// Parses `ID [title "prefix"]: actions` or `msgbox "prefix": actions`. The rule is counted only
// when every action parses; otherwise the partly filled slot is left uncounted.
bool parse_rule(Cursor c, Script* script, int line, char* error, int capacity) {
  if (script->rule_count >= SCRIPT_MAX_RULES) return fail(error, capacity, line, "too many rules");
  ScriptRule* r = &script->rules[script->rule_count];
  memset(r, 0, sizeof *r);
  skip_space(&c);
  if (take_word(&c, "msgbox")) {
    r->msgbox = true;
    if (!take_quoted(&c, r->pattern, sizeof r->pattern))
      return fail(error, capacity, line, "msgbox needs a quoted text");
  } else {
    if (!take_int(&c, &r->dialog)) return fail(error, capacity, line, "on needs a dialog id or msgbox");
    skip_space(&c);
    if (take_word(&c, "title")) {
      r->has_title = true;
      if (!take_quoted(&c, r->pattern, sizeof r->pattern))
        return fail(error, capacity, line, "title needs a quoted text");
    }
  }
  skip_space(&c);
  if (c.p >= c.end || *c.p != ':') return fail(error, capacity, line, "':' expected");
  c.p++;
  // Actions split at ';' (quotes play no part after the colon).
  while (c.p < c.end) {
    // Empty pieces such as ";;" are skipped. A ';' inside a set text ends that text.
    const char* stop = (const char*)memchr(c.p, ';', (size_t)(c.end - c.p));
    if (!stop) stop = c.end;
    Cursor a = {c.p, stop};
    skip_space(&a);
    if (a.p < a.end) {
      if (r->action_count >= SCRIPT_MAX_ACTIONS) return fail(error, capacity, line, "too many actions");
      if (!parse_action(a, &r->actions[r->action_count], r->msgbox, line, error, capacity))
        return false;
      r->action_count++;
    }
    // Steps over the ';'. At the end of the line the cursor stays at end, which ends the loop.
    c.p = stop < c.end ? stop + 1 : stop;
  }
  script->rule_count++;
  return true;
}

}  // namespace

// Zeroing makes every setting 0, which means "not given". A last line without a newline is handled
// because strchr then returns null.
bool script_parse(const char* text, Script* script, char* error, int capacity) {
  memset(script, 0, sizeof *script);
  const char* p = text;
  for (int line = 1; *p; line++) {
    const char* eol = strchr(p, '\n');
    const char* end = eol ? eol : p + strlen(p);
    Cursor c = {p, comment_start(p, end)};
    while (c.end > c.p && (c.end[-1] == ' ' || c.end[-1] == '\t' || c.end[-1] == '\r')) c.end--;
    skip_space(&c);
    int value = 0;
    if (c.p == c.end) {
      // blank or comment
    } else if (take_word(&c, "clock")) {
      if (!take_int(&c, &value) || value < 1) return fail(error, capacity, line, "clock needs a speed >= 1");
      script->clock_speed = (unsigned)value;
    } else if (take_word(&c, "random")) {
      if (!take_int(&c, &value)) return fail(error, capacity, line, "random needs a value");
      script->has_random = true;
      script->random = value;
    } else if (take_word(&c, "timeout")) {
      if (!take_int(&c, &value) || value < 1) return fail(error, capacity, line, "timeout needs seconds >= 1");
      script->timeout_s = value;
    } else if (take_word(&c, "on")) {
      if (!parse_rule(c, script, line, error, capacity)) return false;
      // parse_rule has used up the rest of the line, so the cursor is moved to the end for the
      // trailing-text check.
      c.p = c.end;
    } else {
      return fail(error, capacity, line, "unknown directive");
    }
    skip_space(&c);
    // Rejects extra words after a directive, as in "clock 4 x".
    if (c.p != c.end) return fail(error, capacity, line, "unexpected text");
    p = eol ? eol + 1 : end;
  }
  return true;
}
