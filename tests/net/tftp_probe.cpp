// A bare TFTP server run for tests: the real listener and session behind the scripted
// front end, with a fwpush-like or fwrescue-like variant and an image from a file.
//
//   tftp_probe SCRIPT MODE IMAGE NAME DEVICE_TEXT [EXTRA]
//     MODE push      fwpush-like (30 ticks), one image, Target stage
//          push2     fwpush-like two-stage: IMAGE is the transition image, EXTRA is
//                    "TARGET_IMAGE:TARGET_NAME" (/qox<hex>.bi1); the listener names the
//                    Target file as in the program, the main thread reports the name
//          rescue    fwrescue-like (300 ticks); EXTRA, when given, is the group to join
//          push-nothread  as push, but no new thread can start from the moment the
//                    listener is asked for (the system refuses every thread's stack)
//
// The transcript (stderr) gets, as message boxes captioned "probe": "port N" once the
// listener is bound, and "finished FLAG BYTES" when the session hands over.
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "wizard/app_state.h"
#include "wizard/dialog_ids.h"
#include "wizard/tftp_listener.h"
#include "wizard/variant.h"
#include "platform/clock.h"
#include "platform/entry.h"
#include "platform/scripted/scripted.h"
#include "platform/thread.h"
#include "platform/ui.h"

namespace {

enum { WAITING_TEXT_PUSH = 1022, WAITING_TEXT_RESCUE = 1032 };

const ControlTemplate kWaitingPush[] = {
    {WAITING_TEXT_PUSH, CTL_LABEL, 7, 7, 256, 90, 0, ""},
    {IDC_PROGRESS, CTL_PROGRESS, 7, 100, 256, 12, 0, ""},
    {IDC_CANCEL, CTL_BUTTON, 110, 120, 50, 14, 0, "Cancel"},
};
const ControlTemplate kWaitingRescue[] = {
    {WAITING_TEXT_RESCUE, CTL_LABEL, 7, 7, 280, 90, 0, ""},
    {IDC_PROGRESS, CTL_PROGRESS, 7, 100, 280, 12, 0, ""},
    {IDC_CANCEL, CTL_BUTTON, 122, 116, 50, 14, 0, "Cancel"},
};
const ControlTemplate kUpload[] = {
    {UI_STATIC_ID, CTL_LABEL, 7, 7, 290, 20, ST_CENTER,
     "Please do not unplug the power of your QOX until the Status Light stops blinking"},
    {IDC_PROGRESS, CTL_PROGRESS, 7, 30, 290, 12, 0, ""},
    {IDC_CANCEL, CTL_BUTTON, 126, 56, 50, 14, 0, "Cancel"},
};

const DialogTemplate kPushDialogs[] = {
    {DLG_WAITING, "Waiting For Firmware Download Request From QOX", 270, 141, "MS Sans Serif",
     8, kWaitingPush, 3},
    {DLG_UPLOAD, "Uploading Firmware To QOX", 303, 77, "MS Sans Serif", 8, kUpload, 3},
};
const DialogTemplate kRescueDialogs[] = {
    {DLG_WAITING, "Waiting For Firmware Download Request From QOX", 294, 135,
     "MS Sans Serif", 8, kWaitingRescue, 3},
    {DLG_UPLOAD, "Uploading Firmware To QOX", 320, 77, "MS Sans Serif", 8, kUpload, 3},
};

ProgramVariant make_variant(bool rescue) {
  ProgramVariant v;
  memset(&v, 0, sizeof v);
  v.program = rescue ? "tftp-probe-rescue" : "tftp-probe-push";
  v.tftp_timeout_fatal = rescue ? 1 : 0;
  v.finish_ends_run = rescue ? 1 : 0;
  v.upload_caption_names_stage = rescue ? 0 : 1;
  v.initial_image_stage = IMAGE_STAGE_TARGET;
  v.tftp_tick_limit = rescue ? 300 : 30;
  v.device_text_size = rescue ? 32 : 64;
  v.waiting_text_control = rescue ? WAITING_TEXT_RESCUE : WAITING_TEXT_PUSH;
  v.idle_step_ms = rescue ? 10 : 12;
  v.dialogs = rescue ? kRescueDialogs : kPushDialogs;
  v.dialog_count = 2;
  return v;
}

ProgramVariant g_probe_variant;
std::vector<unsigned char> g_image;
std::vector<unsigned char> g_target_image;

bool load(const char* path, std::vector<unsigned char>* out) {
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return false;
  unsigned char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
  fclose(f);
  out->reserve(out->size() + 1);  // data() valid even for an empty image
  return true;
}

void set_image(FirmwareImage* image, const std::vector<unsigned char>& bytes) {
  image->data = bytes.data();
  image->size = (uint32_t)bytes.size();
}

void probe_say(const std::string& text) { ui_message_box(UI_NO_WINDOW, text.c_str(), "probe"); }

void record_finish(TftpTransfer* transfer, int failed) {
  probe_say("finished " + std::to_string(failed) + " " +
            std::to_string(transfer->bytes_acknowledged));
  ui_destroy(transfer->upload_dialog);
  if (g_variant->finish_ends_run) end_process(0);
}

}  // namespace

