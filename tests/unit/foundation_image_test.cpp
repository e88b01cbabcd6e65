// The generated images, the build-time check that refuses unusable ones, and the header
// copy the programs read the version from.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/firmware_image.h"

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, because the
// failed stream ends the iterator range at once.
std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Opens in the default truncating mode, so an existing file is replaced entirely by the given
// bytes.
void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// status holds the tool's exit code, or -1 when it could not be started or did not exit normally.
// output holds stdout and stderr interleaved.
struct ToolRun {
  int status;
  std::string output;
};

// Arguments are pasted into a shell command as they are, so callers quote values with spaces
// themselves, as in 'QoX5102 FiRmWaRe'. The 2>&1 lets tests search the tool's error text in
// output.
ToolRun run_tool(const std::string& arguments) {
  std::string command = std::string(FW_MAKE_IMAGE) + " " + arguments + " 2>&1";
  ToolRun run{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, p)) run.output += buffer;
  int status = pclose(p);
  // A tool killed by a signal reports -1, the same value as a failed popen.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Each test gets its own fresh directory under /tmp. Every name handed out by path() is recorded
// so that TearDown can unlink it before rmdir, which succeeds only on an empty directory.
class ImageTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a string
    // literal.
    char pattern[] = "/tmp/foundation_image_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(dir_.c_str());
  }
  // The name is recorded even if the file is never created, as with missing.bin. unlinking it then
  // simply fails.
  std::string path(const char* name) {
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }
  std::string dir_;
  std::vector<std::string> files_;
};

TEST(GeneratedImage, DeliveredImageHeaderAndSize) {
  std::vector<unsigned char> image = read_file(FW_GENERATED_IMAGE);
  ASSERT_EQ(image.size(), 1000458u);
  EXPECT_EQ(std::string((const char*)image.data(), 16), "QoX5102 FiRmWaRe");
  // The version field starts at byte 92. Fourteen bytes are taken so that the comparison includes
  // its terminating NUL.
  EXPECT_EQ(std::string((const char*)image.data() + 92, 14), std::string("5.2.13(GW002)\0", 14));

  FirmwareImage fw;
  ASSERT_EQ(fill_firmware_image(image.data(), (uint32_t)image.size(), &fw), IMAGE_LOADED);
  EXPECT_STREQ(fw.version, "5.2.13(GW002)");
  EXPECT_EQ(fw.size, 1000458u);
  // Because fw.data points into the caller's buffer, image must outlive fw.
  EXPECT_EQ(fw.data, image.data());  // a view, not a copy

  // The body is not a constant fill: a dropped or repeated block must not compare equal.
  std::set<unsigned char> seen(image.begin() + 128, image.begin() + 2176);
  // This covers bytes 128..2175, four 512-byte blocks, which must hold more than 200 distinct
  // values.
  EXPECT_GT(seen.size(), 200u);
  EXPECT_NE(memcmp(image.data() + 512, image.data() + 1024, 512), 0);
}

TEST(GeneratedImage, TransitionImageCarriesItsOwnVersion) {
  std::vector<unsigned char> image = read_file(FW_GENERATED_TRANSITION_IMAGE);
  ASSERT_GE(image.size(), 128u);
  FirmwareImage fw;
  ASSERT_EQ(fill_firmware_image(image.data(), (uint32_t)image.size(), &fw), IMAGE_LOADED);
  EXPECT_STREQ(fw.version, "5.1.0(TR001)");
  EXPECT_EQ(std::string((const char*)image.data(), 7), "QoX5102");
}

// With no optional arguments the tool reproduces the delivered image byte for byte. The optional
// arguments are header text, version and size, and a size of 4096 is honoured exactly.
TEST_F(ImageTool, SameArgumentsGiveTheSameBytes) {
  std::string a = path("a.bin"), b = path("b.bin");
  ASSERT_EQ(run_tool("image " + a).status, 0);
  EXPECT_EQ(read_file(a), read_file(FW_GENERATED_IMAGE));
  ASSERT_EQ(run_tool("image " + b + " 'QoX4202 FiRmWaRe' '6.0.1(AB123)' 4096").status, 0);
  std::vector<unsigned char> small = read_file(b);
  ASSERT_EQ(small.size(), 4096u);
  EXPECT_EQ(std::string((const char*)small.data(), 16), "QoX4202 FiRmWaRe");
  EXPECT_STREQ((const char*)small.data() + 92, "6.0.1(AB123)");
}

