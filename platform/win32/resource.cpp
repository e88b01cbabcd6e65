// Embedded resources of the program's own module (FindResourceA and friends). A loaded
// resource stays mapped for the life of the process, so the view needs no release.
#include <windows.h>

#include "../resource.h"
#include "instance.h"

bool resource_find(const char* type, int id, const unsigned char** data, uint32_t* size) {
  HINSTANCE module = win32_instance();
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (!found) return false;
  DWORD length = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) return false;
  const void* bytes = LockResource(loaded);
  if (!bytes) return false;
  *data = static_cast<const unsigned char*>(bytes);
  *size = length;
  return true;
}
