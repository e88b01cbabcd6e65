// The embedded firmware image and what the programs read of it: the model tag at the
// start of its header and the version text at offset 92.
//
// load_firmware_image finds resource "QOX_FIRMWARE" <id> and fills a FirmwareImage (a
// view of the bytes, a 128-byte header copy, the version inside the copy). match_model
// walks a program's model table over a header. make_tftp_file_name draws a run's file
// name. Nothing here keeps state: the caller owns every record.
#pragma once
#include <stdint.h>

enum { IMAGE_HEADER_SIZE = 128, IMAGE_VERSION_OFFSET = 92 };

struct FirmwareImage {
  const unsigned char* data;  // read-only view for the life of the process
  uint32_t size;
  unsigned char header[IMAGE_HEADER_SIZE];  // copy of the first 128 bytes
  const char* version;                      // points into header at offset 92
};

// One row of a program's model table: the tag at the start of an image's header, and
// what the programs do differently for that model.
struct ModelRow {
  const char* tag;
  int bytes;     // leading header bytes compared: 6, 7 or 8
  int any_case;  // 1: ASCII letters compare regardless of case; 0: exact bytes
  const char* name;
  int phone;
  int reflash_wait_units;  // how long the model writes and restarts, in 32 ms units
  int wide_success;        // 1: the wide success dialog fits its longer version text
};

// The name shown for an image whose tag is in no row.
#define UNKNOWN_MODEL_NAME "ODM-Product"

#define FIRMWARE_RESOURCE_TYPE "QOX_FIRMWARE"

enum LoadResult { IMAGE_LOADED = 0, IMAGE_MISSING = 1, IMAGE_TOO_SHORT = 2 };

// Fills `image` from bytes the caller keeps alive. A version text without a NUL inside
// the header copy is cut at the end of the copy (byte 126 is its last character), so it
// is always a bounded text. Returns IMAGE_TOO_SHORT (and leaves `image` zeroed) for fewer
// than 128 bytes.
LoadResult fill_firmware_image(const unsigned char* data, uint32_t size, FirmwareImage* image);
// resource_find + fill_firmware_image.
LoadResult load_firmware_image(int resource_id, FirmwareImage* image);

// The first row of `rows` whose tag equals the header's first row.bytes bytes under the
// row's case rule; null when none does.
const ModelRow* match_model(const ModelRow* rows, int count, const unsigned char* header);

// "/qox" + number in lower-case hex without leading zeros + extension (".bi1", ".bin").
void format_tftp_file_name(char* out, int size, unsigned number, const char* extension);
// The same with a new number from random_next() (0..32767: "/qox0" to "/qox7fff").
void make_tftp_file_name(char* out, int size, const char* extension);
