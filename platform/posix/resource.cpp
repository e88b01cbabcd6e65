// Resources on Linux: the build links each program's bytes in with a table naming them.
// A binary without resources (a test probe) links against the weak empty table below.
#include "../resource.h"

#include <string.h>

extern "C" {
__attribute__((weak)) extern const EmbeddedResource embedded_resources[] = {
    {nullptr, 0, nullptr, nullptr}};
__attribute__((weak)) extern const int embedded_resource_count = 0;
}

bool resource_find(const char* type, int id, const unsigned char** data, uint32_t* size) {
  for (int i = 0; i < embedded_resource_count; i++) {
    const EmbeddedResource* r = &embedded_resources[i];
    if (r->id != id || !r->type || strcmp(r->type, type) != 0) continue;
    if (data) *data = r->data;
    if (size) *size = (uint32_t)(r->end - r->data);
    return true;
  }
  return false;
}
