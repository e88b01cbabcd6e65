// Resources embedded in the program's own module, found by type name and numeric id.
// On Windows these are real resources (FindResource/LoadResource, language en-US); on
// Linux the build links the bytes into the binary with a small table that names them.
#pragma once
#include <stdint.h>

// Returns true and a read-only view valid for the life of the process when found.
bool resource_find(const char* type, int id, const unsigned char** data, uint32_t* size);

// The Linux build's table, defined by each program's generated resource file.
struct EmbeddedResource {
  const char* type;
  int id;
  const unsigned char* data;
  const unsigned char* end;
};
extern "C" const EmbeddedResource embedded_resources[];
extern "C" const int embedded_resource_count;
