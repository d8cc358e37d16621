#include "engine/rig/rig_lens_lookup.h"

#include <lensfun.h>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "output/exiv2_lock.h"

namespace {

// Half the shorter side of a full-frame sensor, millimetres.
constexpr double kFullFrameHalfHeight = 12.0;
// Focus distance at which the database's vignetting is looked up: far.
constexpr float kFarFocus = 1000.0f;
// The widest field of view the search for the rim considers, degrees.
constexpr double kWidestField = 360.0;

std::string exifText(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end())
        return {};
    std::string text = it->toString();
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

double exifNumber(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0)
        return 0;
    const double value = it->toFloat(0);
    return std::isfinite(value) && value > 0 ? value : 0;
}

bool projectionOf(lfLensType type, LensProjection& projection)
{
    switch (type) {
    case LF_FISHEYE: projection = LensProjection::equidistant; return true;
    case LF_FISHEYE_EQUISOLID: projection = LensProjection::equisolid; return true;
    case LF_FISHEYE_STEREOGRAPHIC: projection = LensProjection::stereographic; return true;
    case LF_FISHEYE_ORTHOGRAPHIC: projection = LensProjection::orthographic; return true;
    default: return false;
    }
}

struct DatabaseDeleter {
    void operator()(lfDatabase* db) const { lf_db_destroy(db); }
};
struct ListDeleter {
    void operator()(void* list) const { lf_free(list); }
};

// The lens database, read once for the whole process: reading it parses some
// megabytes of XML (and switches LC_NUMERIC for the parse, process-wide), too
// much for every set of a batch. Lookups share it under its lock; the lenses
// they find point into it.
struct LensDatabase {
    LensDatabase() : db(lf_db_new())
    {
        if (db && lf_db_load(db.get()) != LF_NO_ERROR)
            db.reset();
    }
    std::mutex lock;
    std::unique_ptr<lfDatabase, DatabaseDeleter> db; // null when it cannot be read
};

LensDatabase& lensDatabase()
{
    static LensDatabase database;
    return database;
}

// The ideal radius of the projection for unit focal length.
double idealOfAngle(LensProjection projection, double theta)
{
    switch (projection) {
    case LensProjection::equidistant: return theta;
    case LensProjection::equisolid: return 2 * std::sin(theta / 2);
    case LensProjection::stereographic: return 2 * std::tan(theta / 2);
    case LensProjection::orthographic: return std::sin(theta);
    }
    return 0;
}

double largestAngle(LensProjection projection)
{
    const double pi = kRigPi;
    switch (projection) {
    case LensProjection::orthographic: return pi / 2;
    case LensProjection::stereographic: return pi * 0.99;
    default: return std::min(pi, kWidestField / 2 * pi / 180);
    }
}

} // namespace

