#pragma once
// Nadirix's one dialog: the preview of the chosen logo, the folder's ".jpg"
// files, Browse, About, Convert with the save dialog, the status line and Exit.

#include <vector>

#include "common/sound_cues.h"
#include "logo_converter/logo_strip.h"
#include "platform/controls.h"

namespace NadirixId {
constexpr int preview = 100;
constexpr int fileList = 101;
constexpr int browse = 102;
constexpr int convert = 103;
constexpr int folderLabel = 104;
constexpr int about = 105;
constexpr int exit = 106;
constexpr int status = 107;
constexpr int noteCaption = 108;
constexpr int noteText = 109;
} // namespace NadirixId

const std::vector<ControlEntry>& nadirixControlTable();

// Start-up: lists the current directory, reads its first logo and shows the dialog.
PlatformWindow* createNadirixDialog();
// The logo the dialog has read.
const LogoSource& nadirixLogoSource();
// Nadirix's player; it has no sound switch, so every cue plays. Unset, cues are silent.
SoundOutput& nadirixSoundOutput();
// Whether the dialog is still open (Exit and the close box end it).
bool nadirixDialogOpen();

// The program: the dialog, until it ends.
int runNadirix();
