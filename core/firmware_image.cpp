// The embedded image's header fields and the model table walk.
#include "firmware_image.h"

#include <stdio.h>
#include <string.h>

#include "../platform/clock.h"
#include "../platform/resource.h"

LoadResult fill_firmware_image(const unsigned char* data, uint32_t size, FirmwareImage* image) {
  memset(image, 0, sizeof *image);
  if (!data || size < IMAGE_HEADER_SIZE) return IMAGE_TOO_SHORT;
  image->data = data;
  image->size = size;
  memcpy(image->header, data, IMAGE_HEADER_SIZE);
  // The delivered image ends its version with a NUL well inside the header. For one that
  // does not, the copy's last byte becomes the end, so nothing ever reads past it.
  if (!memchr(image->header + IMAGE_VERSION_OFFSET, 0, IMAGE_HEADER_SIZE - IMAGE_VERSION_OFFSET))
    image->header[IMAGE_HEADER_SIZE - 1] = 0;
  image->version = (const char*)image->header + IMAGE_VERSION_OFFSET;
  return IMAGE_LOADED;
}

LoadResult load_firmware_image(int resource_id, FirmwareImage* image) {
  const unsigned char* data = nullptr;
  uint32_t size = 0;
  if (!resource_find(FIRMWARE_RESOURCE_TYPE, resource_id, &data, &size)) {
    memset(image, 0, sizeof *image);
    return IMAGE_MISSING;
  }
  return fill_firmware_image(data, size, image);
}

static unsigned char ascii_lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a') : c;
}

static bool tag_equal(const ModelRow* row, const unsigned char* header) {
  const unsigned char* tag = (const unsigned char*)row->tag;
  for (int i = 0; i < row->bytes; i++) {
    unsigned char a = header[i], b = tag[i];
    if (row->any_case) {
      a = ascii_lower(a);
      b = ascii_lower(b);
    }
    if (a != b) return false;  // a NUL in the header differs too: tags hold none
  }
  return true;
}

const ModelRow* match_model(const ModelRow* rows, int count, const unsigned char* header) {
  for (int i = 0; i < count; i++)
    if (tag_equal(&rows[i], header)) return &rows[i];
  return nullptr;
}

void format_tftp_file_name(char* out, int size, unsigned number, const char* extension) {
  snprintf(out, (size_t)size, "/qox%x%s", number, extension);
}

void make_tftp_file_name(char* out, int size, const char* extension) {
  format_tftp_file_name(out, size, (unsigned)random_next(), extension);
}
