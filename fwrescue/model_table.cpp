// The rows of fwrescue's model table (see model_table.h).
#include "model_table.h"

// Reflash waits in 32 ms units: how long each family writes its flash and restarts.
enum { WAIT_QOX3000 = 6250, WAIT_QOX7X7G = 3905, WAIT_OTHER = FWRESCUE_WAIT_UNKNOWN_MODEL };

const ModelRow fwrescue_models[FWRESCUE_MODEL_COUNT] = {
    // tag, bytes, any case, name, phone, reflash wait, wide success dialog
    {"qox5100", 7, 1, "QOX-5100", 0, WAIT_OTHER, 0},
    {"qox4200", 7, 1, "QOX-4100/4200", 0, WAIT_OTHER, 0},
    {"qox4202", 7, 1, "QOX-4202", 0, WAIT_OTHER, 0},
    {"qox4101", 7, 1, "QOX-4101", 0, WAIT_OTHER, 0},
    {"vElMoR9", 7, 1, "QOX-771/QOX-772", 1, WAIT_OTHER, 0},
    {"vElM710", 7, 1, "QOX-710", 1, WAIT_OTHER, 0},
    {"SvElMoM", 7, 1, "QOX-774/QOX-775", 1, WAIT_OTHER, 0},
    {"vElMoR6", 7, 1, "QOX-786", 1, WAIT_OTHER, 0},
    {"velmor", 6, 1, "QOX-740", 1, WAIT_OTHER, 0},
    {"qox6100", 7, 1, "QOX-6100", 0, WAIT_OTHER, 0},
    {"qox6102", 7, 1, "QOX-6102", 0, WAIT_OTHER, 0},
    {"QoX3000", 7, 1, "QOX3000", 0, WAIT_QOX3000, 0},
    {"QoX3300", 7, 1, "QOX3300", 0, WAIT_QOX3000, 1},
    {"SvElMo7", 7, 1, "QOX7x7g", 0, WAIT_QOX7X7G, 1},
    {"qox5102", 7, 1, "QOX-5102", 0, WAIT_OTHER, 0},
    {"QoX2000t", 8, 1, "QOX2000", 0, WAIT_OTHER, 0},
    {"qox2000", 7, 1, "QOX-2000", 0, WAIT_OTHER, 0},
    {"BrEnMaR", 7, 1, "HTA2", 0, WAIT_OTHER, 0},
    {"BmHtA2V3", 8, 1, "HTA2T", 0, WAIT_OTHER, 0},
};

static_assert(sizeof fwrescue_models / sizeof fwrescue_models[0] == FWRESCUE_MODEL_COUNT,
              "the count names every row");
