// Feature matches between overlapping shots of a general set. Each overlap is
// rendered from both pictures into one small equirectangular view centred
// between the two optical axes, at the current geometry: there the fisheye is
// locally undistorted and a feature looks alike in both views, so SIFT finds
// it in both. Keypoints go back to picture positions through the same
// geometry, so the matches do not depend on how good that geometry was.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include "common/thread_pool.h"
#include "engine/rig/rig_align_steps.h"

namespace {

constexpr double kDegree = kRigPi / 180;
// Overlap views: how far they reach towards the poles.
constexpr double kViewMaxHalfWidthDegrees = 80;
constexpr double kViewHalfHeightDegrees = 70;
// Samples this close to the rim (fraction of the radius) stay out of the
// detection: the rim's edge is no feature of the scene.
constexpr double kRimMargin = 0.975;
// Pairs whose axes are this much less than the field of view apart overlap
// enough to match.
constexpr double kLeastOverlapDegrees = 8;
constexpr int kMostFeaturesPerView = 2000;
constexpr float kRatioTest = 0.8f;
constexpr double kContrastThreshold = 0.02;
// Views are searched in bands of about this many rows, each seen with this
// many rows more on both sides.
constexpr int32_t kBandRows = 240;
constexpr int32_t kBandMargin = 48;
// Rows of a view rendered in one piece, and features of one view matched in
// one piece: small enough to spread over every worker.
constexpr int32_t kRenderRows = 32;
constexpr int32_t kReducedRowsPerPiece = 16;
constexpr int32_t kQueriesPerPiece = 128;
// SIFT's octave of the picture doubled, the first one it searches.
constexpr int kDoubledOctave = -1;

RigVector normalise(RigVector v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

RigVector cross(RigVector a, RigVector b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(RigVector a, RigVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

RigVector axisOf(const ShotPose& pose) { return cameraToWorld(pose).apply({0, 0, 1}); }

// An equirectangular view: columns are longitude about the view's up axis,
// rows latitude, the centre looking along forward.
struct OverlapView {
    RigVector right, up, forward;
    double pixelsPerRadian = 0;
    int32_t width = 0, height = 0;

    RigVector direction(double u, double v) const
    {
        const double lon = (u - width / 2.0) / pixelsPerRadian, lat = (height / 2.0 - v) / pixelsPerRadian;
        const double x = std::sin(lon) * std::cos(lat), y = std::sin(lat), z = std::cos(lon) * std::cos(lat);
        return {right.x * x + up.x * y + forward.x * z, right.y * x + up.y * y + forward.y * z,
                right.z * x + up.z * y + forward.z * z};
    }
};

OverlapView makeView(RigVector forward, double halfWidth, double pixelsPerRadian)
{
    OverlapView view;
    view.forward = normalise(forward);
    RigVector worldUp{0, 1, 0};
    if (std::fabs(dot(worldUp, view.forward)) > 0.9)
        worldUp = {0, 0, 1};
    view.right = normalise(cross(worldUp, view.forward));
    view.up = cross(view.forward, view.right);
    view.pixelsPerRadian = pixelsPerRadian;
    view.width = std::max(32, static_cast<int32_t>(std::lround(2 * halfWidth * pixelsPerRadian)));
    view.height = static_cast<int32_t>(std::lround(2 * kViewHalfHeightDegrees * kDegree * pixelsPerRadian));
    return view;
}

// The views of the overlap of shots i and j: one between the axes, or, for
// axes nearly opposite, one on each side of the band they share.
std::vector<OverlapView> overlapViews(const RigGeometry& g, int32_t i, int32_t j, double pixelsPerRadian,
                                      double marginDegrees)
{
    const RigVector ai = axisOf(g.shots[size_t(i)].pose), aj = axisOf(g.shots[size_t(j)].pose);
    const double apart = std::acos(std::clamp(dot(ai, aj), -1.0, 1.0)) / kDegree;
    const double half = std::min(kViewMaxHalfWidthDegrees,
                                 g.lens.fieldOfView / 2 - apart / 2 + marginDegrees) * kDegree;
    const RigVector sum{ai.x + aj.x, ai.y + aj.y, ai.z + aj.z};
    if (std::sqrt(dot(sum, sum)) > 0.3)
        return {makeView(sum, half, pixelsPerRadian)};
    RigVector side = cross({0, 1, 0}, ai);
    if (dot(side, side) < 1e-6)
        side = cross({1, 0, 0}, ai);
    side = normalise(side);
    return {makeView(side, half, pixelsPerRadian), makeView({-side.x, -side.y, -side.z}, half, pixelsPerRadian)};
}

// Rows [first, end) of the view as shot k shows it, and where detection may
// look; image and mask come zeroed, view.height x view.width.
void renderRows(const RigGreyPicture& grey, const LensModel& lens, const RigShot& shot, const OverlapView& view,
                int32_t first, int32_t end, cv::Mat& image, cv::Mat& mask)
{
    const RigRotation toCamera = cameraToWorld(shot.pose).transposed();
    const double rim2 = std::pow(shot.circle.radius * kRimMargin, 2);
    for (int32_t v = first; v < end; ++v) {
        uint8_t* row = image.ptr<uint8_t>(v);
        uint8_t* inside = mask.ptr<uint8_t>(v);
        for (int32_t u = 0; u < view.width; ++u) {
            double px = 0, py = 0;
            if (!worldToPicture(lens, shot, toCamera, view.direction(u + 0.5, v + 0.5), px, py))
                continue;
            const double s = grey.sample(px, py);
            if (s < 0)
                continue;
            row[u] = static_cast<uint8_t>(std::lround(s));
            const double dx = px - shot.circle.centreX, dy = py - shot.circle.centreY;
            inside[u] = dx * dx + dy * dy < rim2 ? 255 : 0;
        }
    }
}

struct ViewFeatures {
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
};

int octaveOf(const cv::KeyPoint& k) { return static_cast<int8_t>(k.octave & 255); }

// Keypoints of rows [first, end) of a view, found on those rows and a margin
// around them so that the detector sees what lies beyond, in a fixed order so
// that the matches never depend on how the detector shared its work.
ViewFeatures detectBand(const cv::Mat& image, const cv::Mat& mask, int32_t first, int32_t end, int mostFeatures)
{
    const int32_t top = std::max(0, first - kBandMargin), bottom = std::min(image.rows, end + kBandMargin);
    const cv::Mat bandImage = image.rowRange(top, bottom), bandMask = mask.rowRange(top, bottom);
    cv::Ptr<cv::SIFT> sift = cv::SIFT::create(mostFeatures, 3, kContrastThreshold);
    // The descriptors come from the detection's own scale pyramid. Computed
    // afresh for the kept keypoints, SIFT builds that pyramid again from
    // their lowest octave: the same one whenever a kept keypoint lies in the
    // doubled octave, where the detection starts; otherwise they are
    // computed afresh as before.
    std::vector<cv::KeyPoint> detected;
    cv::Mat described;
    sift->detectAndCompute(bandImage, bandMask, detected, described);
    std::vector<int32_t> order;
    for (size_t n = 0; n < detected.size(); ++n)
        if (detected[n].pt.y + top >= first && detected[n].pt.y + top < end)
            order.push_back(int32_t(n));
    // Keypoints equal in all of these are the same keypoint.
    std::sort(order.begin(), order.end(), [&](int32_t i, int32_t j) {
        const cv::KeyPoint &a = detected[size_t(i)], &b = detected[size_t(j)];
        return std::tie(a.pt.y, a.pt.x, a.size, a.angle, a.response, a.octave) <
               std::tie(b.pt.y, b.pt.x, b.size, b.angle, b.response, b.octave);
    });
    ViewFeatures f;
    if (order.empty())
        return f;
    std::vector<cv::KeyPoint> found;
    for (int32_t n : order)
        found.push_back(detected[size_t(n)]);
    const bool samePyramid = std::any_of(found.begin(), found.end(),
                                         [](const cv::KeyPoint& k) { return octaveOf(k) == kDoubledOctave; });
    if (samePyramid) {
        f.descriptors.create(static_cast<int>(order.size()), described.cols, described.type());
        for (size_t n = 0; n < order.size(); ++n)
            described.row(order[n]).copyTo(f.descriptors.row(static_cast<int>(n)));
    } else {
        sift->compute(bandImage, found, f.descriptors);
    }
    for (cv::KeyPoint& k : found)
        k.pt.y += static_cast<float>(top);
    f.keypoints = found;
    return f;
}

struct RenderedView {
    cv::Mat image, mask;
};

struct PairJob {
    int32_t first = 0, second = 0;
    OverlapView view;
};

} // namespace

double RigGreyPicture::sample(double px, double py) const
{
    const double x = px / factor - 0.5, y = py / factor - 0.5;
    if (!(x >= 0 && y >= 0 && x <= width - 1 && y <= height - 1))
        return -1;
    const int32_t x0 = std::min(static_cast<int32_t>(x), width - 2 < 0 ? 0 : width - 2);
    const int32_t y0 = std::min(static_cast<int32_t>(y), height - 2 < 0 ? 0 : height - 2);
    const int32_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const double fx = x - x0, fy = y - y0;
    const uint8_t* g = grey.data();
    const double top = g[size_t(y0) * width + x0] * (1 - fx) + g[size_t(y0) * width + x1] * fx;
    const double bottom = g[size_t(y1) * width + x0] * (1 - fx) + g[size_t(y1) * width + x1] * fx;
    return top * (1 - fy) + bottom * fy;
}

std::vector<RigGreyPicture> rigGreyPictureSizes(const std::vector<const PixelBuffer*>& pictures,
                                                const RigGeometry& geometry, double targetRadius)
{
    std::vector<RigGreyPicture> greys(pictures.size());
    for (size_t k = 0; k < pictures.size(); ++k) {
        const PixelBuffer& p = *pictures[k];
        RigGreyPicture& g = greys[k];
        g.factor = std::max(1, static_cast<int32_t>(std::lround(geometry.shots[k].circle.radius / targetRadius)));
        g.width = std::max(1, p.width / g.factor);
        g.height = std::max(1, p.height / g.factor);
        g.grey.assign(size_t(g.width) * g.height, 0);
    }
    return greys;
}

void reduceRigRows(const PixelBuffer& p, RigGreyPicture& g, int32_t first, int32_t end)
{
    const int32_t f = g.factor;
    std::vector<uint32_t> sums(size_t(g.width));
    for (int32_t j = first; j < end; ++j) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int32_t dy = 0; dy < f; ++dy) {
            const int32_t rowFromTop = j * f + dy;
            if (rowFromTop >= p.height)
                break;
            const uint32_t* row = &p.pixels[size_t(p.height - 1 - rowFromTop) * p.width];
            for (int32_t i = 0; i < g.width; ++i)
                for (int32_t dx = 0; dx < f; ++dx) {
                    const uint32_t v = row[i * f + dx];
                    sums[size_t(i)] += pixelRed(v) * 77u + pixelGreen(v) * 150u + pixelBlue(v) * 29u;
                }
        }
        uint8_t* out = &g.grey[size_t(j) * g.width];
        const uint32_t divisor = 256u * uint32_t(f) * uint32_t(f);
        for (int32_t i = 0; i < g.width; ++i)
            out[i] = static_cast<uint8_t>((sums[size_t(i)] + divisor / 2) / divisor);
    }
}

std::vector<RigRowPiece> rigReducedRowPieces(const std::vector<RigGreyPicture>& greys)
{
    std::vector<RigRowPiece> pieces;
    for (size_t k = 0; k < greys.size(); ++k)
        for (int32_t first = 0; first < greys[k].height; first += kReducedRowsPerPiece)
            pieces.push_back({k, first, std::min(greys[k].height, first + kReducedRowsPerPiece)});
    return pieces;
}

std::vector<RigGreyPicture> reduceRigPictures(const std::vector<const PixelBuffer*>& pictures,
                                              const RigGeometry& geometry, double targetRadius)
{
    std::vector<RigGreyPicture> greys = rigGreyPictureSizes(pictures, geometry, targetRadius);
    const std::vector<RigRowPiece> pieces = rigReducedRowPieces(greys);
    parallelFor(static_cast<int64_t>(pieces.size()), 1, [&](int64_t begin, int64_t end) {
        for (int64_t n = begin; n < end; ++n) {
            const RigRowPiece& piece = pieces[size_t(n)];
            reduceRigRows(*pictures[piece.picture], greys[piece.picture], piece.first, piece.end);
        }
    });
    return greys;
}

std::vector<RigPairMatches> matchRigOverlaps(const std::vector<RigGreyPicture>& greys, const RigGeometry& g,
                                             double marginDegrees)
{
    // OpenCV's own threads stay idle: all work runs on the pool's threads.
    // The count is OpenCV's process-wide state, set once for every set; the
    // singleton behind Mat::zeros, which OpenCV makes on first use without a
    // barrier that readers on other threads pass, is made here too, before
    // sets aligned side by side reach it.
    static std::once_flag openCvReady;
    std::call_once(openCvReady, [] {
        cv::setNumThreads(0);
        const cv::Mat made = cv::Mat::zeros(1, 1, CV_8UC1);
    });
    const int32_t shots = static_cast<int32_t>(g.shots.size());
    double workRadius = 0;
    for (int32_t k = 0; k < shots; ++k)
        workRadius += g.shots[size_t(k)].circle.radius / greys[size_t(k)].factor / shots;
    const double pixelsPerRadian = workRadius / (g.lens.fieldOfView / 2 * kDegree);

    std::vector<PairJob> jobs;
    for (int32_t i = 0; i < shots; ++i)
        for (int32_t j = i + 1; j < shots; ++j) {
            const RigVector ai = axisOf(g.shots[size_t(i)].pose), aj = axisOf(g.shots[size_t(j)].pose);
            const double apart = std::acos(std::clamp(dot(ai, aj), -1.0, 1.0)) / kDegree;
            if (apart > g.lens.fieldOfView - kLeastOverlapDegrees)
                continue;
            for (const OverlapView& view : overlapViews(g, i, j, pixelsPerRadian, marginDegrees))
                jobs.push_back({i, j, view});
        }

    // Both views of every overlap are rendered side by side in pieces of
    // rows, then searched in bands of rows, so that the work spreads over
    // more threads than there are views; then each overlap's features are
    // matched, a piece of the first view's features at a time.
    struct Band {
        size_t view;
        int32_t first, end;
    };
    std::vector<RenderedView> views(2 * jobs.size());
    std::vector<Band> renderPieces;
    for (size_t n = 0; n < views.size(); ++n) {
        const OverlapView& view = jobs[n / 2].view;
        views[n].image = cv::Mat::zeros(view.height, view.width, CV_8UC1);
        views[n].mask = cv::Mat::zeros(view.height, view.width, CV_8UC1);
        for (int32_t first = 0; first < view.height; first += kRenderRows)
            renderPieces.push_back({n, first, std::min(view.height, first + kRenderRows)});
    }
    parallelFor(static_cast<int64_t>(renderPieces.size()), 1, [&](int64_t begin, int64_t end) {
        for (int64_t n = begin; n < end; ++n) {
            const Band& piece = renderPieces[size_t(n)];
            const PairJob& job = jobs[piece.view / 2];
            const int32_t k = piece.view % 2 ? job.second : job.first;
            renderRows(greys[size_t(k)], g.lens, g.shots[size_t(k)], job.view, piece.first, piece.end,
                       views[piece.view].image, views[piece.view].mask);
        }
    });
    std::vector<Band> bands;
    for (size_t n = 0; n < views.size(); ++n) {
        const int32_t rows = views[n].image.rows;
        const int32_t count = std::max(1, (rows + kBandRows / 2) / kBandRows);
        for (int32_t b = 0; b < count; ++b)
            bands.push_back({n, rows * b / count, rows * (b + 1) / count});
    }
    std::vector<ViewFeatures> bandFeatures(bands.size());
    parallelFor(static_cast<int64_t>(bands.size()), 1, [&](int64_t begin, int64_t end) {
        for (int64_t n = begin; n < end; ++n) {
            const Band& b = bands[size_t(n)];
            const RenderedView& v = views[b.view];
            const int most = std::max(1, kMostFeaturesPerView * (b.end - b.first) / std::max(1, v.image.rows));
            bandFeatures[size_t(n)] = detectBand(v.image, v.mask, b.first, b.end, most);
        }
    });
    std::vector<ViewFeatures> features(views.size());
    for (size_t n = 0; n < bands.size(); ++n) {
        ViewFeatures& f = features[bands[n].view];
        const ViewFeatures& part = bandFeatures[n];
        f.keypoints.insert(f.keypoints.end(), part.keypoints.begin(), part.keypoints.end());
        if (!part.descriptors.empty())
            f.descriptors.push_back(part.descriptors);
    }
    // Each feature of the first view finds its two nearest in the second on
    // its own, so pieces of the first view's features match alike.
    struct QueryPiece {
        size_t job;
        int32_t first, end;
    };
    std::vector<QueryPiece> queryPieces;
    for (size_t n = 0; n < jobs.size(); ++n) {
        const int32_t queries = static_cast<int32_t>(features[2 * n].keypoints.size());
        if (queries < 2 || features[2 * n + 1].keypoints.size() < 2)
            continue;
        for (int32_t first = 0; first < queries; first += kQueriesPerPiece)
            queryPieces.push_back({n, first, std::min(queries, first + kQueriesPerPiece)});
    }
    std::vector<std::vector<RigMatch>> found(queryPieces.size());
    parallelFor(static_cast<int64_t>(queryPieces.size()), 1, [&](int64_t begin, int64_t end) {
        for (int64_t n = begin; n < end; ++n) {
            const QueryPiece& piece = queryPieces[size_t(n)];
            const PairJob& job = jobs[piece.job];
            const RigShot& s1 = g.shots[size_t(job.first)];
            const RigShot& s2 = g.shots[size_t(job.second)];
            const ViewFeatures& f1 = features[2 * piece.job];
            const ViewFeatures& f2 = features[2 * piece.job + 1];
            std::vector<std::vector<cv::DMatch>> knn;
            cv::BFMatcher(cv::NORM_L2).knnMatch(f1.descriptors.rowRange(piece.first, piece.end), f2.descriptors, knn,
                                                2);
            const RigRotation toCamera1 = cameraToWorld(s1.pose).transposed();
            const RigRotation toCamera2 = cameraToWorld(s2.pose).transposed();
            for (const auto& pair : knn) {
                if (pair.size() < 2 || pair[0].distance >= kRatioTest * pair[1].distance)
                    continue;
                const cv::Point2f p1 = f1.keypoints[size_t(piece.first + pair[0].queryIdx)].pt;
                const cv::Point2f p2 = f2.keypoints[size_t(pair[0].trainIdx)].pt;
                RigMatch m;
                // OpenCV puts pixel centres on the integers.
                if (worldToPicture(g.lens, s1, toCamera1, job.view.direction(p1.x + 0.5, p1.y + 0.5), m.x1, m.y1) &&
                    worldToPicture(g.lens, s2, toCamera2, job.view.direction(p2.x + 0.5, p2.y + 0.5), m.x2, m.y2))
                    found[size_t(n)].push_back(m);
            }
        }
    });

    std::vector<RigPairMatches> pairs;
    size_t piece = 0;
    for (size_t n = 0; n < jobs.size(); ++n) {
        if (pairs.empty() || pairs.back().first != jobs[n].first || pairs.back().second != jobs[n].second)
            pairs.push_back({jobs[n].first, jobs[n].second, {}});
        for (; piece < queryPieces.size() && queryPieces[piece].job == n; ++piece)
            pairs.back().matches.insert(pairs.back().matches.end(), found[piece].begin(), found[piece].end());
    }
    return pairs;
}
