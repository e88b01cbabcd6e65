// Dialog and control ids shared by both programs. Ids that differ between the programs
// live in fwpush/ids.h and fwrescue/ids.h and reach shared code through the variant.
#pragma once

enum DialogId {
  DLG_ADDRESS = 101,
  DLG_CONFIRM = 103,
  DLG_PASSWORD = 104,
  DLG_CONNECTING = 105,
  DLG_UPLOAD = 110,
  DLG_SUCCESS = 111,
  DLG_SUCCESS_WIDE = 113,
  DLG_WAITING = 114,
  DLG_WARNING = 139,
  DLG_WELCOME = 141,     // fwrescue
  DLG_RECOVERY = 142,    // fwrescue
  DLG_ADDRESS_PHONE_RESCUE = 168,
  DLG_CONFIRM_TWO_IMAGE = 304,  // fwpush
  DLG_ADDRESS_PHONE_PUSH = 305
};

enum ControlId {
  IDC_OK = 1,
  IDC_CANCEL = 2,
  IDC_IP_ADDRESS = 1000,
  IDC_CONFIRM_SERIAL = 1002,
  IDC_CONFIRM_MAC = 1003,
  IDC_CONFIRM_SOFTWARE = 1004,
  IDC_CONFIRM_HARDWARE = 1005,
  IDC_CONFIRM_PRODUCT = 1006,
  IDC_PASSWORD_USER = 1003,
  IDC_PASSWORD_PASSWORD = 1005,
  IDC_INTRO_TEXT = 1007,       // address intro, password help, confirm intro, success text
  IDC_ADDRESS_HELP = 1008,
  IDC_PROGRESS = 1010,
  IDC_ADDRESS_VERSION = 1015,
  IDC_LOCAL_ADDRESSES = 1017,
  IDC_WARNING_TEXT = 1021,
  IDC_SUCCESS_VERSION = 1004,
  IDC_RECOVERY_SERIAL = 1027,
  IDC_WELCOME_UPGRADE = 1028,
  IDC_WELCOME_RECOVER = 1029,
  IDC_RECOVERY_HELP = 1030,
  IDC_WELCOME_TEXT = 1031,     // also the recovery dialog's intro
  IDC_RECOVERY_VERSION = 1032
};

enum { RECOVERY_TIMER_ID = 1000 };

// A worker's report to its dialog, carried as a command that no key or button can give:
// no control has this id, so the dialog manager's Enter (command 1 where a dialog has no
// default button) can never pass for it.
enum { CMD_LOCATE_FOUND = 0x7F01 };
