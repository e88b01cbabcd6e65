// Ids of fwpush's own resources and of the controls that only fwpush numbers its way.
// The ids both programs share are in core/dialog_ids.h.
#pragma once
#include "../wizard/dialog_ids.h"

enum FwpushResourceId {
  FWPUSH_FIRMWARE_ID = 726,    // "QOX_FIRMWARE": the target image
  FWPUSH_TRANSITION_ID = 319,  // "QOX_FIRMWARE": transition image, two-image builds only
  FWPUSH_ICON_ID = 286
};

enum FwpushControlId {
  FWPUSH_IDC_WAITING_TEXT = 1022  // the waiting dialog's text (1032 in fwrescue)
};
