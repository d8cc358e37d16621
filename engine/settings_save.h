#pragma once
// The save commands' write of the settings file: a failure is reported
// through the hook settingsSaveFailed with the file and the reason.

#include "common/settings_record.h"

struct Stitcher;

// Writes the stitcher's settings into the file of its settings folder; true
// when the file was written.
bool saveSettingsFile(const Stitcher& stitcher, SettingsWriteMode mode);
