/*
 * Describes each shared dialog as data: every control row gives its id, kind, position, size,
 * style flags and starting text, and every DialogTemplate pairs a dialog id, caption, size, font
 * name and point size with its row array. The row arrays are static, so they are reached only
 * through the four exported templates. Texts left empty here are filled in when the dialog opens;
 * warning_dialog, for example, sets IDC_WARNING_TEXT.
 */
#include "shared_templates.h"

#include "dialog_ids.h"

const char template_font[] = "MS Sans Serif";

// Cancel, not Continue, is the default button here.
static const ControlTemplate kWarning[] = {
    {IDC_WARNING_TEXT, CTL_EDIT, 12, 13, 189, 95, RO_TEXT | ST_NOTABSTOP, ""},
    {IDC_OK, CTL_BUTTON, 41, 116, 50, 14, 0, "Continue"},
    {IDC_CANCEL, CTL_DEFAULT_BUTTON, 109, 116, 50, 14, 0, "Cancel"},
};

// The labels share UI_STATIC_ID because no code addresses them. The password edit carries
// ST_PASSWORD, so its typed text is masked.
static const ControlTemplate kPassword[] = {
    {IDC_INTRO_TEXT, CTL_EDIT, 15, 9, 165, 152, RO_TEXT, ""},
    {UI_STATIC_ID, CTL_LABEL, 18, 170, 44, 8, ST_RIGHT, "User"},
    {IDC_PASSWORD_USER, CTL_EDIT, 68, 168, 85, 14, ST_BORDER | ST_AUTOHSCROLL, ""},
    {UI_STATIC_ID, CTL_LABEL, 18, 191, 44, 8, ST_RIGHT, "Password"},
    {IDC_PASSWORD_PASSWORD, CTL_EDIT, 68, 186, 85, 14, ST_PASSWORD | ST_BORDER | ST_AUTOHSCROLL,
     ""},
    {IDC_OK, CTL_DEFAULT_BUTTON, 32, 210, 50, 14, 0, "OK"},
    {IDC_CANCEL, CTL_BUTTON, 104, 210, 50, 14, 0, "Cancel"},
};

// The bar has IDC_PROGRESS, the same id the progress dialogs drive.
static const ControlTemplate kConnecting[] = {
    {IDC_PROGRESS, CTL_PROGRESS, 22, 10, 141, 14, ST_BORDER, ""},
    {IDC_CANCEL, CTL_BUTTON, 65, 34, 50, 14, 0, "Cancel"},
};

// The web address label is a neutral placeholder of this build. The texts are not tab
// stops, so OK has the focus when the dialog opens.
static const ControlTemplate kSuccessWide[] = {
    {IDC_INTRO_TEXT, CTL_EDIT, 12, 8, 147, 30, RO_TEXT | ST_NOTABSTOP, ""},
    {IDC_SUCCESS_VERSION, CTL_EDIT, 25, 44, 121, 14,
     ST_READONLY | ST_CENTER | ST_BORDER | ST_NOTABSTOP, ""},
    {UI_STATIC_ID, CTL_LABEL, 10, 68, 151, 8, ST_CENTER, "support.qox-devices.example"},
    {IDC_OK, CTL_DEFAULT_BUTTON, 60, 100, 50, 14, 0, "OK"},
};

// TEMPLATE_COUNT takes each row count from its array, so a row added or removed keeps the count
// right.
const DialogTemplate warning_template = {
    DLG_WARNING, "QOX-4200 Firmware Upgrade", 204, 143, template_font, 8, kWarning,
    TEMPLATE_COUNT(kWarning)};
const DialogTemplate password_template = {
    DLG_PASSWORD, "Enter Password Information", 191, 236, template_font, 8, kPassword,
    TEMPLATE_COUNT(kPassword)};
const DialogTemplate connecting_template = {
    DLG_CONNECTING, "Connecting with QOX", 186, 55, template_font, 8, kConnecting,
    TEMPLATE_COUNT(kConnecting)};
const DialogTemplate success_wide_template = {
    DLG_SUCCESS_WIDE, "QOX Upgrade Successful!", 171, 126, template_font, 8, kSuccessWide,
    TEMPLATE_COUNT(kSuccessWide)};
