#include "engine/busy_step.h"

#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"

BusyStep::BusyStep() : wasBusy_(project.busyFlag)
{
    project.busyFlag = true;
}

BusyStep::BusyStep(const std::string& caption, Rgb text, Rgb background) : BusyStep()
{
    callHook(uiHooks.setProgressCaption, caption, text, background);
}

BusyStep::~BusyStep()
{
    project.busyFlag = wasBusy_;
    // A hook that throws must not end the program from a destructor.
    try {
        callHook(uiHooks.resizeProgressBar, 0, kProgressBarHeight);
    } catch (...) {
    }
}
