// The embedded firmware image and what the programs read of it: the model tag at the
// start of its header and the version text at offset 92.
//
// load_firmware_image finds resource "QOX_FIRMWARE" <id> and fills a FirmwareImage (a
// view of the bytes, a 128-byte header copy, the version inside the copy). identify_model
// walks g_variant's model table over g_app.image's header and writes model_name (and
// phone_model when the row is a phone). make_tftp_file_name draws the run's file name.
#pragma once
#include <stdint.h>

#include "app_state.h"
#include "variant.h"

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
// model_name from the matching row of g_variant->models, or "ODM-Product"; phone_model
// set to 1 for a phone row and left alone otherwise.
void identify_model(void);

// "/qox" + number in lower-case hex without leading zeros + extension (".bi1", ".bin").
void format_tftp_file_name(char* out, int size, unsigned number, const char* extension);
// The same with a new number: random_next() masked to its low 16 bits.
void make_tftp_file_name(char* out, int size, const char* extension);
