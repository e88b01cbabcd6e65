// The process entry of fwrescue.
#include "program.h"
#include "../core/firmware_image.h"
#include "../platform/about.h"
#include "../platform/entry.h"
#include "program.h"

int program_main(void) { return fwrescue_main(); }

// The version and model named by --version and --help come from the image itself.
void program_about(ProgramAbout* about) {
  static FirmwareImage image;
  about->name = fwrescue_variant.program;
  about->purpose =
      "Upgrade or revive the firmware of a QOX network voice adapter or IP phone over the LAN.";
  about->recovery = true;
  if (load_firmware_image(fwrescue_variant.firmware_resource_id, &image) != IMAGE_LOADED) return;
  about->image_version = image.version;
  const ModelRow* row = match_model(fwrescue_variant.models, fwrescue_variant.model_count, image.header);
  about->image_model = row ? row->name : nullptr;
}
