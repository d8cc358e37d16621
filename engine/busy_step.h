#pragma once
// A long step of the engine (a warp over the parts, a save, a load) locks the
// windows while it runs: they take no commands while project.busyFlag is set.

#include "engine/engine_stage.h"

struct Stitcher;

// Sets the busy flag, and reports the step's stage when it has one, for as
// long as the object lives. However the step ends, also by an exception, the
// flag goes back to what it was before (clear, unless an enclosing step runs)
// and the progress back to none done.
class BusyStep {
public:
    explicit BusyStep(Stitcher& stitcher);
    BusyStep(Stitcher& stitcher, EngineStage stage);
    ~BusyStep();
    BusyStep(const BusyStep&) = delete;
    BusyStep& operator=(const BusyStep&) = delete;

private:
    Stitcher& stitcher_;
    bool wasBusy_;
};
