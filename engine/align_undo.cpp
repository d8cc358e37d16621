/*
 * Keeps one copy of the parts, places, levels and settings from before an alignment and puts it
 * back on request. The calls need a fixed order: keep the state, align, then note the fingerprint
 * of the result. Undo hashes the project again and goes ahead only when both numbers agree, so a
 * later edit of pixels, places or levels blocks it.
 */
#include "engine/align_undo.h"

#include "acquisition/fisheye_positioning.h"
#include "common/settings_record.h"
#include "engine/assembly.h"
#include "engine/brightness.h"
#include "engine/panorama_project.h"
#include "engine/stitcher.h"

namespace {

using KeptState = AlignmentUndo::KeptState;

uint64_t mix(uint64_t hash, uint64_t value)
{
    // Xor before multiply makes the result depend on order, so swapped pixels normally give
    // another number; the product wraps modulo 2^64.
    return (hash ^ value) * 0x100000001B3ull;
}

// What an alignment changes, folded into one number.
uint64_t fingerprint(const PanoramaProject& project)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const auto* buffers : {&project.partSource, &project.partImage})
        for (const PixelBuffer& b : *buffers)
            for (uint32_t p : b.pixels)
                hash = mix(hash, p);
    // Stage codes, positioning and settings are left out: changing those alone does not block an
    // undo.
    for (int32_t v : {project.part2X, project.part2Y, project.part3X, project.part3Y, project.partBrightness[0],
                      project.partBrightness[1], project.partBrightness[2], project.partWidth})
        hash = mix(hash, static_cast<uint32_t>(v));
    return hash;
}

} // namespace

void keepStateBeforeAlignment(Stitcher& stitcher)
{
    const PanoramaProject& project = stitcher.project;
    // The list fills KeptState by position and must follow its member order. An earlier kept state
    // is replaced, so there is one level of undo.
    stitcher.alignmentUndo.kept = KeptState{project.partSource,
                     project.partImage,
                     project.part2X,
                     project.part2Y,
                     project.part3X,
                     project.part3Y,
                     project.partBrightness,
                     project.stageCode,
                     project.previousStage,
                     stitcher.positioning.frameOffsetX,
                     stitcher.positioning.frameOffsetY,
                     stitcher.positioning.workingFocus,
                     stitcher.settings};
}

void noteStateAfterAlignment(Stitcher& stitcher)
{
    AlignmentUndo& undo = stitcher.alignmentUndo;
    if (undo.kept)
        undo.fingerprintAfter = fingerprint(stitcher.project);
}

bool undoAlignment(Stitcher& stitcher)
{
    PanoramaProject& project = stitcher.project;
    SettingsRecord& settings = stitcher.settings;
    std::optional<KeptState>& kept = stitcher.alignmentUndo.kept;
    // The width test comes first and spares hashing the pixels when the kept parts no longer fit.
    // A refused undo leaves the kept state in place.
    if (!kept || kept->partSource[0].width != project.partWidth ||
        fingerprint(project) != stitcher.alignmentUndo.fingerprintAfter)
        return false;
    KeptState& k = *kept;
    project.partSource = std::move(k.partSource);
    project.partImage = std::move(k.partImage);
    project.part2X = k.part2X, project.part2Y = k.part2Y;
    project.part3X = k.part3X, project.part3Y = k.part3Y;
    project.partBrightness = k.partBrightness;
    project.stageCode = k.stageCode, project.previousStage = k.previousStage;
    FisheyePositioning& positioning = stitcher.positioning;
    positioning.frameOffsetX = k.frameOffsetX, positioning.frameOffsetY = k.frameOffsetY;
    positioning.workingFocus = k.workingFocus;
    // Only the values the alignment writes; the rest of the record may have
    // been changed by the user since.
    settings.savedOffsetX = k.settings.savedOffsetX, settings.savedOffsetY = k.settings.savedOffsetY;
    settings.savedFocus = k.settings.savedFocus;
    settings.storedHorizontalDistance = k.settings.storedHorizontalDistance;
    settings.storedVerticalDistance = k.settings.storedVerticalDistance;
    settings.part3Offset = k.settings.part3Offset, settings.part2Offset = k.settings.part2Offset;
    // k refers into kept, so the reset waits until its last value is read; a second undo then
    // returns false.
    kept.reset();
    reportBrightnessLevels(stitcher);
    assemblePanorama(stitcher);
    return true;
}

void forgetAlignmentUndo(Stitcher& stitcher)
{
    // The fingerprint may stay, since undo looks at kept first.
    stitcher.alignmentUndo.kept.reset();
}
