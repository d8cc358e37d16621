#pragma once
// Undo of an automatic alignment. The alignment rebuilds the parts from the
// pictures and fixes them, which the preview-and-fix undo cannot take back;
// so the state it replaced is kept, and undo brings it back as long as the
// alignment is still the last change of the parts.

#include <array>
#include <cstdint>
#include <optional>

#include "common/pixel_buffer.h"
#include "common/settings_record.h"

struct Stitcher;

// What an alignment replaced, and the fingerprint of what it left.
struct AlignmentUndo {
    struct KeptState {
        std::array<PixelBuffer, 3> partSource, partImage;
        int32_t part2X, part2Y, part3X, part3Y;
        std::array<int32_t, 3> partBrightness;
        int32_t stageCode, previousStage;
        int32_t frameOffsetX, frameOffsetY;
        float workingFocus;
        SettingsRecord settings;
    };
    std::optional<KeptState> kept;
    uint64_t fingerprintAfter = 0;
};

// Keeps the parts, their places and levels, and the positioning and settings
// values the alignment writes.
void keepStateBeforeAlignment(Stitcher& stitcher);
// Notes the state the alignment left, so that a later change is recognised.
void noteStateAfterAlignment(Stitcher& stitcher);
// Restores the kept state when nothing has changed since the alignment and
// reassembles the panorama; false (and nothing done) otherwise.
bool undoAlignment(Stitcher& stitcher);
// Forgets the kept state (a new set).
void forgetAlignmentUndo(Stitcher& stitcher);
