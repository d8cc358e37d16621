/*
 * Loads a set's pictures in parallel, checks them in order, and then finds the geometry that goes
 * with them, either given by the caller or measured and, on request, aligned and fitted for light.
 * Both steps build their result in locals and hand it over only at the end, so a failure leaves
 * the caller's set or geometry as it was and gives the reason.
 */
#include "engine/rig/rig_set.h"

#include "acquisition/current_picture.h"
#include "common/thread_pool.h"
#include "engine/set_limits.h"
#include "engine/stitcher.h"

// The pointers refer to the set's own elements and hold only while the pictures vector keeps its
// storage.
std::vector<const PixelBuffer*> RigPictures::pointers() const
{
    std::vector<const PixelBuffer*> p;
    for (const PixelBuffer& picture : pictures)
        p.push_back(&picture);
    return p;
}

bool readRigPictures(Stitcher& stitcher, const std::vector<std::string>& paths, RigPictures& set,
                     std::string& reason)
{
    const size_t count = paths.size();
    std::vector<PixelBuffer> pictures(count);
    std::vector<std::string> reasons(count);
    // One char per picture, not vector<bool>, whose packed bits would make neighbouring writes
    // from different threads a data race.
    std::vector<char> read(count, 0);
    parallelFor(static_cast<int64_t>(count), 1, [&](int64_t begin, int64_t end) {
        for (int64_t k = begin; k < end; ++k)
            read[size_t(k)] = loadPictureFile(pictures[size_t(k)], paths[size_t(k)], &reasons[size_t(k)]);
    });
    // The width belongs to the tallest picture and is not the largest width: 4000 x 3000 and 5000
    // x 2000 give 4000 and 3000. Going through the pictures in order also reports the first bad
    // one, whichever thread finished first.
    int32_t tallest = 0, widest = 0;
    for (size_t k = 0; k < count; ++k) {
        if (!read[k]) {
            reason = "cannot read picture " + std::to_string(k + 1) + " (" + paths[k] + "): " + reasons[k];
            return false;
        }
        // Each picture must be a fisheye frame, and the panorama of the
        // tallest must fit on this machine.
        const std::string refusal = setSizeRefusal(pictures[k].width, pictures[k].height, UINT64_MAX);
        if (!refusal.empty()) {
            reason = "picture " + std::to_string(k + 1) + ": " + refusal;
            return false;
        }
        if (pictures[k].height > tallest)
            tallest = pictures[k].height, widest = pictures[k].width;
    }
    const std::string refusal = setSizeRefusal(widest, tallest, memoryAvailableForSet(stitcher));
    if (!refusal.empty()) {
        reason = refusal;
        return false;
    }
    set.paths = paths;
    set.pictures = std::move(pictures);
    return true;
}

namespace {

// An empty string means the geometry fits. The counts are compared first, so the loop can index
// both lists by the same k.
std::string givenGeometryMismatch(const RigPictures& set, const RigGeometry& given)
{
    if (given.shots.size() != set.pictures.size())
        return "the geometry is for " + std::to_string(given.shots.size()) + " shots, the set has " +
               std::to_string(set.pictures.size());
    for (size_t k = 0; k < given.shots.size(); ++k) {
        const RigShot& shot = given.shots[k];
        const PixelBuffer& picture = set.pictures[k];
        if (shot.width != picture.width || shot.height != picture.height)
            return "the geometry gives shot " + std::to_string(k + 1) + " a picture of " +
                   std::to_string(shot.width) + " x " + std::to_string(shot.height) + " pixels, " + set.paths[k] +
                   " has " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
    }
    return std::string();
}

} // namespace

bool findRigGeometry(const RigPictures& set, const RigSetOptions& options, RigSetGeometry& found,
                     std::string& reason)
{
    RigSetGeometry result;
    // A given geometry wins over align: the search and the light fit are skipped, and aligned
    // stays false.
    if (options.given) {
        reason = givenGeometryMismatch(set, *options.given);
        if (!reason.empty())
            return false;
        result.geometry = *options.given;
        found = result;
        return true;
    }
    if (!startRigGeometry(set.pointers(), set.paths, result.geometry, result.start, reason))
        return false;
    if (options.align) {
        if (!alignRig(set.pointers(), result.geometry, result.alignment, reason))
            return false;
        result.geometry = result.alignment.geometry;
        result.aligned = true;
        // The fit pairs views through the poses, so it runs on the aligned geometry. It writes the
        // gains into that geometry, which is then copied back to keep the alignment's copy the
        // same.
        result.photometry = fitRigPhotometry(set.pointers(), result.geometry);
        result.alignment.geometry = result.geometry;
    }
    found = result;
    return true;
}
