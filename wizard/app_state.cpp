/*
 * Holds the shared run record and the selected program variant.
 */
#include "app_state.h"
#include "variant.h"

AppState g_app;
const ProgramVariant* g_variant;
