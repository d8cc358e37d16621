/*
 * Passes a panorama change on: strip first, so the repaint includes it.
 */
#include "views/refresh_views.h"

#include "engine/nadir_logo.h"
#include "engine/ui_hooks.h"

void refreshViews()
{
    layNadirStrip();
    callHook(uiHooks.refreshViews);
}
