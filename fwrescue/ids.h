// Ids of fwrescue's own resources and of the controls that only fwrescue numbers its way.
// The ids both programs share are in core/dialog_ids.h.
#pragma once
#include "../wizard/dialog_ids.h"

enum FwrescueResourceId {
  FWRESCUE_FIRMWARE_ID = 112,  // "QOX_FIRMWARE": the image of both paths
  FWRESCUE_ICON_ID = 106
};

enum FwrescueControlId {
  FWRESCUE_IDC_WAITING_TEXT = 1032  // the waiting dialog's text (1022 in fwpush)
};
