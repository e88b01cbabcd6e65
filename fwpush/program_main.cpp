// The process entry of one fwpush executable: the build says whether it is the delivered
// one-image program or the two-image one (FWPUSH_TWO_IMAGE).
#include "program.h"
#include "../platform/entry.h"

#ifndef FWPUSH_TWO_IMAGE
#define FWPUSH_TWO_IMAGE 0
#endif

int program_main(void) {
  return fwpush_run(FWPUSH_TWO_IMAGE ? &fwpush_two_image_variant : &fwpush_variant);
}