int program_main(void) {
  if (scripted_arg_count() < 4) {
    probe_say("usage: MODE IMAGE NAME DEVICE_TEXT [EXTRA]");
    return 2;
  }
  std::string mode = scripted_arg(0);
  const char* extra = scripted_arg_count() > 4 ? scripted_arg(4) : nullptr;
  bool rescue = mode == "rescue";
  g_probe_variant = make_variant(rescue);
  g_variant = &g_probe_variant;
  ui_set_templates(g_variant->dialogs, g_variant->dialog_count);

  if (!load(scripted_arg(1), &g_image)) {
    probe_say(std::string("cannot read ") + scripted_arg(1));
    return 2;
  }
  std::string target_name;
  g_app.image_stage.store(IMAGE_STAGE_TARGET);
  set_image(&g_app.image, g_image);
  if (mode == "push2") {
    // Stage one serves the file given first; the Target image and its name come after.
    std::string spec = extra != nullptr ? extra : "";
    size_t colon = spec.find(':');
    if (colon == std::string::npos || !load(spec.substr(0, colon).c_str(), &g_target_image)) {
      probe_say("push2 needs TARGET_IMAGE:TARGET_NAME");
      return 2;
    }
    target_name = spec.substr(colon + 1);
    // The listener names the Target file itself when the stage turns; fixing the number
    // it draws makes that the name the test asks for ("/qox<hex>.bi1").
    unsigned number = 0;
    if (sscanf(target_name.c_str(), "/qox%x.bi1", &number) != 1) {
      probe_say("push2 target name must be /qox<hex>.bi1");
      return 2;
    }
    random_fix((int)number);
    set_image(&g_app.transition_image, g_image);
    set_image(&g_app.image, g_target_image);
    g_app.image_stage.store(IMAGE_STAGE_TRANSITION);
  }
  snprintf(g_app.tftp_file_name, sizeof g_app.tftp_file_name, "%s", scripted_arg(2));
  snprintf(g_app.device_text, sizeof g_app.device_text, "%s", scripted_arg(3));
  g_app.local_address = net_parse_dotted("127.0.0.1");
  tftp_set_finish_hook(record_finish);

  if (mode == "push-nothread") {
    // A default stack far larger than any address space: every later pthread_create
    // fails with EAGAIN, as it does when the system is out of threads or memory.
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    if (pthread_attr_setstacksize(&huge, (size_t)1 << 46) != 0 ||
        pthread_setattr_default_np(&huge) != 0) {
      probe_say("cannot make thread creation fail");
      return 2;
    }
    pthread_attr_destroy(&huge);
  }
  uint16_t port = start_tftp_listener(g_app.local_address, rescue ? extra : nullptr);
  probe_say("port " + std::to_string(port));
  if (port == 0) return 0;

  // The main thread now idles as the programs' entries do; in the two-stage mode it
  // names the Target file once the listener has moved on to that stage.
  bool renamed = false;
  for (;;) {
    sleep_ms((unsigned)g_variant->idle_step_ms);
    if (!renamed && mode == "push2" && g_app.image_stage.load() == IMAGE_STAGE_TARGET) {
      renamed = true;
      probe_say(std::string("renamed ") + g_app.tftp_file_name);
    }
  }
}
