#pragma once
// The save commands' write of the settings file: a failure is told to the
// user through the hook reportSaveFailure with the file and the reason.

#include "common/settings_record.h"

struct UiHooks;

// True when the settings file was written.
bool saveSettingsFile(const UiHooks& uiHooks, SettingsWriteMode mode);
