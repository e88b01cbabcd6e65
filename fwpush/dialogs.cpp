// fwpush's dialog templates: every dialog it shows, in dialog units. Texts the program
// sets when a dialog opens are empty here; captions that are always replaced keep the
// template's own caption.
#include "program.h"

#include "ids.h"
#include "../wizard/shared_templates.h"

// The icon control's text field carries this resource number as a string.
#define ICON_ID "286"
// Every label and the icon in these tables carries this one shared id.
#define STATIC_ID UI_STATIC_ID

// Address dialog 101; 305 (phone models) has the same controls in the same places.
static const ControlTemplate kAddress[] = {
    {IDC_OK, CTL_DEFAULT_BUTTON, 26, 126, 50, 14, 0, "OK"},
    {IDC_CANCEL, CTL_BUTTON, 86, 126, 50, 14, 0, "Cancel"},
    {IDC_INTRO_TEXT, CTL_EDIT, 13, 6, 139, 16, RO_TEXT, ""},
    {IDC_ADDRESS_HELP, CTL_EDIT, 13, 42, 148, 56, RO_TEXT, ""},
    {IDC_ADDRESS_VERSION, CTL_EDIT, 37, 28, 89, 14, ST_READONLY, ""},
    {IDC_LOCAL_ADDRESSES, CTL_DROPDOWN, 63, 153, 79, 80, ST_VSCROLL, ""},
    {STATIC_ID, CTL_LABEL, 9, 156, 52, 8, 0, "Your IP Address"},
    {STATIC_ID, CTL_ICON, 119, 18, 20, 20, 0, ICON_ID},
    {IDC_IP_ADDRESS, CTL_IPADDRESS, 26, 103, 109, 15, 0, ""},
};

// Confirmation: the buttons come first so "Upgrade" is the first tab stop.
static const ControlTemplate kConfirm[] = {
    {IDC_OK, CTL_DEFAULT_BUTTON, 33, 143, 50, 14, 0, "Upgrade"},
    {IDC_CANCEL, CTL_BUTTON, 87, 143, 50, 14, 0, "Cancel"},
    {IDC_CONFIRM_SERIAL, CTL_EDIT, 82, 49, 67, 14, RO_FIELD, ""},
    {IDC_CONFIRM_MAC, CTL_EDIT, 82, 66, 67, 14, RO_FIELD, ""},
    {IDC_CONFIRM_SOFTWARE, CTL_EDIT, 82, 84, 67, 14, RO_FIELD, ""},
    {IDC_CONFIRM_HARDWARE, CTL_EDIT, 82, 100, 67, 14, RO_FIELD, ""},
    {IDC_CONFIRM_PRODUCT, CTL_EDIT, 82, 118, 67, 14, RO_FIELD, ""},
    {STATIC_ID, CTL_LABEL, 4, 52, 72, 8, ST_RIGHT, "Serial Number"},
    {STATIC_ID, CTL_LABEL, 4, 70, 72, 8, ST_RIGHT, "MAC Address"},
    {STATIC_ID, CTL_LABEL, 4, 87, 72, 8, ST_RIGHT, "Software Version"},
    {STATIC_ID, CTL_LABEL, 4, 103, 72, 8, ST_RIGHT, "Hardware Version"},
    {STATIC_ID, CTL_LABEL, 4, 121, 72, 8, ST_RIGHT, "Product Name"},
    {IDC_INTRO_TEXT, CTL_EDIT, 12, 6, 142, 37, RO_TEXT, ""},
};

// Has the same controls as kConfirm, moved down and right, with a taller intro text (77 units
// instead of 37) inside a larger dialog; fwpush_run opens it when the image stage is
// IMAGE_STAGE_TRANSITION.
static const ControlTemplate kConfirmTwoImage[] = {
    {IDC_OK, CTL_DEFAULT_BUTTON, 42, 179, 50, 14, 0, "Upgrade"},
    {IDC_CANCEL, CTL_BUTTON, 96, 179, 50, 14, 0, "Cancel"},
    {IDC_CONFIRM_SERIAL, CTL_EDIT, 92, 86, 67, 14, RO_FIELD, ""},
    {IDC_CONFIRM_MAC, CTL_EDIT, 92, 103, 67, 14, RO_FIELD, ""},
    {IDC_CONFIRM_SOFTWARE, CTL_EDIT, 92, 121, 67, 14, RO_FIELD, ""},
    {IDC_CONFIRM_HARDWARE, CTL_EDIT, 92, 137, 67, 14, RO_FIELD, ""},
    {IDC_CONFIRM_PRODUCT, CTL_EDIT, 92, 154, 67, 14, RO_FIELD, ""},
    {STATIC_ID, CTL_LABEL, 14, 89, 72, 8, ST_RIGHT, "Serial Number"},
    {STATIC_ID, CTL_LABEL, 14, 106, 72, 8, ST_RIGHT, "MAC Address"},
    {STATIC_ID, CTL_LABEL, 14, 124, 72, 8, ST_RIGHT, "Software Version"},
    {STATIC_ID, CTL_LABEL, 14, 140, 72, 8, ST_RIGHT, "Hardware Version"},
    {STATIC_ID, CTL_LABEL, 14, 158, 72, 8, ST_RIGHT, "Product Name"},
    {IDC_INTRO_TEXT, CTL_EDIT, 23, 7, 142, 77, RO_TEXT, ""},
};

