// fwrescue's dialog templates: every dialog it shows, in dialog units. Texts the program
// sets when a dialog opens are empty here; captions that are always replaced keep the
// template's own caption.
#include "program.h"

#include "ids.h"
#include "../wizard/shared_templates.h"

// The icon controls name their resource by text, so this must stay equal to FWRESCUE_ICON_ID in
// ids.h; the preprocessor cannot turn that enum into a string.
#define ICON_ID "106"
// The labels and the icon all share this one id, so they cannot be told apart by id.
#define STATIC_ID UI_STATIC_ID

// Address dialog 101, and 168 for the phone models (other places, same controls).
static const ControlTemplate kAddress[] = {
    {IDC_OK, CTL_DEFAULT_BUTTON, 26, 126, 50, 14, 0, "OK"},
    {IDC_CANCEL, CTL_BUTTON, 79, 126, 50, 14, 0, "Cancel"},
    {IDC_INTRO_TEXT, CTL_EDIT, 13, 6, 139, 16, RO_TEXT, ""},
    {IDC_ADDRESS_HELP, CTL_EDIT, 13, 42, 139, 56, RO_TEXT, ""},
    {IDC_ADDRESS_VERSION, CTL_EDIT, 37, 28, 89, 14, ST_READONLY, ""},
    {IDC_LOCAL_ADDRESSES, CTL_DROPDOWN, 63, 153, 79, 80, ST_VSCROLL, ""},
    {STATIC_ID, CTL_LABEL, 9, 156, 52, 8, 0, "Your IP Address"},
    {STATIC_ID, CTL_ICON, 119, 18, 20, 20, 0, ICON_ID},
    {IDC_IP_ADDRESS, CTL_IPADDRESS, 26, 103, 103, 15, 0, ""},
};

// The same nine controls as kAddress, moved and resized for dialog 168. The variant reaches this
// dialog through address_dialog_phone = DLG_ADDRESS_PHONE_RESCUE.
static const ControlTemplate kAddressPhone[] = {
    {IDC_OK, CTL_DEFAULT_BUTTON, 34, 132, 50, 14, 0, "OK"},
    {IDC_CANCEL, CTL_BUTTON, 87, 132, 50, 14, 0, "Cancel"},
    {IDC_INTRO_TEXT, CTL_EDIT, 15, 8, 139, 16, RO_TEXT, ""},
    {IDC_ADDRESS_HELP, CTL_EDIT, 15, 44, 144, 59, RO_TEXT, ""},
    {IDC_ADDRESS_VERSION, CTL_EDIT, 39, 30, 89, 14, ST_READONLY, ""},
    {IDC_LOCAL_ADDRESSES, CTL_DROPDOWN, 71, 159, 79, 80, ST_VSCROLL, ""},
    {STATIC_ID, CTL_LABEL, 17, 162, 52, 8, 0, "Your IP Address"},
    {STATIC_ID, CTL_ICON, 121, 20, 21, 20, 0, ICON_ID},
    {IDC_IP_ADDRESS, CTL_IPADDRESS, 34, 108, 103, 15, 0, ""},
};

// Confirmation: the buttons come first so "Upgrade" is the first tab stop.
static const ControlTemplate kConfirm[] = {
    {IDC_OK, CTL_DEFAULT_BUTTON, 29, 146, 50, 14, 0, "Upgrade"},
    {IDC_CANCEL, CTL_BUTTON, 83, 146, 50, 14, 0, "Cancel"},
    {IDC_CONFIRM_SERIAL, CTL_EDIT, 78, 47, 67, 14, RO_FIELD, ""},
    {IDC_CONFIRM_MAC, CTL_EDIT, 78, 64, 67, 14, RO_FIELD, ""},
    {IDC_CONFIRM_SOFTWARE, CTL_EDIT, 78, 81, 67, 14, RO_FIELD, ""},
    {IDC_CONFIRM_HARDWARE, CTL_EDIT, 78, 98, 67, 14, RO_FIELD, ""},
    {IDC_CONFIRM_PRODUCT, CTL_EDIT, 78, 115, 67, 14, RO_FIELD, ""},
    {STATIC_ID, CTL_LABEL, 0, 50, 72, 8, ST_RIGHT, "Serial Number"},
    {STATIC_ID, CTL_LABEL, 0, 67, 72, 8, ST_RIGHT, "MAC Address"},
    {STATIC_ID, CTL_LABEL, 0, 84, 72, 8, ST_RIGHT, "Software Version"},
    {STATIC_ID, CTL_LABEL, 0, 101, 72, 8, ST_RIGHT, "Hardware Version"},
    {STATIC_ID, CTL_LABEL, 0, 118, 72, 8, ST_RIGHT, "Product Name"},
    {IDC_INTRO_TEXT, CTL_EDIT, 12, 6, 142, 35, RO_TEXT, ""},
};

// The controls are 306 units wide at x = 7. That leaves a 7-unit margin on each side of the
// 320-unit dialog: 7 + 306 + 7 = 320.
static const ControlTemplate kUpload[] = {
    {STATIC_ID, CTL_LABEL, 7, 8, 306, 10, ST_CENTER,
     "Please do not unplug the power of your QOX until the Status Light stops blinking"},
    {IDC_PROGRESS, CTL_PROGRESS, 7, 24, 306, 12, ST_BORDER, ""},
    {IDC_CANCEL, CTL_BUTTON, 135, 52, 50, 14, 0, "Cancel"},
};

