/*
 * Checks the options of a multi-shot fisheye set and writes it to a folder: one JPEG per shot,
 * optionally the true panorama, and a text file recording the parameters used. writeSynthRig
 * drives the rest: it validates first, then renders, impairs and saves shot after shot in one
 * reused buffer. Problems come back as a message, and an empty string means success. Since the
 * lens, poses and gains in the text are the ones rendered with, a fit can be compared against it.
 */
#include "tools/synth/synth_rig.h"

#include <cmath>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "imaging/atomic_file.h"
#include "output/bmp_writer.h"
#include "tools/synth/synth_set.h"

namespace {

// Indexed by the numeric value of the lens's projection, so the order must follow that of
// LensProjection.
const char* const kProjectionNames[] = {"equidistant", "equisolid", "stereographic", "orthographic"};

// Drops the four characters of ".jpg": name0001.jpg gives name0001. The name must have at least
// four characters, so call this after the options have been checked.
std::string stemOf(const std::string& name) { return name.substr(0, name.size() - 4); }

// Shots without an entry of their own are rendered at 0 EV.
double exposureOf(const SynthRigOptions& o, size_t k) { return k < o.exposure.size() ? o.exposure[k] : 0.0; }

// Expects files.pictures to hold a path for every shot and files.truth to be filled in if a
// panorama was written, so it has to run after those steps. Only file names are recorded, not
// folders, which keeps the text valid when the set is moved.
std::string describe(const SynthRigOptions& o, const SynthRigFiles& files, int32_t truthHeight)
{
    const LensModel& lens = o.geometry.lens;
    std::ostringstream t;
    // Stays in force for the whole stream: floating-point values get four decimals, while counts
    // and sizes print as plain integers.
    t << std::fixed << std::setprecision(4);
    t << "# Synthetic fisheye set made by velmora-cli synth\n";
    t << "scene = " << (o.sceneName.empty() ? std::string("built-in interior") : o.sceneName) << "\n";
    t << "lens = " << kProjectionNames[static_cast<int>(lens.projection)] << "\n";
    t << "field_of_view = " << lens.fieldOfView << " degrees across the circle\n";
    t << "radial_correction = " << lens.a << " " << lens.b << " " << lens.c
      << "   (a b c on the radius normalised to the circle)\n";
    t << "shots = " << o.geometry.shots.size() << "\n";
    t << "# picture: size, circle centre x y and radius (pixels from the top-left corner; pixel k spans k to "
         "k + 1), yaw pitch roll (degrees), exposure (EV)\n";
    for (size_t k = 0; k < o.geometry.shots.size(); ++k) {
        const RigShot& s = o.geometry.shots[k];
        t << "picture" << k + 1 << " = " << std::filesystem::path(files.pictures[k]).filename().string() << "   size "
          << s.width << " x " << s.height << ", circle " << s.circle.centreX << " " << s.circle.centreY << " "
          << s.circle.radius << ", pose " << s.pose.yaw << " " << s.pose.pitch << " " << s.pose.roll
          << ", exposure " << exposureOf(o, k) << "\n";
    }
    // Sets without impairments carry no gain or vignetting lines.
    if (o.photometry.any()) {
        for (size_t k = 0; k < o.geometry.shots.size(); ++k) {
            // Taken from the same function that the rendering uses, so the text cannot drift from
            // what was applied.
            const ShotGains g = synthShotGains(o.photometry, static_cast<int>(k));
            t << "picture" << k + 1 << "_gains = exposure " << g.exposure << ", white balance red "
              << g.whiteBalance[0] << " blue " << g.whiteBalance[2] << "   (on the code values)\n";
        }
        const Vignetting v = synthVignetting(o.photometry.vignetting);
        t << "vignetting = " << o.photometry.vignetting << "   (fall-off 1 + " << v.k1 << " r^2 + " << v.k2
          << " r^4, r = 1 on the circle's rim)\n";
    }
    t << "noise = " << o.quality.noise << " (standard deviation, 8-bit levels), seed " << o.quality.seed << "\n";
    t << "supersampling = " << o.quality.supersampling << " x " << o.quality.supersampling << "\n";
    t << "jpeg_quality = " << o.jpegQuality << ", chroma " << (o.chroma420 ? "4:2:0" : "4:4:4") << "\n";
    if (!files.truth.empty())
        t << "truth = " << std::filesystem::path(files.truth).filename().string() << "   " << 2 * truthHeight << " x "
          << truthHeight
          << ", equirectangular; column x (from the left edge) is heading 360 x / width degrees, the bottom row "
             "is the nadir, exposure 0 EV, no noise\n";
    return t.str();
}

} // namespace

