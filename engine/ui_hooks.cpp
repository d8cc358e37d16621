/*
 * Defines a namespace-scope UiHooks object that starts with no hooks installed.
 */
#include "engine/ui_hooks.h"

UiHooks uiHooks;
