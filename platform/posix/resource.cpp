// Resources on Linux: the build links each program's bytes in with a table naming them.
// The table is referenced weakly: a binary without resources (a test probe) links
// without one and finds nothing. (A weak *definition* of an empty table would not do:
// the compiler may fold its constant count into this file and never read the real one.)
#include "../resource.h"

#include <string.h>

extern "C" {
__attribute__((weak)) extern const EmbeddedResource embedded_resources[];
__attribute__((weak)) extern const int embedded_resource_count;
}

bool resource_find(const char* type, int id, const unsigned char** data, uint32_t* size) {
  if (&embedded_resource_count == nullptr || embedded_resources == nullptr) return false;
  for (int i = 0; i < embedded_resource_count; i++) {
    const EmbeddedResource* r = &embedded_resources[i];
    if (r->id != id || !r->type || strcmp(r->type, type) != 0) continue;
    if (data) *data = r->data;
    if (size) *size = (uint32_t)(r->end - r->data);
    return true;
  }
  return false;
}