// The text's id must equal the variant's waiting_text_control (FWRESCUE_IDC_WAITING_TEXT, 1032),
// because that is the id the running program writes to. Its 280-unit width at x = 7 leaves 7 units
// inside the 294-unit dialog.
static const ControlTemplate kWaiting[] = {
    {FWRESCUE_IDC_WAITING_TEXT, CTL_EDIT, 7, 7, 280, 80, RO_TEXT, ""},
    {IDC_PROGRESS, CTL_PROGRESS, 7, 91, 280, 12, ST_BORDER, ""},
    {IDC_CANCEL, CTL_BUTTON, 122, 111, 50, 14, 0, "Cancel"},
};

// The web address label is a neutral placeholder of this build. The texts are not tab
// stops, so OK has the focus when the dialog opens.
static const ControlTemplate kSuccess[] = {
    {IDC_INTRO_TEXT, CTL_EDIT, 12, 8, 150, 30, RO_TEXT | ST_NOTABSTOP, ""},
    {IDC_SUCCESS_VERSION, CTL_EDIT, 44, 44, 85, 14, ST_READONLY | ST_CENTER | ST_BORDER | ST_NOTABSTOP, ""},
    {STATIC_ID, CTL_LABEL, 10, 66, 154, 8, ST_CENTER, "www.qox-devices.example"},
    {IDC_OK, CTL_DEFAULT_BUTTON, 62, 95, 50, 14, 0, "OK"},
};

// Upgrade is the default button, so Enter takes the upgrade path. fwrescue_main ends the run when
// this dialog returns 0, and otherwise branches on g_app.mode.
static const ControlTemplate kWelcome[] = {
    {IDC_WELCOME_TEXT, CTL_EDIT, 17, 10, 200, 84, RO_TEXT, ""},
    {IDC_WELCOME_UPGRADE, CTL_DEFAULT_BUTTON, 61, 105, 93, 14, 0, "Upgrade Firmware "},
    {IDC_WELCOME_RECOVER, CTL_BUTTON, 61, 126, 93, 14, 0, "Recover Firmware"},
};

// The tab order follows the array: the texts, then the serial field, the address list, Continue
// and Cancel. ST_UPPERCASE turns the serial into capitals as it is typed, and ST_AUTOHSCROLL lets
// it run past the field's 105-unit width.
static const ControlTemplate kRecovery[] = {
    {IDC_WELCOME_TEXT, CTL_EDIT, 14, 12, 158, 19, RO_TEXT, ""},
    {IDC_RECOVERY_VERSION, CTL_EDIT, 14, 33, 145, 12, RO_TEXT, ""},
    {IDC_RECOVERY_HELP, CTL_EDIT, 14, 47, 159, 81, RO_TEXT, ""},
    {STATIC_ID, CTL_LABEL, 16, 137, 117, 11, 0, "Enter the serial number of your QOX:"},
    {IDC_RECOVERY_SERIAL, CTL_EDIT, 41, 151, 105, 14, ST_BORDER | ST_UPPERCASE | ST_AUTOHSCROLL,
     ""},
    {STATIC_ID, CTL_LABEL, 22, 177, 52, 8, 0, "Your IP Address"},
    {IDC_LOCAL_ADDRESSES, CTL_DROPDOWN, 76, 174, 79, 80, ST_VSCROLL, ""},
    {IDC_OK, CTL_DEFAULT_BUTTON, 32, 193, 50, 14, 0, "Continue"},
    {IDC_CANCEL, CTL_BUTTON, 104, 193, 50, 14, 0, "Cancel"},
};

// Each row gives the id, the caption, the width and height in dialog units, the font and its point
// size, and the controls with their count. Four rows come from shared_templates.h and are the same
// as fwpush's. The rows are not sorted by id: 168 comes second.
const DialogTemplate fwrescue_dialogs[] = {
    {DLG_ADDRESS, "Enter QOX IP Address", 158, 181, template_font, 8, kAddress, TEMPLATE_COUNT(kAddress)},
    {DLG_ADDRESS_PHONE_RESCUE, "Dialog", 165, 178, template_font, 8, kAddressPhone,
     TEMPLATE_COUNT(kAddressPhone)},
    warning_template,
    password_template,
    {DLG_CONFIRM, "Confirm Upgrade", 172, 170, template_font, 8, kConfirm, TEMPLATE_COUNT(kConfirm)},
    connecting_template,
    {DLG_UPLOAD, "Uploading Firmware To QOX", 320, 77, template_font, 8, kUpload, TEMPLATE_COUNT(kUpload)},
    {DLG_WAITING, "Waiting For Firmware Download Request From QOX", 294, 135, template_font, 8, kWaiting,
     TEMPLATE_COUNT(kWaiting)},
    {DLG_SUCCESS, "QOX Upgrade Successful!", 174, 119, template_font, 8, kSuccess, TEMPLATE_COUNT(kSuccess)},
    success_wide_template,
    {DLG_WELCOME, "Ondrel QOX Device Firmware Upgrade Utility", 220, 149, template_font, 8, kWelcome,
     TEMPLATE_COUNT(kWelcome)},
    {DLG_RECOVERY, "QOX Firmware Recovery", 186, 215, template_font, 8, kRecovery, TEMPLATE_COUNT(kRecovery)},
};
// fwrescue_variant hands FWRESCUE_DIALOG_COUNT on as dialog_count. Adding or removing a template
// without changing that count therefore stops the build instead of cutting the table short or
// reading past its end.
static_assert(TEMPLATE_COUNT(fwrescue_dialogs) == FWRESCUE_DIALOG_COUNT, "fwrescue_dialogs and its count");
