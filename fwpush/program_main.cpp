// The process entry of one fwpush executable: the build says whether it is the delivered
// one-image program or the two-image one (FWPUSH_TWO_IMAGE).
#include "program.h"
#include "../core/firmware_image.h"
#include "../platform/about.h"
#include "../platform/entry.h"

#ifndef FWPUSH_TWO_IMAGE
#define FWPUSH_TWO_IMAGE 0
#endif

namespace {
const ProgramVariant* shipped_variant(void) {
  return FWPUSH_TWO_IMAGE ? &fwpush_two_image_variant : &fwpush_variant;
}
}  // namespace

int program_main(void) { return fwpush_run(shipped_variant()); }

// The version and model named by --version and --help come from the image itself.
void program_about(ProgramAbout* about) {
  static FirmwareImage image;
  const ProgramVariant* v = shipped_variant();
  about->name = v->program;
  about->purpose = "Upgrade the firmware of a QOX network voice adapter or IP phone over the LAN.";
  about->recovery = false;
  if (load_firmware_image(v->firmware_resource_id, &image) != IMAGE_LOADED) return;
  about->image_version = image.version;
  const ModelRow* row = match_model(v->models, v->model_count, image.header);
  about->image_model = row ? row->name : nullptr;
}