// Of these controls, only the progress bar and Cancel have their own ids; the warning line is
// fixed text.
static const ControlTemplate kUpload[] = {
    {STATIC_ID, CTL_LABEL, 7, 8, 289, 10, ST_CENTER,
     "Please do not unplug the power of your QOX until the Status Light stops blinking"},
    {IDC_PROGRESS, CTL_PROGRESS, 7, 24, 289, 12, ST_BORDER, ""},
    {IDC_CANCEL, CTL_BUTTON, 126, 52, 50, 14, 0, "Cancel"},
};

// The text control uses fwpush's own id rather than the shared IDC_INTRO_TEXT.
static const ControlTemplate kWaiting[] = {
    {FWPUSH_IDC_WAITING_TEXT, CTL_EDIT, 7, 7, 256, 86, RO_TEXT, ""},
    {IDC_PROGRESS, CTL_PROGRESS, 7, 97, 256, 12, ST_BORDER, ""},
    {IDC_CANCEL, CTL_BUTTON, 110, 117, 50, 14, 0, "Cancel"},
};

// The web address label is a neutral placeholder of this build. The texts are not tab
// stops, so OK has the focus when the dialog opens.
static const ControlTemplate kSuccess[] = {
    {IDC_INTRO_TEXT, CTL_EDIT, 12, 8, 147, 30, RO_TEXT | ST_NOTABSTOP, ""},
    {IDC_SUCCESS_VERSION, CTL_EDIT, 43, 44, 85, 14, ST_READONLY | ST_CENTER | ST_BORDER | ST_NOTABSTOP, ""},
    {STATIC_ID, CTL_LABEL, 10, 68, 151, 8, ST_CENTER, "www.qox-devices.example"},
    {IDC_OK, CTL_DEFAULT_BUTTON, 60, 100, 50, 14, 0, "OK"},
};

// fwpush's own templates and the shared ones from shared_templates.h sit in one table; both
// address dialogs use the same kAddress controls under different ids and captions.
const DialogTemplate fwpush_dialogs[] = {
    {DLG_ADDRESS, "Enter QOX IP Address", 165, 181, template_font, 8, kAddress, TEMPLATE_COUNT(kAddress)},
    {DLG_ADDRESS_PHONE_PUSH, "Dialog", 164, 178, template_font, 8, kAddress, TEMPLATE_COUNT(kAddress)},
    warning_template,
    password_template,
    {DLG_CONFIRM, "Confirm Upgrade", 172, 166, template_font, 8, kConfirm, TEMPLATE_COUNT(kConfirm)},
    {DLG_CONFIRM_TWO_IMAGE, "Confirm Upgrade", 186, 198, template_font, 8, kConfirmTwoImage,
     TEMPLATE_COUNT(kConfirmTwoImage)},
    connecting_template,
    {DLG_UPLOAD, "Uploading Firmware To QOX", 303, 77, template_font, 8, kUpload, TEMPLATE_COUNT(kUpload)},
    {DLG_WAITING, "Waiting For Firmware Download Request From QOX", 270, 141, template_font, 8, kWaiting,
     TEMPLATE_COUNT(kWaiting)},
    {DLG_SUCCESS, "QOX Upgrade Successful!", 171, 126, template_font, 8, kSuccess, TEMPLATE_COUNT(kSuccess)},
    success_wide_template,
};
// Adding or removing a dialog means changing FWPUSH_DIALOG_COUNT too, or the build stops here.
static_assert(TEMPLATE_COUNT(fwpush_dialogs) == FWPUSH_DIALOG_COUNT, "fwpush_dialogs and its count");
