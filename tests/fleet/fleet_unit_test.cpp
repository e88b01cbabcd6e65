// fwfleet's pure parts: the command line, the --from lines, the model fit, the version
// order and the JSON it writes (every line must parse back as one JSON object with the
// device's texts intact, whatever bytes the device put into its page).
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "fwfleet/fleet_judge.h"
#include "fwfleet/fleet_options.h"
#include "fwfleet/fleet_report.h"

namespace {

// Bundles the parser's verdict, the options it filled and its error text, so each test can check
// all three after one call.
struct Parsed {
  FleetParseResult result;
  FleetOptions options;
  std::string error;
};

// Puts "fwfleet" in front as argv[0], so callers list only what follows the program name; the
// error text is copied out of the local buffer before that buffer goes away.
Parsed parse(std::vector<const char*> args) {
  args.insert(args.begin(), "fwfleet");
  Parsed p;
  char error[256];
  p.result = parse_fleet_options((int)args.size(), args.data(), &p.options, error, sizeof error);
  p.error = error;
  return p;
}

// One bad command line and a piece of text its error message must contain.
struct UsageCase {
  std::vector<const char*> args;
  const char* error_part;
};

TEST(FleetOptions, UsageErrorsNameTheProblem) {
  const UsageCase cases[] = {
      {{}, "no command"},
      {{"reboot", "127.0.0.2"}, "unknown command 'reboot'"},
      {{"status"}, "no device address"},
      {{"recover"}, "no serial number"},
      {{"status", "127.0.0.256"}, "Invalid IP Address: '127.0.0.256'"},
      {{"status", "127.0.0"}, "Invalid IP Address"},
      {{"status", "0.0.0.0"}, "Invalid IP Address"},
      {{"status", "127.0.0.2x"}, "Invalid IP Address"},
      {{"status", "1.2.3.0004"}, "Invalid IP Address"},
      {{"upgrade", "127.0.0.2", "--password", "x"}, "never taken from the command line"},
      {{"upgrade", "127.0.0.2", "--jobs", "0"}, "--jobs needs a number from 1 to 64"},
      {{"upgrade", "127.0.0.2", "--jobs", "65"}, "--jobs needs"},
      {{"upgrade", "127.0.0.2", "--jobs", "8x"}, "--jobs needs"},
      {{"upgrade", "127.0.0.2", "--jobs"}, "--jobs needs"},
      {{"upgrade", "127.0.0.2", "--json"}, "--json is an option of status"},
      {{"status", "127.0.0.2", "--yes"}, "--yes is an option of upgrade"},
      {{"status", "127.0.0.2", "--report", "r"}, "--report is an option of upgrade and recover"},
      {{"status", "127.0.0.2", "--user"}, "--user needs a value"},
      {{"status", "127.0.0.2", "--from", ""}, "--from needs a value"},
      {{"status", "127.0.0.2", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"status", "127.0.0.2", "--local-address", "pc"}, "--local-address: 'pc'"},
      {{"recover", "QX00001234567890123456"}, "is no serial number"},
      {{"--version", "x"}, "takes no arguments"},
  };
  // Each case must end in FLEET_USAGE, and its message must contain the expected piece; the joined
  // arguments label any failure.
  for (const UsageCase& c : cases) {
    Parsed p = parse(c.args);
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    EXPECT_EQ(p.result, FLEET_USAGE) << line;
    // Matching a substring lets the rest of the message change without breaking the test.
    EXPECT_NE(p.error.find(c.error_part), std::string::npos) << line << "-> " << p.error;
  }
}

TEST(FleetOptions, DefaultsAndValues) {
  Parsed p = parse({"upgrade", "127.0.0.2", "--yes", "-j", "20", "--user", "root",
                    "--password-file", "pw", "--image", "fw.bin", "--report", "r.json",
                    "--from", "list", "--local-address", "127.0.0.1", "127.0.0.9"});
  ASSERT_EQ(p.result, FLEET_PARSED) << p.error;
  const FleetOptions& o = p.options;
  EXPECT_EQ(o.command, FLEET_UPGRADE);
  EXPECT_TRUE(o.yes);
  EXPECT_EQ(o.jobs, 20);
  EXPECT_STREQ(o.user, "root");
  EXPECT_STREQ(o.password_file, "pw");
  EXPECT_STREQ(o.image_file, "fw.bin");
  EXPECT_STREQ(o.report_file, "r.json");
  EXPECT_STREQ(o.from_file, "list");
  EXPECT_STREQ(o.local_address, "127.0.0.1");
  ASSERT_EQ(o.target_count, 2);
  EXPECT_STREQ(o.targets[0], "127.0.0.2");
  EXPECT_STREQ(o.targets[1], "127.0.0.9");

  // With no options given: user "admin", the default job count, no JSON and no password file.
  Parsed d = parse({"status", "127.0.0.2"});
  ASSERT_EQ(d.result, FLEET_PARSED);
  EXPECT_STREQ(d.options.user, "admin");
  EXPECT_EQ(d.options.jobs, FLEET_DEFAULT_JOBS);
  EXPECT_FALSE(d.options.json);
  EXPECT_EQ(d.options.password_file, nullptr);

  // A file list alone is enough; "--" ends the options.
  EXPECT_EQ(parse({"status", "--from", "list"}).result, FLEET_PARSED);
  // After "--", "-SERIAL" counts as a target, not as an option.
  EXPECT_EQ(parse({"recover", "--", "-SERIAL"}).options.target_count, 1);
  // "--help" after a command turns the command into FLEET_HELP.
  EXPECT_EQ(parse({"upgrade", "--help"}).options.command, FLEET_HELP);
  EXPECT_EQ(parse({"--version"}).options.command, FLEET_VERSION);
}

// A serial is upper-cased. Nineteen characters pass; twenty, or an empty text, are refused.
TEST(FleetOptions, SerialsAreUpperCasedAndBounded) {
  char out[FLEET_SERIAL_MAX + 1];
  ASSERT_TRUE(normalise_serial("qx0012ab", out));
  EXPECT_STREQ(out, "QX0012AB");
  EXPECT_TRUE(normalise_serial("1234567890123456789", out));   // 19
  EXPECT_FALSE(normalise_serial("12345678901234567890", out));  // 20
  EXPECT_FALSE(normalise_serial("", out));
}

TEST(FleetOptions, TargetLines) {
  // Static keeps this FLEET_MAX_DEVICES by FLEET_TARGET_SIZE array out of the test's stack frame.
  static char targets[FLEET_MAX_DEVICES][FLEET_TARGET_SIZE];
  int count = 0;
  char error[128];
  // Comment lines, blank lines, trailing comments, surrounding spaces and tabs, CRLF and a last
  // line with no newline: three targets come out.
  ASSERT_TRUE(add_target_lines("# the office\n127.0.0.2\n\n  127.0.0.3  # lobby\r\n\t127.0.0.4",
                               targets, &count, error, sizeof error));
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(targets[0], "127.0.0.2");
  EXPECT_STREQ(targets[1], "127.0.0.3");
  EXPECT_STREQ(targets[2], "127.0.0.4");

  std::string long_line = "x" + std::string(FLEET_TARGET_SIZE, 'y');
  count = 0;
  EXPECT_FALSE(add_target_lines(("127.0.0.2\n" + long_line + "\n").c_str(), targets, &count,
                                error, sizeof error));
  EXPECT_NE(std::string(error).find("line 2"), std::string::npos) << error;

  std::string many;
  // With i running to FLEET_MAX_DEVICES inclusive, this gives one line too many. The call fails
  // but keeps the first FLEET_MAX_DEVICES targets.
  for (int i = 0; i <= FLEET_MAX_DEVICES; i++) many += "127.0.0.2\n";
  count = 0;
  EXPECT_FALSE(add_target_lines(many.c_str(), targets, &count, error, sizeof error));
  EXPECT_EQ(count, FLEET_MAX_DEVICES);
}

// Matching ignores case and surrounding whitespace. A model holding "/" accepts each alternative,
// with or without the "QOX-" prefix: "QOX-771/772" accepts "QOX-772". The whole model text also
// fits, but a bare "4200" does not.
TEST(FleetJudge, ProductFitsModel) {
  struct Case { const char* product; const char* model; bool fits; };
  const Case cases[] = {
      {"QOX-5102", "QOX-5102", true},
      {" qox-5102 \r\n", "QOX-5102", true},
      {"QOX-5100", "QOX-5102", false},
      {"", "QOX-5102", false},
      {"QOX-4100", "QOX-4100/4200", true},
      {"QOX-4200", "QOX-4100/4200", true},
      {"QOX-4100/4200", "QOX-4100/4200", true},
      {"4200", "QOX-4100/4200", false},
      {"QOX-4300", "QOX-4100/4200", false},
      {"QOX-772", "QOX-771/772", true},
      {"QOX-775", "QOX-774/QOX-775", true},
      {"QOX-740", "QOX-5102", false},
      {"Brenmar HTA2", "Brenmar HTA2", true},
      {"ODM-Product", "ODM-Product", true},
      {"QOX-5102", "ODM-Product", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(product_fits_model(c.product, c.model), c.fits) << c.product << " / " << c.model;
}

// The result is 1 when the image is newer, 0 when equal, -1 when older, and -2 when either side
// cannot be read. Parts are compared as numbers, the suffix in parentheses counts, and an extra
// part makes a version newer.
TEST(FleetJudge, VersionOrder) {
  struct Case { const char* image; const char* device; int order; };
  const Case cases[] = {
      {"5.2.13(GW002)", "5.2.5(GW001)", 1},    // 13 > 5 as numbers, not as text
      {"5.2.13(GW002)", "5.2.13(GW002)", 0},
      {"5.2.13(GW002)", "5.3.0(GW001)", -1},
      {"5.2.13(GW002)", "5.2.13(GW003)", -1},
      {"5.2.13", "5.2.13.1", -1},
      {"5.2.13(GW002)", "", -2},
      {"", "5.2.5", -2},
      {"beta", "alpha", -2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compare_versions(c.image, c.device), c.order) << c.image << " vs " << c.device;
}

// A small reader for the flat objects fwfleet writes: "key":"string" / number / true /
// false / null. Returns false when the text is not exactly one such object.
bool read_flat_json(const std::string& text, std::vector<std::pair<std::string, std::string>>* out) {
  size_t i = 0;
  auto string_at = [&](std::string* s) {
    if (text[i] != '"') return false;
    for (i++; i < text.size() && text[i] != '"'; i++) {
      if ((unsigned char)text[i] < 0x20) return false;
      if (text[i] != '\\') { *s += text[i]; continue; }
      if (++i >= text.size()) return false;
      char e = text[i];
      if (e == '"' || e == '\\') *s += e;
      else if (e == 'u') {
        // Needs the four hex digits and at least one byte after them for the closing quote.
        if (i + 4 >= text.size()) return false;
        *s += (char)std::stoi(text.substr(i + 1, 4), nullptr, 16);
        i += 4;
      } else return false;
    }
    if (i >= text.size()) return false;
    i++;
    return true;
  };
  // The text must open with '{'.
  if (text.empty() || text[i++] != '{') return false;
  while (i < text.size() && text[i] != '}') {
    // A comma is required between pairs but not before the first one.
    if (!out->empty() && text[i++] != ',') return false;
    std::string key, value;
    if (!string_at(&key) || text[i++] != ':') return false;
    // A value is either a string or a bare token ending at ',' or '}'. Tokens must be true, false,
    // null or digits only, so negative or fractional numbers are refused.
    if (text[i] == '"') {
      if (!string_at(&value)) return false;
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '}') value += text[i++];
      if (value != "true" && value != "false" && value != "null" &&
          value.find_first_not_of("0123456789") != std::string::npos)
        return false;
    }
    out->push_back({key, value});
  }
  // Succeeds only when i rests on the closing '}' and nothing follows it, not even a newline.
  return i + 1 == text.size();
}

// An absent key gives "<missing>", so it never compares equal to an empty value.
std::string get(const std::vector<std::pair<std::string, std::string>>& fields, const char* key) {
  for (const auto& f : fields)
    if (f.first == key) return f.second;
  return "<missing>";
}

// Clears digest, message, before and after, then sets the product "QOX-5102" and the given
// software version before each case.
void fill(FleetDevice* d, const char* target, FleetOutcome outcome, const char* software) {
  memset(&d->digest, 0, sizeof d->digest);
  snprintf(d->target, sizeof d->target, "%s", target);
  d->outcome = outcome;
  d->message[0] = '\0';
  memset(&d->before, 0, sizeof d->before);
  memset(&d->after, 0, sizeof d->after);
  snprintf(d->before.product_name, sizeof d->before.product_name, "QOX-5102");
  snprintf(d->before.software_version, sizeof d->before.software_version, "%s", software);
}

TEST(FleetReport, StatusJson) {
  static FleetDevice d;
  struct Case { const char* software; FleetOutcome outcome; const char* answered; const char* newer; };
  // Against the image "5.2.13(GW002)", an older device gives image_newer true. An equal or newer
  // one gives false, an unreadable version gives null, and an unanswered device gives answered
  // false and null.
  const Case cases[] = {
      {"5.2.5(GW001)", OUTCOME_SUCCESS, "true", "true"},
      {"5.2.13(GW002)", OUTCOME_SUCCESS, "true", "false"},
      {"9.0.0", OUTCOME_SUCCESS, "true", "false"},
      {"unknown", OUTCOME_SUCCESS, "true", "null"},
      {"", OUTCOME_FAILED, "false", "null"},
  };
  for (const Case& c : cases) {
    fill(&d, "127.0.0.2", c.outcome, c.software);
    // The failed case needs a message, so the message key is checked with a non-empty value.
    if (c.outcome == OUTCOME_FAILED) snprintf(d.message, sizeof d.message, "Upgrade Failed: No Response From QOX");
    char line[FLEET_LINE_MAX];
    format_status_json(&d, "5.2.13(GW002)", line, sizeof line);
    std::vector<std::pair<std::string, std::string>> fields;
    ASSERT_TRUE(read_flat_json(line, &fields)) << line;
    EXPECT_EQ(get(fields, "address"), "127.0.0.2");
    EXPECT_EQ(get(fields, "answered"), c.answered) << line;
    EXPECT_EQ(get(fields, "image_newer"), c.newer) << line;
    EXPECT_EQ(get(fields, "message"), d.message);
    // The software key is written only for a device that answered.
    EXPECT_EQ(get(fields, "software"), c.outcome == OUTCOME_SUCCESS ? c.software : "<missing>");
  }
}

TEST(FleetReport, ReportJsonKeepsEveryByteOfTheDevicesTexts) {
  static FleetDevice d;
  fill(&d, "127.0.0.2", OUTCOME_FAILED, "5.2.5(GW001)");
  // Quotes, backslashes, control characters and high bytes straight from a status page.
  const char nasty[] = "Q\"O\\X\t\x01\x7f\xe9-5102";
  snprintf(d.before.product_name, sizeof d.before.product_name, "%s", nasty);
  snprintf(d.message, sizeof d.message, "Upgrade Failed: Version not matching");
  d.address = 0x7F000002;
  d.bytes.store(512);
  d.image_size = 1000458;
  d.transfer_ms = 7;
  d.total_ms = 35000;
  char line[FLEET_LINE_MAX];
  format_report_json(&d, line, sizeof line);
  std::vector<std::pair<std::string, std::string>> fields;
  ASSERT_TRUE(read_flat_json(line, &fields)) << line;
  EXPECT_EQ(get(fields, "product"), nasty);
  EXPECT_EQ(get(fields, "device"), "127.0.0.2");
  EXPECT_EQ(get(fields, "address"), "127.0.0.2");
  EXPECT_EQ(get(fields, "outcome"), "failed");
  EXPECT_EQ(get(fields, "message"), "Upgrade Failed: Version not matching");
  EXPECT_EQ(get(fields, "version_before"), "5.2.5(GW001)");
  // "after" was zeroed by fill, so the value is written but empty.
  EXPECT_EQ(get(fields, "version_after"), "");  // only a success has one
  EXPECT_EQ(get(fields, "bytes"), "512");
  EXPECT_EQ(get(fields, "image_size"), "1000458");
  EXPECT_EQ(get(fields, "total_ms"), "35000");

  // Every field at full width still gives one whole object in the line's buffer.
  for (char* text : {d.before.product_name, d.before.serial_number, d.before.software_version}) {
    memset(text, '"', 127);
    text[127] = '\0';
  }
  memset(d.message, '\\', sizeof d.message - 1);
  d.message[sizeof d.message - 1] = '\0';
  int n = format_report_json(&d, line, sizeof line);
  // A return below the buffer size shows the whole line fitted.
  EXPECT_LT(n, (int)sizeof line);
  fields.clear();
  EXPECT_TRUE(read_flat_json(line, &fields)) << line;
}

TEST(FleetReport, EscapeNeverSplitsAnEscape) {
  char out[8];
  EXPECT_EQ(json_escape("ab\x01", out, sizeof out), 2);  // "\u0001" does not fit after "ab"
  EXPECT_STREQ(out, "ab");
  // Each quote becomes two bytes: three fit in 6, a fourth would need 8, so the escape is never
  // split.
  EXPECT_EQ(json_escape("\"\"\"\"", out, sizeof out), 6);
  EXPECT_STREQ(out, "\\\"\\\"\\\"");
}

}  // namespace
