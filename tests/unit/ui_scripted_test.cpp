// The scripted front end end to end: the probe program (ui_probe.cpp) run with scripts,
// its transcript read back line by line; and the script parser on its own.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/scripted/script.h"

namespace {

// exit_code stays -1 when the probe did not exit normally, as when it was killed by a signal or
// popen failed.
struct ProbeRun {
  std::vector<std::string> lines;
  int exit_code = -1;
};

// Runs the probe with a script and a scenario; the transcript is its stderr.
ProbeRun run_probe(const std::string& script, const std::string& scenario) {
  // mkstemp needs a writable array: it overwrites the six X's with a unique name and opens the
  // file. The EXPECTs only record a failure, so the run still goes on.
  char path[] = "/tmp/ui_scripted_XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, script.data(), script.size()), (ssize_t)script.size());
  close(fd);
  // Order matters in the redirections: 2>&1 first points stderr at the pipe, then >/dev/null moves
  // only stdout away, so the pipe carries the transcript alone. The single quotes keep a probe
  // path with spaces as one word.
  std::string command = std::string("'") + UI_PROBE + "' " + path + " " + scenario +
                        " 2>&1 >/dev/null";
  ProbeRun run;
  FILE* p = popen(command.c_str(), "r");
  EXPECT_NE(p, nullptr);
  char line[4096];
  // A line longer than the 4095 bytes fgets can hold comes back as two entries.
  while (p && fgets(line, sizeof line, p)) {
    std::string s(line);
    // Only the trailing newline is cut, so entries compare directly with the expected strings.
    if (!s.empty() && s.back() == '\n') s.pop_back();
    run.lines.push_back(s);
  }
  // pclose gives the shell's wait status, and the shell exits with the probe's code. A failed
  // popen leaves -1, which WIFEXITED rejects, so exit_code keeps -1.
  int status = p ? pclose(p) : -1;
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  // The file is removed only after the probe has finished reading the script by its path.
  unlink(path);
  return run;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// Whole-line equality: a line that merely contains the text does not count.
bool has(const ProbeRun& r, const std::string& line) {
  for (const auto& l : r.lines)
    if (l == line) return true;
  return false;
}

TEST(ScriptedFrontEnd, FormTranscriptIsExactlyAsSpecified) {
  ProbeRun r = run_probe(
      "# a whole form filled in by the script\n"
      "timeout 60\n"
      "\n"
      "on 201: set 1000 127.0.0.2; select 1017 1; set 1027 ab12cd; set 1005 a;b  # comment\n"
      "on 201: press 2   # unused: a rule for one id is used once, and only one fires\n",
      "form");
  // "set 1005 a" ends at ';' and "b" is no action: the parser refuses the script.
  EXPECT_EQ(r.exit_code, 2) << joined(r.lines);

  // The '#' inside s#cret survives into the reported password. The serial typed as ab12cd comes
  // back as AB12CD from the upper-case edit, and select 1017 1 picks the second entry, 127.0.0.3.
  r = run_probe(
      "timeout 60\n"
      "on 201: set 1000 127.0.0.2; select 1017 1; set 1027 ab12cd; set 1005 s#cret; press 1\n"
      "on msgbox \"command 1\": wait 10; ok\n",
      "form");
  std::vector<std::string> expected = {
      "open 201 \"Probe Form\"",
      "list 201 1017 \"127.0.0.1\"",
      "list 201 1017 \"127.0.0.3\"",
      "select 201 1017 0",
      "focus 201 1000",
      "msgbox \"probe\" \"command 1 address 127.0.0.2 list 1 127.0.0.3 serial AB12CD password "
      "s#cret\"",
      "end 201 1",
      "close 201 -1",
      "exit 0",
  };
  // The whole vector is compared, so order matters and any extra line fails the test.
  EXPECT_EQ(r.lines, expected) << joined(r.lines);
  EXPECT_EQ(r.exit_code, 0);
}

// Only a rule for dialog 999 exists, so dialog 201 sits until the 2 s timeout. The transcript then
// ends with "timeout" and the probe exits with 3.
TEST(ScriptedFrontEnd, DialogWithoutARuleIsLeftAloneUntilTheTimeout) {
  ProbeRun r = run_probe("timeout 2\non 999: press 1\n", "form");
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back(), "timeout") << joined(r.lines);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_FALSE(has(r, "end 201 1"));
}

// No rule is needed: OK comes from the probe's own worker thread. The close line's last number
// matches the bar position 250 that worker_proc set, as close 203 5 in the timer test matches its
// five ticks.
TEST(ScriptedFrontEnd, WorkerCommandReachesAModelessDialogPumpedByItsOwner) {
  ProbeRun r = run_probe("timeout 60\n", "worker");
  EXPECT_TRUE(has(r, "range 202 1010 0 500")) << joined(r.lines);
  EXPECT_TRUE(has(r, "end 202 1"));
  EXPECT_TRUE(has(r, "msgbox \"probe\" \"worker ended 1 commands 1\""));
  EXPECT_TRUE(has(r, "close 202 250"));
  EXPECT_EQ(r.lines.back(), "exit 0");
}

TEST(ScriptedFrontEnd, TimerTicksAtTheScriptsClockSpeed) {
  // 5 ticks of 100 program ms take 50 real ms at speed 10; the press waits 2 s.
  ProbeRun r = run_probe("timeout 60\nclock 10\non 203: wait 2000; press 2\n", "timer");
  std::vector<std::string> expected = {
      "open 203 \"Probe Timer\"", "range 203 1010 0 1000", "timer 203 7 start",
      "focus 203 2",              "timer 203 7 stop",      "msgbox \"probe\" \"ticks 5\"",
      "end 203 0",                "close 203 5",           "exit 0",
  };
  // tick stops the timer at the fifth tick, so the count stays 5 however long the press waits.
  EXPECT_EQ(r.lines, expected) << joined(r.lines);
}

// Both rules name 204. While the title is still Probe Title only the second matches and presses 3,
// which retitles the dialog; the title rule then presses 2.
TEST(ScriptedFrontEnd, TitleRuleFiresWhenTheTitleBeginsWithItsText) {
  ProbeRun r = run_probe(
      "timeout 60\n"
      "on 204 title \"Updating\": press 2\n"
      "on 204: press 3\n",
      "title");
  // In the text line, \r, \n, quotes and backslashes come out escaped, so the two-line text fits
  // on one transcript line.
  std::vector<std::string> expected = {
      "open 204 \"Probe Title\"",
      "focus 204 1",  // the read-only text is no tab stop here
      "text 204 1007 \"Line one\\r\\nLine \\\"two\\\" \\\\ end\"",
      "title 204 \"Updating QOX@127.0.0.2\"",
      "end 204 0",
      "close 204 -1",
      "exit 0",
  };
  EXPECT_EQ(r.lines, expected) << joined(r.lines);
}

// end_process leaves without opening a dialog, so the exit line is the whole transcript and its
// code is the process's.
TEST(ScriptedFrontEnd, EndProcessWritesTheExitLineWithItsCode) {
  ProbeRun r = run_probe("timeout 60\n", "end");
  EXPECT_EQ(r.lines, std::vector<std::string>{"exit 4"});
  EXPECT_EQ(r.exit_code, 4);
}

TEST(ScriptParser, AcceptsTheDocumentedForms) {
  Script s;
  char error[200] = "";
  // Quoted patterns keep ';' and ':' as text and unescape \", and the \r\n line ending is
  // accepted.
  const char* text =
      "clock 50                 # faster\n"
      "random 4660\n"
      "timeout 120\n"
      "on 139: press 1\n"
      "on 101: set 1000 127.0.0.2; select 1017 0; press 1\n"
      "on 110 title \"Upd;a:ting\": press 2\n"
      "on 114: wait 300; press 2\n"
      "on msgbox \"Invalid \\\"IP\\\" Address\": ok\r\n"
      "on 104: set 1005   two  spaces ; press 1\n";
  ASSERT_TRUE(script_parse(text, &s, error, sizeof error)) << error;
  EXPECT_EQ(s.clock_speed, 50u);
  EXPECT_TRUE(s.has_random);
  EXPECT_EQ(s.random, 4660);
  EXPECT_EQ(s.timeout_s, 120);
  // Six on lines give six rules; clock, random and timeout are settings, not rules.
  ASSERT_EQ(s.rule_count, 6);
  EXPECT_EQ(s.rules[1].dialog, 101);
  ASSERT_EQ(s.rules[1].action_count, 3);
  EXPECT_EQ(s.rules[1].actions[0].kind, ACT_SET);
  EXPECT_EQ(s.rules[1].actions[0].control, 1000);
  EXPECT_STREQ(s.rules[1].actions[0].text, "127.0.0.2");
  EXPECT_EQ(s.rules[1].actions[1].kind, ACT_SELECT);
  EXPECT_EQ(s.rules[1].actions[1].value, 0);
  // press stores its button id in value, here 1.
  EXPECT_EQ(s.rules[1].actions[2].value, 1);
  EXPECT_TRUE(s.rules[2].has_title);
  EXPECT_STREQ(s.rules[2].pattern, "Upd;a:ting");
  EXPECT_EQ(s.rules[3].actions[0].kind, ACT_WAIT);
  EXPECT_EQ(s.rules[3].actions[0].value, 300);
  EXPECT_TRUE(s.rules[4].msgbox);
  EXPECT_STREQ(s.rules[4].pattern, "Invalid \"IP\" Address");
  // After set 1005 one space separates the text from the id; the further two are kept and the
  // space before ';' is dropped.
  EXPECT_STREQ(s.rules[5].actions[0].text, "  two  spaces");
}

TEST(ScriptParser, RefusesMalformedLinesWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"clock 0\n", "line 1:"},
      {"\n\non 101 press 1\n", "line 3:"},
      {"on 101: jump 1\n", "line 1:"},
      {"on 101: press\n", "line 1:"},
      {"on 101: select 1017\n", "line 1:"},
      {"on msgbox \"x\": press 1\n", "line 1:"},
      {"on msgbox x: ok\n", "line 1:"},
      {"on 110 title \"open: press 2\n", "line 1:"},
      {"timeout\n", "line 1:"},
      {"hello\n", "line 1:"},
      {"on 101: press 1 2\n", "line 1:"},
  };
  for (const Case& c : cases) {
    Script s;
    char error[200] = "";
    EXPECT_FALSE(script_parse(c.text, &s, error, sizeof error)) << c.text;
    EXPECT_EQ(std::string(error).rfind(c.error, 0), 0u) << c.text << " -> " << error;
  }
}

}  // namespace