// Builds a ring of identical shots, each with its circle in the middle of the picture. Only yaw is
// set; pitch and roll keep their defaults.
RigGeometry evenSynthRig(const LensModel& lens, int32_t shots, int32_t width, int32_t height, double diameter)
{
    RigGeometry g;
    g.lens = lens;
    for (int32_t k = 0; k < shots; ++k) {
        RigShot s;
        s.width = width;
        s.height = height;
        s.circle = {width / 2.0, height / 2.0, diameter / 2};
        // Four shots give yaws of 0, 90, 180 and 270 degrees. Multiplying by 360.0 first keeps the
        // division in floating point.
        s.pose.yaw = 360.0 * k / shots;
        g.shots.push_back(s);
    }
    return g;
}

// Returns the first problem found, or an empty string. The shot count is tested first because
// later steps read g.shots[0].
std::string checkSynthRigOptions(const SynthRigOptions& o)
{
    const RigGeometry& g = o.geometry;
    const int32_t shots = static_cast<int32_t>(g.shots.size());
    if (shots < kMinSynthRigShots || shots > kMaxSynthRigShots)
        return "a set has 2 to 8 shots";
    const LensModel& lens = g.lens;
    const double widest = lens.projection == LensProjection::orthographic ? 180 : 360;
    // This and the other negated ranges below also refuse NaN, which a plain "too small or too
    // large" test would let through.
    if (!(lens.fieldOfView >= 10 && lens.fieldOfView <= widest))
        return "field of view must be 10 to " + std::to_string(static_cast<int>(widest)) +
               " degrees for this projection";
    if (!(std::fabs(lens.a) <= 1 && std::fabs(lens.b) <= 1 && std::fabs(lens.c) <= 1))
        return "radial correction a, b and c must be -1 to 1";
    // The corrected radius must grow from the centre to the rim, or parts of
    // the circle would show the same ray twice.
    for (int i = 1; i <= 100; ++i) {
        // d makes a r^4 + b r^3 + c r^2 + d r equal 1 at the rim. The next line evaluates the
        // derivative of that polynomial at 100 radii. With a = b = 0 and c = -1, d is 2 and the
        // slope 2 - 2r reaches 0 at r = 1, so that lens is refused.
        const double r = i / 100.0, d = 1 - lens.a - lens.b - lens.c;
        if (((4 * lens.a * r + 3 * lens.b) * r + 2 * lens.c) * r + d <= 0)
            return "radial correction a, b, c must keep the radius growing up to the rim";
    }
    for (const RigShot& s : g.shots) {
        if (s.width < 16 || s.height < 16 || s.width > kMaxSynthSide || s.height > kMaxSynthSide)
            return "picture size must be 16 to " + std::to_string(kMaxSynthSide) + " pixels each way";
        // The radius must be positive because the fall-off divides by it.
        if (!(s.circle.radius > 0 && s.circle.radius <= 2.0 * kMaxSynthSide))
            return "circle diameter must be above 0";
        if (!(std::fabs(s.circle.centreX) <= 4.0 * kMaxSynthSide && std::fabs(s.circle.centreY) <= 4.0 * kMaxSynthSide))
            return "circle centre is too far outside the picture";
        if (!(std::fabs(s.pose.yaw) <= 720 && std::fabs(s.pose.pitch) <= 90 && std::fabs(s.pose.roll) <= 180))
            return "yaw must be -720 to 720, pitch -90 to 90 and roll -180 to 180 degrees";
    }
    if (o.quality.supersampling < 1 || o.quality.supersampling > 8)
        return "supersampling must be 1 to 8";
    if (!(o.quality.noise >= 0 && o.quality.noise <= 100))
        return "noise must be 0 to 100";
    // The real number of shots is passed because the function otherwise assumes a set of three
    // pictures.
    const std::string photometry = checkSynthPhotometry(o.photometry, o.geometry.shots.size());
    if (!photometry.empty())
        return photometry;
    for (double e : o.exposure)
        if (!(std::fabs(e) <= 10))
            return "exposure must be -10 to 10 EV";
    if (o.jpegQuality < 1 || o.jpegQuality > 100)
        return "JPEG quality must be 1 to 100";
    if (!isSynthFirstName(o.firstName))
        return "first name must be a file name like name0001.jpg: more than four characters before "
               "\".jpg\", the last four of them digits";
    // A truth height of 0 stands for the height of the first shot. writeSynthRig resolves it the
    // same way, and the two must agree or the size checked would not be the size written.
    if (o.writeTruth)
        return checkSynthTruth(o.firstName, o.truthName, o.truthHeight ? o.truthHeight : g.shots[0].height,
                               shots);
    return "";
}

