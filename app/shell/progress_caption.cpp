/*
 * Shows the engine's current long step as a coloured label that widens with progress.
 * installProgressEvents puts two captureless handlers into the hooks: a stage change sets text and
 * colours, a progress report sets the width, and both end by repainting the label.
 */
#include "app/shell/progress_caption.h"

#include <QWidget>
#include <cstdint>
#include <string>

#include "app/shell/main_window.h"
#include "app/shell/main_window_labels.h"
#include "common/rounding.h"
#include "engine/ui_hooks.h"
#include "platform/controls.h"

namespace {

struct StageCaption {
    const char* text;
    Colour textColour, backColour;
};

StageCaption captionOf(EngineStage stage)
{
    constexpr Colour red = rgb(255, 0, 0), blue = rgb(0, 0, 255), yellow = rgb(255, 255, 0),
                     white = rgb(255, 255, 255);
    switch (stage) {
    case EngineStage::loading: return {" Loading", yellow, blue};
    case EngineStage::stitching: return {" Stitching", yellow, red};
    case EngineStage::transforming: return {" transform", red, white};
    case EngineStage::aligning: return {" Aligning", white, blue};
    }
    return {"", yellow, blue};
}

void repaintBar()
{
    // Does nothing before the main window or its label exists; repaint() draws at once, where
    // update() would wait for the event loop.
    if (QWidget* bar = mainWindow ? mainWindow->control(MainId::progressBar) : nullptr)
        bar->repaint();
}

} // namespace

void installProgressEvents(UiHooks& hooks)
{
    hooks.stageChanged = [](EngineStage stage) {
        const StageCaption caption = captionOf(stage);
        setControlText(mainWindow, MainId::progressBar, caption.text);
        setControlColours(mainWindow, MainId::progressBar, caption.textColour, caption.backColour);
        repaintBar();
    };
    hooks.progressChanged = [](int64_t done, int64_t total) {
        // Multiplying in double keeps the fraction: 25 done of 100 gives 112 * 25 / 100 = 28
        // units. A zero total gives width 0 instead of a division by zero.
        const int width =
            done > 0 && total > 0 ? roundHalfEven(static_cast<double>(kProgressBarWidth) * done / total) : 0;
        resizeControl(mainWindow, MainId::progressBar, width, kProgressBarHeight);
        repaintBar();
    };
}
