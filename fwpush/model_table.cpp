// The rows of fwpush's model table (see model_table.h).
#include "model_table.h"

// Reflash waits in 32 ms units: how long each family writes its flash and restarts.
enum { WAIT_QOX3000 = 6250, WAIT_QOX7X7G = 3279, WAIT_OTHER = FWPUSH_WAIT_UNKNOWN_MODEL };

const ModelRow fwpush_models[FWPUSH_MODEL_COUNT] = {
    // tag, bytes, any case, name, phone, reflash wait, wide success dialog
    {"qox5100", 7, 1, "QOX-5100", 0, WAIT_OTHER, 0},
    {"qox4200", 7, 1, "QOX-4100/4200", 0, WAIT_OTHER, 0},
    {"qox4101", 7, 1, "QOX-4101", 0, WAIT_OTHER, 0},
    {"velmor9", 7, 1, "QOX-771/772", 1, WAIT_OTHER, 0},
    {"velmor6", 7, 1, "QOX-786", 1, WAIT_OTHER, 0},
    {"SvElMoM", 7, 0, "QOX-774/775", 1, WAIT_OTHER, 0},
    {"vElM710", 7, 1, "QOX-710", 1, WAIT_OTHER, 0},
    {"velmor", 6, 1, "QOX-740", 1, WAIT_OTHER, 0},
    {"brenmar", 7, 1, "Brenmar HTA2", 0, WAIT_OTHER, 0},
    {"BmHtA2V3", 8, 1, "Brenmar HTA2T", 0, WAIT_OTHER, 0},
    {"QoX4202", 7, 0, "QOX-4202", 0, WAIT_OTHER, 0},
    {"QoX5102", 7, 0, "QOX-5102", 0, WAIT_OTHER, 0},
    {"QoX6102", 7, 0, "QOX-6102", 0, WAIT_OTHER, 0},
    {"qox6100", 7, 1, "QOX-6100", 0, WAIT_OTHER, 0},
    {"QoX2000t", 8, 0, "QOX2000", 0, WAIT_OTHER, 0},
    {"qox2000", 7, 1, "QOX-2000", 0, WAIT_OTHER, 0},
    {"QoX3000", 7, 0, "QOX3000", 0, WAIT_QOX3000, 0},
    {"QoX3300", 7, 0, "QOX3300", 0, WAIT_QOX3000, 1},
    {"SvElMo7", 7, 0, "QOX7x7g", 0, WAIT_QOX7X7G, 1},
};

static_assert(sizeof fwpush_models / sizeof fwpush_models[0] == FWPUSH_MODEL_COUNT,
              "the count names every row");
