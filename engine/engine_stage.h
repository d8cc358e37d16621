#pragma once
// The long steps of the engine that the windows name while they run.

enum class EngineStage {
    loading,      // a fisheye set is read
    stitching,    // the stitch is fixed
    transforming, // a rotation is fixed
    aligning,     // the set's pictures are aligned
};
