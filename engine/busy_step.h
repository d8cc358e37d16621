#pragma once
// A long step of the engine (a warp over the parts, a save, a load) locks the
// windows while it runs: they take no commands while project.busyFlag is set.

#include <string>

#include "common/ui_types.h"

struct Stitcher;

// The progress bar below the caption, in main-window dialog units.
constexpr int kProgressBarWidth = 112;
constexpr int kProgressBarHeight = 8;

// Sets the busy flag, and shows the step's caption when it has one, for as
// long as the object lives. However the step ends, also by an exception, the
// flag goes back to what it was before (clear, unless an enclosing step runs)
// and the progress bar back to 0.
class BusyStep {
public:
    explicit BusyStep(Stitcher& stitcher);
    BusyStep(Stitcher& stitcher, const std::string& caption, Rgb text, Rgb background);
    ~BusyStep();
    BusyStep(const BusyStep&) = delete;
    BusyStep& operator=(const BusyStep&) = delete;

private:
    Stitcher& stitcher_;
    bool wasBusy_;
};
