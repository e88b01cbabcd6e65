// The scripted front end's script: parsed once at start into fixed tables, then only read
// (rules are marked used under the player's lock).
#pragma once

enum { SCRIPT_MAX_RULES = 128, SCRIPT_MAX_ACTIONS = 16, SCRIPT_TEXT = 256 };

enum ScriptActionKind { ACT_SET, ACT_SELECT, ACT_PRESS, ACT_WAIT, ACT_OK };

struct ScriptAction {
  ScriptActionKind kind;
  int control;  // set, select
  int value;    // select: index; press: command id; wait: ms
  char text[SCRIPT_TEXT];
};

struct ScriptRule {
  bool msgbox;
  int dialog;
  bool has_title;
  char pattern[SCRIPT_TEXT];  // title or message text prefix
  ScriptAction actions[SCRIPT_MAX_ACTIONS];
  int action_count;
  bool used;
};

struct Script {
  unsigned clock_speed;  // 0: not given
  bool has_random;
  int random;
  int timeout_s;  // 0: not given
  ScriptRule rules[SCRIPT_MAX_RULES];
  int rule_count;
};

// Parses a whole script; on failure writes "line N: what" into error and returns false.
bool script_parse(const char* text, Script* script, char* error, int capacity);