TEST_F(ImageTool, CheckRefusesUnusableImages) {
  std::string good = path("good.bin"), short_one = path("short.bin"),
              no_nul = path("nonul.bin"), missing = path("missing.bin");
  // A 128-byte image, which is the header alone, is the smallest that check accepts.
  ASSERT_EQ(run_tool("image " + good + " 'QoX5102 FiRmWaRe' 1.0 128").status, 0);
  EXPECT_EQ(run_tool("check " + good).status, 0);

  std::vector<unsigned char> bytes = read_file(good);
  // This is one byte short of the header. The message must give both the actual length and the
  // minimum.
  bytes.resize(127);
  write_file(short_one, bytes);
  ToolRun r = run_tool("check " + short_one);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("127 bytes long"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("at least 128"), std::string::npos) << r.output;

  bytes = read_file(good);
  // Bytes 92..127 all become 'A', filling the 36-byte version field. The appended NUL lands at
  // byte 128, outside the header.
  memset(bytes.data() + 92, 'A', 36);  // version runs to the end of the header
  bytes.push_back(0);                  // its NUL only at byte 128: too late
  write_file(no_nul, bytes);
  r = run_tool("check " + no_nul);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("no NUL"), std::string::npos) << r.output;

  EXPECT_NE(run_tool("check " + missing).status, 0);

  // The largest image TFTP can deliver (65,535 blocks, the last one short) passes; a byte
  // more would need a block numbered 0 again. Sparse files: nothing is written.
  std::string largest = path("largest.bin"), too_large = path("too_large.bin");
  ASSERT_EQ(run_tool("image " + largest + " 'QoX5102 FiRmWaRe' 1.0 128").status, 0);
  ASSERT_EQ(run_tool("image " + too_large + " 'QoX5102 FiRmWaRe' 1.0 128").status, 0);
  // 65535 × 512 − 1 = 33,553,919 bytes, which is 65,534 full blocks plus a final 511-byte block
  // that ends the transfer.
  ASSERT_EQ(truncate(largest.c_str(), 65535L * 512 - 1), 0);
  // 33,553,920 bytes fill all 65,535 blocks exactly, so TFTP would need a further empty block to
  // mark the end.
  ASSERT_EQ(truncate(too_large.c_str(), 65535L * 512), 0);
  EXPECT_EQ(run_tool("check " + largest).status, 0);
  r = run_tool("check " + too_large);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("65,535 blocks"), std::string::npos) << r.output;
  // Nor does the generator write a version that could not fit.
  EXPECT_NE(run_tool("image " + good + " T 123456789012345678901234567890123456").status, 0);
}

TEST(FirmwareHeader, VersionStaysInsideTheCopy) {
  std::vector<unsigned char> bytes(300, 'V');
  FirmwareImage fw;
  ASSERT_EQ(fill_firmware_image(bytes.data(), 300, &fw), IMAGE_LOADED);
  EXPECT_EQ(strlen(fw.version), 35u);  // bytes 92..126; the copy's last byte ends it
  // These checks show the version points into fw.header, the copy, and not into the caller's
  // buffer.
  EXPECT_GE(fw.version, (const char*)fw.header);
  EXPECT_LE(fw.version + strlen(fw.version), (const char*)fw.header + IMAGE_HEADER_SIZE - 1);

  // A failed load also clears fw.data, so stale pointers from the previous successful call do not
  // remain.
  EXPECT_EQ(fill_firmware_image(bytes.data(), 127, &fw), IMAGE_TOO_SHORT);
  EXPECT_EQ(fw.data, nullptr);
  EXPECT_EQ(fill_firmware_image(bytes.data(), 128, &fw), IMAGE_LOADED);
}

}  // namespace

namespace {

// Images are looked up by numeric id. Id 726 must yield the same bytes as the generated file.
TEST(EmbeddedImage, FoundByIdWithItsBytes) {
  FirmwareImage fw;
  ASSERT_EQ(load_firmware_image(726, &fw), IMAGE_LOADED);
  EXPECT_EQ(fw.size, 1000458u);
  EXPECT_STREQ(fw.version, "5.2.13(GW002)");
  EXPECT_EQ(std::vector<unsigned char>(fw.data, fw.data + fw.size), read_file(FW_GENERATED_IMAGE));

  ASSERT_EQ(load_firmware_image(319, &fw), IMAGE_LOADED);  // exactly the header, no more
  EXPECT_EQ(fw.size, 128u);
  EXPECT_STREQ(fw.version, "5.1.0(TR001)");
  EXPECT_EQ(memcmp(fw.header, "QoX4202", 7), 0);

  // An unknown id returns IMAGE_MISSING and leaves fw.data null.
  EXPECT_EQ(load_firmware_image(112, &fw), IMAGE_MISSING);
  EXPECT_EQ(fw.data, nullptr);
}

}  // namespace
