// Model identification in both programs from one table of headers, and the file names
// the image is offered under.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "core/digest_auth.h"
#include "wizard/app_state.h"
#include "wizard/init_program.h"
#include "core/firmware_image.h"
#include "fwpush/program.h"
#include "fwrescue/program.h"
#include "platform/clock.h"

namespace {

struct ModelCase {
  const char* header;  // the first bytes of the image; the rest of the header is zero
  const char* push_name;
  int push_phone;
  const char* rescue_name;
  int rescue_phone;
};

const ModelCase kCases[] = {
    {"QoX5102 FiRmWaRe", "QOX-5102", 0, "QOX-5102", 0},  // the delivered image
    {"qox4202", "ODM-Product", 0, "QOX-4202", 0},        // fwpush has only the exact row
    {"QoX4202", "QOX-4202", 0, "QOX-4202", 0},
    {"VELMOR5", "QOX-740", 1, "QOX-740", 1},  // only the six-byte row matches
    {"svelmom", "ODM-Product", 0, "QOX-774/QOX-775", 1},
    {"SvElMoM", "QOX-774/775", 1, "QOX-774/QOX-775", 1},
    {"VELMOR9", "QOX-771/772", 1, "QOX-771/QOX-772", 1},
    {"QOX2000T", "QOX-2000", 0, "QOX2000", 0},
    {"BmHtA2V3", "Brenmar HTA2T", 0, "HTA2T", 0},
    {"BRENMAR", "Brenmar HTA2", 0, "HTA2", 0},
    {"QOX3000", "ODM-Product", 0, "QOX3000", 0},  // exact case in fwpush
    {"qox7x7g", "ODM-Product", 0, "ODM-Product", 0},
    {"velmo", "ODM-Product", 0, "ODM-Product", 0},  // header ends (NUL) before six bytes
};

struct Result {
  std::string name;
  int phone;
};

Result identify(const ProgramVariant* variant, const char* header) {
  g_variant = variant;
  memset(g_app.image.header, 0, sizeof g_app.image.header);
  memcpy(g_app.image.header, header, strlen(header));
  memset(g_app.model_name, 'x', sizeof g_app.model_name);  // a stale longer name
  g_app.phone_model = 0;
  identify_model();
  EXPECT_NE(memchr(g_app.model_name, 0, sizeof g_app.model_name), nullptr);
  return Result{g_app.model_name, g_app.phone_model};
}

TEST(IdentifyModel, BothProgramsFromOneTable) {
  for (const ModelCase& c : kCases) {
    SCOPED_TRACE(c.header);
    Result push = identify(&fwpush_variant, c.header);
    EXPECT_EQ(push.name, c.push_name);
    EXPECT_EQ(push.phone, c.push_phone);
    Result rescue = identify(&fwrescue_variant, c.header);
    EXPECT_EQ(rescue.name, c.rescue_name);
    EXPECT_EQ(rescue.phone, c.rescue_phone);
  }
}

TEST(IdentifyModel, TablesAreWellFormed) {
  // Every tag is exactly as long as the bytes it compares (a typo in either shows here),
  // every name fits model_name, and the two-image build shares the one-image table.
  for (const ProgramVariant* v : {&fwpush_variant, &fwrescue_variant}) {
    SCOPED_TRACE(v->program);
    EXPECT_EQ(v->model_count, 19);
    for (int i = 0; i < v->model_count; i++) {
      EXPECT_EQ((int)strlen(v->models[i].tag), v->models[i].bytes) << v->models[i].tag;
      EXPECT_LT(strlen(v->models[i].name), sizeof g_app.model_name) << v->models[i].name;
    }
  }
  EXPECT_EQ(fwpush_two_image_variant.models, fwpush_variant.models);
}

TEST(IdentifyModel, FirstMatchingRowWins) {
  // "VELMOR6..." matches both the any-case row "velmor6" and the later "velmor"; the
  // earlier one must win.
  const unsigned char header[8] = {'V', 'E', 'L', 'M', 'O', 'R', '6', 'x'};
  const ModelRow* row = match_model(fwpush_variant.models, fwpush_variant.model_count, header);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->name, "QOX-786");
}

TEST(TftpFileName, FormsAndRandomRange) {
  struct {
    int random;
    const char* extension;
    const char* expected;
  } cases[] = {
      {0, ".bi1", "/qox0.bi1"},
      {32767, ".bi1", "/qox7fff.bi1"},
      {32767, ".bin", "/qox7fff.bin"},
      {0x1a2b, ".bi0", "/qox1a2b.bi0"},
  };
  for (auto& c : cases) {
    char name[128];
    memset(name, 'x', sizeof name);
    random_fix(c.random);
    make_tftp_file_name(name, (int)sizeof name, c.extension);
    EXPECT_STREQ(name, c.expected);
  }
  random_fix(-1);
  // A short buffer gets a cut, terminated name, never an overrun (ASan watches).
  char small[6];
  format_tftp_file_name(small, (int)sizeof small, 0x7fff, ".bi1");
  EXPECT_STREQ(small, "/qox7");
}

// The random source draws 0..32767 on every platform, so a cnonce has 1 to 4 hex digits
// and a run's name is "/qox0.bi1" .. "/qox7fff.bi1".
TEST(RandomSource, DrawsStayWithin15Bits) {
  random_fix(-1);
  random_seed(12345);
  int highest = 0;
  for (int i = 0; i < 10000; i++) {
    int r = random_next();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    if (r > highest) highest = r;
  }
  EXPECT_GT(highest, 30000);  // the whole range is in use, not a narrower one
  for (int i = 0; i < 1000; i++) {
    char name[128];
    make_tftp_file_name(name, (int)sizeof name, ".bi1");
    size_t digits = strlen(name) - strlen("/qox") - strlen(".bi1");
    ASSERT_GE(digits, 1u) << name;
    ASSERT_LE(digits, 4u) << name;
    DigestAuthState state{};
    ASSERT_EQ(0, parse_digest_challenge("WWW-Authenticate: Digest realm=\"r\", nonce=\"n\"", &state));
    ASSERT_GE(strlen(state.cnonce), 1u);
    ASSERT_LE(strlen(state.cnonce), 4u) << state.cnonce;
  }
}

}  // namespace
