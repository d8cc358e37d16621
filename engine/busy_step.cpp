#include "engine/busy_step.h"

#include "engine/stitcher.h"
#include "engine/ui_hooks.h"

BusyStep::BusyStep(Stitcher& stitcher) : stitcher_(stitcher), wasBusy_(stitcher.project.busyFlag)
{
    stitcher_.project.busyFlag = true;
}

BusyStep::BusyStep(Stitcher& stitcher, EngineStage stage) : BusyStep(stitcher)
{
    callHook(stitcher_.uiHooks.stageChanged, stage);
}

BusyStep::~BusyStep()
{
    stitcher_.project.busyFlag = wasBusy_;
    // A hook that throws must not end the program from a destructor.
    try {
        callHook(stitcher_.uiHooks.progressChanged, int64_t{0}, int64_t{1});
    } catch (...) {
    }
}