// Stops at the first failure and returns its message. Files written up to then stay in the folder,
// and filesOut, which may be null, is filled only after everything has succeeded.
std::string writeSynthRig(const SynthScene& scene, const SynthRigOptions& o, SynthRigFiles* filesOut)
{
    // Checked before the folder is made, so that bad options leave nothing on disk.
    const std::string problem = checkSynthRigOptions(o);
    if (!problem.empty())
        return problem;
    std::filesystem::path folder;
    const std::string unmade = makeSynthFolder(o.folder, folder);
    if (!unmade.empty())
        return unmade;

    std::string reason;
    SynthRigFiles files;
    PixelBuffer picture;
    for (size_t k = 0; k < o.geometry.shots.size(); ++k) {
        // Pictures are numbered from 1 in their file names, while the shots, exposures and gains
        // are indexed from 0.
        files.pictures.push_back((folder / synthMemberName(o.firstName, static_cast<int>(k) + 1)).string());
        renderRigPicture(scene, o.geometry, static_cast<int32_t>(k), exposureOf(o, k), o.quality, picture);
        const ShotCircle& circle = o.geometry.shots[k].circle;
        // Runs on the encoded bytes, between rendering and JPEG compression. The noise is already
        // in the picture by then, so gains and fall-off scale it along with the image.
        applySynthPhotometry(o.photometry, static_cast<int>(k), circle.centreX, circle.centreY, circle.radius, picture);
        if (!writeSynthJpeg(files.pictures.back(), picture, o.jpegQuality, o.chroma420, reason))
            return "cannot write " + files.pictures.back() + ": " + reason;
    }
    // Worked out even when no truth is written, because describe takes it as an argument.
    const int32_t truthHeight = o.truthHeight ? o.truthHeight : o.geometry.shots[0].height;
    if (o.writeTruth) {
        files.truth = (folder / synthTruthName(o.firstName, o.truthName)).string();
        const std::string unwritten =
            writeSynthTruthFile(scene, truthHeight, o.quality, o.jpegQuality, o.chroma420, files.truth);
        if (!unwritten.empty())
            return unwritten;
    }
    // Written last, so the text describes pictures that have already been saved.
    files.parameters = (folder / (stemOf(o.firstName) + "_params.txt")).string();
    const std::string text = describe(o, files, truthHeight);
    if (!writeFileAtomically(files.parameters, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &reason))
        return "cannot write " + files.parameters + ": " + reason;
    if (filesOut)
        *filesOut = files;
    return "";
}
