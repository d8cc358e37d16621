/*
 * Defines the global Zentra view state, which starts at zoom 1.
 */
#include "views/zentra_state.h"

ZentraViewState zentraView;
