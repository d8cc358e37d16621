#pragma once
// The save commands' write of the settings file: a failure is reported
// through the hook settingsSaveFailed with the file and the reason.

#include "common/settings_record.h"

struct UiHooks;

// True when the settings file was written.
bool saveSettingsFile(const UiHooks& uiHooks, SettingsWriteMode mode);
