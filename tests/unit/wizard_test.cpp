// The wizard's pure decisions: the address check, the reflash wait and success dialog by
// model for both programs, the version check, and the wait across the millisecond wrap.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include <stdint.h>

#include "wizard/dialog_ids.h"
#include "wizard/variant.h"
#include "fwpush/program.h"
#include "fwrescue/program.h"
#include "platform/clock.h"
#include "wizard/finish_upgrade.h"
#include "wizard/dialog_support.h"
#include "wizard/dialogs.h"
#include "wizard/device_request.h"
#include "wizard/validate_ip.h"

namespace {

struct IpCase {
  const char* text;
  int code;
  uint32_t address;
};

constexpr uint32_t ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

TEST(ValidateIpText, CodesAndAddresses) {
  const IpCase cases[] = {
      {"127.168.1.20", 0, ip(127, 168, 1, 20)},
      {"127*168*1*20", 0, ip(127, 168, 1, 20)},
      {"127..168.1.20", 0, ip(127, 168, 1, 20)},
      {".127.168.1.20.", 0, ip(127, 168, 1, 20)},
      {"010.001.000.009", 0, ip(10, 1, 0, 9)},
      {"255.255.255.255", 0, 0xFFFFFFFFu},
      {"0.0.0.0", 0, 0},
      {"1.2.3", 4, 0},
      {"1.2.3.", 4, 0},
      {"", 4, 0},
      {"1234567890.1.2.3", 4, 0},
      {"1.2.3.4.5", 2, 0},
      {"1.2.3.256", 1, 0},
      {"999.1.1.1", 1, 0},
      {"1.2.3..", 3, 0},
      {".......", 3, 0},
      {"1.2.3.a", 5, 0},
      {"1.2.3.-4", 5, 0},
      {"1.2.3.4 ", 5, 0},
      // One long digit run must not wrap round to a small octet.
      {"4294967296.1.1", 1, 0},
  };
  for (const IpCase& c : cases) {
    uint32_t out = 0xDEADBEEF;  // must be cleared even when the text is refused
    EXPECT_EQ(validate_ip_text(c.text, &out), c.code) << '"' << c.text << '"';
    EXPECT_EQ(out, c.address) << '"' << c.text << '"';
  }
}

struct ModelCase {
  const char* model_name;
  int push_units;
  int rescue_units;
  int dialog;
};

// Every row of both programs' tables, and an image in no row, so a wrong number in
// either table shows here.
TEST(FinishUpgrade, ReflashWaitAndSuccessDialogByModel) {
  const ModelCase families[] = {
      {"QOX3000", 6250, 6250, DLG_SUCCESS},
      {"QOX3300", 6250, 6250, DLG_SUCCESS_WIDE},
      {"QOX7x7g", 3279, 3905, DLG_SUCCESS_WIDE},
  };
  const ModelCase other = {"any other row", 1093, 1562, DLG_SUCCESS};
  struct Program {
    const ProgramVariant* variant;
    bool rescue;
  } programs[] = {{&fwpush_variant, false},
                  {&fwpush_two_image_variant, false},
                  {&fwrescue_variant, true}};
  for (const Program& p : programs) {
    for (int i = 0; i < p.variant->model_count; i++) {
      const ModelRow* row = &p.variant->models[i];
      const ModelCase* expected = &other;
      for (const ModelCase& f : families)
        if (strcmp(row->name, f.model_name) == 0) expected = &f;
      SCOPED_TRACE(std::string(p.variant->program) + " " + row->name);
      EXPECT_EQ(reflash_wait_units(row, p.variant),
                p.rescue ? expected->rescue_units : expected->push_units);
      EXPECT_EQ(success_dialog_id(row), expected->dialog);
    }
    // "ODM-Product": the image matched no row.
    EXPECT_EQ(reflash_wait_units(nullptr, p.variant), p.rescue ? other.rescue_units : other.push_units);
    EXPECT_EQ(success_dialog_id(nullptr), DLG_SUCCESS);
  }
}

TEST(FinishUpgrade, VersionCheckSkipsPhoneModels) {
  EXPECT_EQ(version_mismatch(0, "5.2.13(GW002)", "5.2.13(GW002)"), 0);
  EXPECT_EQ(version_mismatch(0, "5.2.13(GW002)", "5.2.12(GW002)"), 1);
  EXPECT_EQ(version_mismatch(0, "5.2.13(GW002)", "5.2.13(GW002) "), 1);  // byte for byte
  EXPECT_EQ(version_mismatch(0, "5.2.13(GW002)", ""), 1);
  EXPECT_EQ(version_mismatch(1, "5.2.13(GW002)", "5.2.12(GW002)"), 0);
  EXPECT_EQ(version_mismatch(1, "5.2.13(GW002)", ""), 0);
}

TEST(FinishUpgrade, WrapCorrection) {
  const uint32_t wrap = 1u << 27;  // 2^32 ms in 32 ms units
  EXPECT_EQ(reflash_corrected_now(100, 150), 150u);
  EXPECT_EQ(reflash_corrected_now(100, 100), 100u);
  EXPECT_EQ(reflash_corrected_now(wrap - 10, 5), wrap + 5);
  EXPECT_EQ(reflash_corrected_now(wrap - 1, 0), wrap);
}

// The wait loop itself, with the program clock set to wrap in the middle of it: it must
// end (without the correction it would wait 2^27 units) and not before the full wait.
TEST(FinishUpgrade, WaitRunsItsFullLengthAcrossTheWrap) {
  clock_set_speed(20);
  clock_set_offset(0);
  clock_set_offset((uint32_t)(0u - 400u) - clock_ms());  // 400 program ms before the wrap
  const int units = 40;                                   // 1280 program ms
  uint32_t before = clock_ms();
  reflash_wait(UI_NO_WINDOW, units, nullptr);
  uint32_t after = clock_ms();
  clock_set_offset(0);
  clock_set_speed(1);
  EXPECT_LT(after, before) << "the clock did not wrap during the wait";
  // Unsigned subtraction spans the wrap. The start is taken in whole units, so the wait
  // may be up to one unit shorter than units * 32 ms.
  EXPECT_GE(after - before, (uint32_t)(units - 1) * 32u);
  EXPECT_LT(after - before, 100000u);
}

TEST(CenterOffset, ArithmeticShiftOfTheDifference) {
  struct {
    int screen, size, expected;
  } cases[] = {
      {1024, 400, 312}, {1024, 401, 311}, {1024, 1024, 0}, {800, 801, -1},
      {800, 802, -1},   {800, 803, -2},   {0, 5, -3},      {1920, 0, 960},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, center_offset(c.screen, c.size)) << c.screen << " " << c.size;
}

}  // namespace
