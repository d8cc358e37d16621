#pragma once
// The main window's progress caption (label MainId::progressBar): the name
// of the long step that runs, in its colours, and a width that grows with the
// step's progress.

struct UiHooks;

// The progress bar's full width and its height, in main-window dialog units.
constexpr int kProgressBarWidth = 112;
constexpr int kProgressBarHeight = 8;

// Connects the engine's stage and progress events to the caption.
void installProgressEvents(UiHooks& hooks);
