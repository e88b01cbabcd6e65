// Rules of the dialogs that every backend and front end must apply alike.
#include "ui.h"

bool ui_is_tab_stop(ControlKind kind, unsigned style) {
  if (style & ST_NOTABSTOP) return false;
  switch (kind) {
    case CTL_BUTTON:
    case CTL_DEFAULT_BUTTON:
    case CTL_EDIT:  // read-only ones too, as the Windows dialog manager has it
    case CTL_DROPDOWN:
    case CTL_IPADDRESS:
      return true;
    default:
      return false;
  }
}
