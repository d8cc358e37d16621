/*
 * Carries the engine's values to the Tools dialogs. installToolsEvents fills the hook table with
 * lambdas, which turn values into text or slider positions and hand them to the setters; these
 * reach the dialogs through forEachToolsDialog. The exception is setToolsTextIn, which addresses
 * one dialog by index. No value is kept here, so a dialog created after an event does not get that
 * value from this code.
 */
#include "app/views/tools_events.h"

#include <cstdio>

#include "app/views/tools_commands.h"
#include "app/views/tools_ids.h"
#include "app/views/window_set.h"
#include "engine/ui_hooks.h"
#include "platform/controls.h"

namespace {

constexpr Colour kChosenStepText = rgb(0, 255, 0), kChosenStepBack = rgb(128, 128, 128);
constexpr Colour kStepText = rgb(0, 0, 255), kStepBack = rgb(170, 170, 120);

// What the zoom field shows at the start of a panorama.
constexpr const char* kStartZoomText = "1.00";

template <typename Update>
void forEachToolsDialog(Update update)
{
    // Empty slots are skipped, so an event may arrive while some of the dialogs do not exist.
    for (PlatformWindow* dialog : windowSet.toolsDialogs)
        if (dialog)
            update(dialog);
}

std::string format(const char* pattern, double value)
{
    // Room for 31 characters and the terminator; snprintf cuts a longer number instead of
    // overrunning the buffer. 12.5 with "%.3f" gives "12.500".
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

void moveSliders(const int (&ids)[3], const std::array<int32_t, 3>& levels)
{
    // Pairs by position: ids[0] takes levels[0], so callers must list the ids in the order of the
    // levels.
    for (size_t k = 0; k < 3; ++k)
        moveToolsSlider(ids[k], static_cast<int>(levels[k]));
}

} // namespace

void setToolsText(int id, const std::string& text)
{
    forEachToolsDialog([&](PlatformWindow* dialog) { setControlText(dialog, id, text); });
}

void moveToolsSlider(int id, int position)
{
    forEachToolsDialog([&](PlatformWindow* dialog) { setSliderPosition(dialog, id, position); });
}

void selectToolsItem(int id, int index)
{
    forEachToolsDialog([&](PlatformWindow* dialog) { selectItem(dialog, id, index); });
}

void setToolsTextIn(int dialog, int id, const std::string& text)
{
    if (dialog >= kMainIndex && dialog <= kViewerIndex)
        setControlText(windowSet.toolsDialogs[dialog], id, text);
}

void showChosenStep(int multiplier)
{
    const struct {
        int id, multiplier;
    } labels[] = {{ToolsId::step1, 1}, {ToolsId::step3, 3}, {ToolsId::step5, 5}};
    // Every label is recoloured on each call, so the previous choice need not be remembered. For
    // 3, step3 turns green on grey while step1 and step5 return to blue; a multiplier other than
    // 1, 3 or 5 leaves none marked.
    for (const auto& label : labels) {
        const bool chosen = label.multiplier == multiplier;
        forEachToolsDialog([&](PlatformWindow* dialog) {
            setControlColours(dialog, label.id, chosen ? kChosenStepText : kStepText,
                              chosen ? kChosenStepBack : kStepBack);
        });
    }
}

void installToolsEvents(UiHooks& hooks)
{
    hooks.rotationChanged = [](float degrees) { setToolsText(ToolsId::rotationValue, format("%.2f", degrees)); };
    hooks.distancesChanged = [](float horizontal, float vertical) {
        setToolsText(ToolsId::verticalValue, format("%.3f", vertical));
        setToolsText(ToolsId::horizontalValue, format("%.3f", horizontal));
    };
    hooks.stitchPendingChanged = [](bool pending) { setToolsText(ToolsId::stitch, pending ? "Ready" : "Stitch"); };
    hooks.multiModeChanged = [](bool multi) { setToolsText(ToolsId::singleMulti, multi ? "multi" : "single"); };
    hooks.brightnessLevelsChanged = [](const std::array<int32_t, 3>& levels) {
        moveSliders({ToolsId::brightness1, ToolsId::brightness2, ToolsId::brightness3}, levels);
    };
    hooks.colourLevelsChanged = [](const std::array<int32_t, 3>& levels) {
        moveSliders({ToolsId::redLevel, ToolsId::greenLevel, ToolsId::blueLevel}, levels);
    };
    hooks.viewControlsReset = [] {
        setToolsText(ToolsId::zoomValue, kStartZoomText);
        showChosenStep(kStartStepSize);
    };
}
