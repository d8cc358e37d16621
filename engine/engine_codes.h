#pragma once
// The engine's codes: stage codes of the compile driver, the warp's mappings,
// the work areas and the imposition pens. The numbers are the values the
// project state holds and the commands set.

#include <cstdint>

// Stage codes: the kind of correction a command starts.
enum StageCode : int32_t {
    kStageNone = 0,
    kStageBrightness = 10, // brightness and colour sliders
    kStageRotatePart1 = 12, // the rotation of part 1, 2 or 3: kStageRotatePart1 + part index
    kStageRotatePart2 = 13,
    kStageRotatePart3 = 14,
    kStageStitch = 60, // distances and the initial stitching
};

// The mapping of a warp job.
enum WarpMode : int32_t {
    kWarpStitch = 0,
    kWarpRotation = 1,
    kWarpLoadScale = 2,
    kWarpUniformScale = 4, // the nadir logo's strip
};

// The part the user works on. The values start at 2, so a part's index is
// its work area minus kWorkAreaPart1.
enum WorkArea : int32_t {
    kWorkAreaPart1 = 2,
    kWorkAreaPart2 = 3,
    kWorkAreaPart3 = 4,
};

// The pen that paints the imposition mask.
enum PenKind : int32_t {
    kPenStandard = 0,
    kPenPart1 = 1,
    kPenPart2 = 2,
    kPenPart3 = 3,
    kPenEraser = 4,
};

// How the overlaps of the parts are recomposed.
enum BlendMode : int32_t {
    kBlendCrossFade = 0, // the linear cross-fade of the seam size
    kBlendMultiBand = 1, // a seam line where the parts agree best, blended band by band
};