bool readCameraData(const std::string& path, CameraData& camera)
{
    const std::lock_guard<std::mutex> hold(exiv2Lock());
    // The library would otherwise print its complaints about odd maker notes.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        if (!image.get())
            return false;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        if (exif.empty())
            return false;
        camera.make = exifText(exif, "Exif.Image.Make");
        camera.model = exifText(exif, "Exif.Image.Model");
        camera.lens = exifText(exif, "Exif.Photo.LensModel");
        camera.focalLength = exifNumber(exif, "Exif.Photo.FocalLength");
        camera.fNumber = exifNumber(exif, "Exif.Photo.FNumber");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool lookUpLens(const CameraData& camera, LensRecord& record)
{
    if (camera.lens.empty())
        return false;
    LensDatabase& database = lensDatabase();
    const std::lock_guard<std::mutex> hold(database.lock);
    lfDatabase* const db = database.db.get();
    if (!db)
        return false;
    const lfCamera* body = nullptr;
    std::unique_ptr<const lfCamera*, ListDeleter> bodies(
        lf_db_find_cameras(db, camera.make.c_str(), camera.model.c_str()));
    if (bodies && bodies.get()[0])
        body = bodies.get()[0];
    std::unique_ptr<const lfLens*, ListDeleter> lenses(
        lf_db_find_lenses_hd(db, body, nullptr, camera.lens.c_str(), 0));
    if (!lenses || !lenses.get()[0])
        return false;
    const lfLens* lens = lenses.get()[0];
    if (!projectionOf(lens->Type, record.projection))
        return false;
    record.name = lf_mlstr_get(lens->Model) ? lf_mlstr_get(lens->Model) : camera.lens;
    record.cropFactor = body && body->CropFactor > 0 ? body->CropFactor : (lens->CropFactor > 0 ? lens->CropFactor : 1);
    const float focal = static_cast<float>(camera.focalLength > 0 ? camera.focalLength : lens->MinFocal);
    lfLensCalibDistortion distortion{};
    if (focal > 0 && lf_lens_interpolate_distortion(lens, focal, &distortion)) {
        if (distortion.Model == LF_DIST_MODEL_PTLENS) {
            record.a = distortion.Terms[0], record.b = distortion.Terms[1], record.c = distortion.Terms[2];
            record.hasDistortion = true;
        } else if (distortion.Model == LF_DIST_MODEL_POLY3) {
            // r (1 - k1 + k1 r^2) is the radial form with a = 0, b = k1, c = 0.
            record.b = distortion.Terms[0];
            record.hasDistortion = true;
        }
    }
    lfLensCalibVignetting vignetting{};
    const float aperture = static_cast<float>(camera.fNumber > 0 ? camera.fNumber : lens->MinAperture);
    if (focal > 0 && aperture > 0 && lf_lens_interpolate_vignetting(lens, focal, aperture, kFarFocus, &vignetting) &&
        vignetting.Model == LF_VIGNETTING_MODEL_PA) {
        record.k1 = vignetting.Terms[0], record.k2 = vignetting.Terms[1], record.k3 = vignetting.Terms[2];
        record.hasVignetting = true;
    }
    return true;
}

bool lensFromRecord(const LensRecord& record, const CameraData& camera, double circleRadius, int32_t width,
                    int32_t height, LensModel& lens)
{
    if (!(camera.focalLength > 0) || !(circleRadius > 0) || width < 1 || height < 1 || !(record.cropFactor > 0))
        return false;
    // The database's distortion radius is 1 at half the shorter side.
    const double unit = std::min(width, height) / 2.0;
    const double focal = camera.focalLength * record.cropFactor / kFullFrameHalfHeight; // in that unit
    const double rim = circleRadius / unit;
    auto distorted = [&](double u) {
        const double d = 1 - record.a - record.b - record.c;
        return u * (((record.a * u + record.b) * u + record.c) * u + d);
    };
    // The angle whose image lies on the rim: bisection over a range where the
    // distorted radius grows with the angle.
    double low = 0, high = largestAngle(record.projection);
    if (distorted(focal * idealOfAngle(record.projection, high)) < rim)
        return false;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (distorted(focal * idealOfAngle(record.projection, mid)) < rim ? low : high) = mid;
    }
    const double rimAngle = (low + high) / 2;
    const double uRim = focal * idealOfAngle(record.projection, rimAngle);
    if (!(uRim > 0))
        return false;
    lens.projection = record.projection;
    lens.fieldOfView = 2 * rimAngle * 180 / kRigPi;
    // The same polynomial on the radius normalised to the rim's ideal radius,
    // scaled so that the rim stays on the circle.
    const double scale = uRim / distorted(uRim);
    lens.a = record.a * std::pow(uRim, 3) * scale;
    lens.b = record.b * uRim * uRim * scale;
    lens.c = record.c * uRim * scale;
    // Vignetting: the database's radius is 1 at half the frame's diagonal.
    const double s = circleRadius / (std::hypot(width, height) / 2);
    lens.vignetteK1 = record.k1 * s * s;
    lens.vignetteK2 = record.k2 * std::pow(s, 4);
    lens.vignetteK3 = record.k3 * std::pow(s, 6);
    return true;
}
