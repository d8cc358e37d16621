#include "engine/settings_save.h"

#include <string>

#include "engine/ui_hooks.h"

bool saveSettingsFile(const UiHooks& uiHooks, SettingsWriteMode mode)
{
    const std::string reason = writeSettingsFile(mode);
    if (reason.empty())
        return true;
    callHook(uiHooks.settingsSaveFailed, settingsFilePath(), reason);
    return false;
}
