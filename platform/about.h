// What a program tells about itself when a person asks on the command line (the Linux
// terminal programs' --help and --version; the Windows programs take no command line).
//
// Each program defines program_about() once, beside program_main(); the front end's
// main() calls it only when there are arguments, so a run without any is unchanged.
#pragma once

struct ProgramAbout {
  const char* name;           // as the user types it: "fwpush"
  const char* purpose;        // one sentence, no final line break
  const char* image_version;  // the embedded image's version text; null when it has none
  const char* image_model;    // the model the image is for; null when unknown
  bool recovery;              // the program also revives a device in recovery mode
};

void program_about(ProgramAbout* about);
