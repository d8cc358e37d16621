#include "engine/ui_hooks.h"

UiHooks uiHooks;
int viewsCreated = 0;
