#pragma once
// The save commands' write of the settings file: a failure is told to the
// user through uiHooks.reportSaveFailure with the file and the reason.

#include "common/settings_record.h"

// True when the settings file was written.
bool saveSettingsFile(SettingsWriteMode mode);
