/*
 * Writes the stitcher's settings to its settings folder. An empty reason means success; otherwise
 * the hook, if installed, gets path and reason.
 */
#include "engine/settings_save.h"

#include <string>

#include "engine/stitcher.h"
#include "engine/ui_hooks.h"

bool saveSettingsFile(const Stitcher& stitcher, SettingsWriteMode mode)
{
    const std::string reason = writeSettingsFile(stitcher.settings, stitcher.settingsFolder, mode);
    if (reason.empty())
        return true;
    callHook(stitcher.uiHooks.settingsSaveFailed, settingsFilePath(stitcher.settingsFolder), reason);
    return false;
}
