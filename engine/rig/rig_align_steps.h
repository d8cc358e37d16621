#pragma once
// The steps of the alignment of a general set, shared by its source files:
// reduced grey pictures, feature matches between overlapping shots, the
// rotation-model outlier rejection, the bundle adjustment and the
// photometric search.

#include <cstdint>
#include <vector>

#include "common/pixel_buffer.h"
#include "engine/rig/rig_geometry.h"

// A grey copy of a picture reduced by a whole factor, top row first: working
// pixel (i, j) is the mean of picture pixels factor i to factor (i + 1).
struct RigGreyPicture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t factor = 1;
    std::vector<uint8_t> grey;
    // Bilinear grey at a picture position (full-size pixels); -1 outside.
    double sample(double px, double py) const;
};

// Reduces each picture so that its circle's radius is near targetRadius
// working pixels (never enlarged). Runs on the worker threads.
std::vector<RigGreyPicture> reduceRigPictures(const std::vector<const PixelBuffer*>& pictures,
                                              const RigGeometry& geometry, double targetRadius);

// The same in steps, for callers that run the rows beside other work: the
// reduced pictures' sizes and factors (grey all 0), the pieces of rows to
// fill, and the filling of one piece (rows counted from the top).
struct RigRowPiece {
    size_t picture = 0;
    int32_t first = 0, end = 0;
};
std::vector<RigGreyPicture> rigGreyPictureSizes(const std::vector<const PixelBuffer*>& pictures,
                                                const RigGeometry& geometry, double targetRadius);
std::vector<RigRowPiece> rigReducedRowPieces(const std::vector<RigGreyPicture>& greys);
void reduceRigRows(const PixelBuffer& picture, RigGreyPicture& grey, int32_t first, int32_t end);

// One feature seen in two shots: positions on the full-size pictures.
struct RigMatch {
    double x1 = 0, y1 = 0; // in shot first
    double x2 = 0, y2 = 0; // in shot second
};

struct RigPairMatches {
    int32_t first = 0;
    int32_t second = 0;
    std::vector<RigMatch> matches;
};

// Pairs of shots whose circles overlap at the geometry, and the features
// matched in each overlap (ratio test applied, outliers still in). The views
// reach marginDegrees beyond the overlap, for a geometry that is off.
std::vector<RigPairMatches> matchRigOverlaps(const std::vector<RigGreyPicture>& greys, const RigGeometry& geometry,
                                             double marginDegrees);

// The matches of each pair that a single rotation between the two shots
// explains for the given lens, within thresholdPixels; also the rotation
// (camera second to camera first) that explains most.
struct RigPairRotation {
    RigRotation secondToFirst;
    std::vector<int32_t> inliers;
    double meanError = 0; // pixels, over the inliers
};
RigPairRotation fitPairRotation(const RigGeometry& geometry, const RigPairMatches& pair, double thresholdPixels,
                                uint32_t seed);

// Yaw, pitch and roll of a camera-to-world rotation.
ShotPose poseOfRotation(const RigRotation& cameraToWorldRotation);
RigRotation multiplyRotations(const RigRotation& p, const RigRotation& q);

// What the bundle adjustment may change besides the poses.
enum class RigRadialFreedom : int32_t {
    held = 0,   // a, b and c stay as they are
    bOnly = 1,  // b alone, the even term most lenses need
    all = 2,    // a, b and c
};

struct RigBundleFreedom {
    bool fieldOfView = true;
    RigRadialFreedom radial = RigRadialFreedom::held;
    bool circleCentres = false;
};

struct RigBundleResult {
    RigGeometry geometry;
    double rmsPixels = 0;  // reprojection error of the matches kept
    double cost = 0;       // robust cost at the end
    std::vector<std::vector<int32_t>> kept; // per pair, the matches kept
    bool converged = false;
};

// Refines the poses (the first shot's yaw held) and the lens from the matches
// of each pair (only those listed in use), with a robust loss. One thread.
RigBundleResult adjustRigBundle(const RigGeometry& start, const std::vector<RigPairMatches>& pairs,
                                const std::vector<std::vector<int32_t>>& use, const RigBundleFreedom& freedom,
                                double robustPixels);

// How many of a pair's matches the geometry explains within the bundle
// adjustment's outlier limit for this robust scale.
int32_t countConsistentMatches(const RigGeometry& geometry, const RigPairMatches& pair, double robustPixels);

// Leans the whole rig so that its shots are as level as they can be together
// (least sum of squared pitches and rolls), the first shot at firstYaw.
void levelRig(RigGeometry& geometry, double firstYaw);

// The photometric search: the poses and field of view that make the overlaps
// agree best in grey, from a coarse global search over headings and field of
// view. Returns the geometry and its mean grey difference in the overlaps.
RigGeometry searchRigPhotometric(const std::vector<const PixelBuffer*>& pictures, const RigGeometry& start,
                                 double& residual);
