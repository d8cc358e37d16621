#include "engine/busy_step.h"

#include "engine/stitcher.h"
#include "engine/ui_hooks.h"

BusyStep::BusyStep(Stitcher& stitcher) : stitcher_(stitcher), wasBusy_(stitcher.project.busyFlag)
{
    stitcher_.project.busyFlag = true;
}

BusyStep::BusyStep(Stitcher& stitcher, const std::string& caption, Rgb text, Rgb background) : BusyStep(stitcher)
{
    callHook(stitcher_.uiHooks.setProgressCaption, caption, text, background);
}

BusyStep::~BusyStep()
{
    stitcher_.project.busyFlag = wasBusy_;
    // A hook that throws must not end the program from a destructor.
    try {
        callHook(stitcher_.uiHooks.resizeProgressBar, 0, kProgressBarHeight);
    } catch (...) {
    }
}
