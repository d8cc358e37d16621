#pragma once
// The window side of the Tools commands' hooks (views/view_hooks.h): the
// Tools dialogs of the window set and the two view windows as windows. The
// views themselves install their zoom, scroll and viewer-motion hooks.

void installToolsViewHooks();
