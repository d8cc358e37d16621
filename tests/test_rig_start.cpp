// The start geometry of a general set: the circle measured on every picture
// to a fraction of a pixel, headings spread evenly from 0, and the lens from
// the camera data where the lens database knows it, else the equidistant lens
// the three-part stitch assumes.

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include "common/thread_pool.h"
#include "engine/rig/rig_start.h"
#include "tests/fisheye_drawing.h"
#include "tests/test_support.h"

namespace {

TEST(RigStart, MeasuresEachCircleAndSpreadsTheHeadings)
{
    // Pictures of one set that differ in size and where the circle lies.
    const DrawnCircle circles[] = {{800, 500, 400.37, 250.62, 461.0},
                                   {820, 520, 411.81, 262.25, 470.4},
                                   {800, 500, 398.5, 247.1, 459.6},
                                   {800, 500, 401.2, 251.9, 461.0}};
    std::vector<PixelBuffer> pictures;
    for (int k = 0; k < 4; ++k)
        pictures.push_back(drawFisheye(circles[k], k));
    std::vector<const PixelBuffer*> pointers;
    for (const PixelBuffer& p : pictures)
        pointers.push_back(&p);
    RigGeometry start;
    RigStartNotes notes;
    std::string reason;
    ASSERT_TRUE(startRigGeometry(pointers, {}, start, notes, reason)) << reason;
    ASSERT_EQ(start.shots.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const RigShot& shot = start.shots[k];
        EXPECT_EQ(shot.width, circles[k].width);
        EXPECT_EQ(shot.height, circles[k].height);
        // The drawing counts rows from the bottom, the geometry from the top.
        EXPECT_NEAR(shot.circle.centreX, circles[k].centreX, 0.2) << k;
        EXPECT_NEAR(shot.circle.centreY, circles[k].height - circles[k].centreY, 0.2) << k;
        EXPECT_NEAR(shot.circle.radius, circles[k].diameter / 2, 0.3) << k;
        EXPECT_DOUBLE_EQ(shot.pose.yaw, 90.0 * k);
        EXPECT_EQ(shot.pose.pitch, 0);
        EXPECT_EQ(shot.pose.roll, 0);
    }
    EXPECT_EQ(notes.lensSource, RigLensSource::standard);
    EXPECT_EQ(start.lens.projection, LensProjection::equidistant);
    EXPECT_DOUBLE_EQ(start.lens.fieldOfView, 180.0 * 20 / 19);
}

// Each rim is followed along rays on the workers: the circles do not depend
// on how many there are.
TEST(RigStart, SameCirclesForEveryThreadCount)
{
    const DrawnCircle circles[] = {{800, 500, 400.37, 250.62, 461.0},
                                   {820, 520, 411.81, 262.25, 470.4},
                                   {800, 500, 398.5, 247.1, 459.6}};
    std::vector<PixelBuffer> pictures;
    for (int k = 0; k < 3; ++k)
        pictures.push_back(drawFisheye(circles[k], k));
    const std::vector<const PixelBuffer*> pointers{&pictures[0], &pictures[1], &pictures[2]};
    const int previous = workerThreadCount();
    std::vector<RigGeometry> found;
    for (int threads : {1, 2, 5}) {
        setWorkerThreadCount(threads);
        RigGeometry start;
        std::string reason;
        ASSERT_TRUE(startRigGeometry(pointers, {}, start, reason)) << reason;
        found.push_back(start);
    }
    setWorkerThreadCount(previous);
    for (size_t n = 1; n < found.size(); ++n)
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(found[n].shots[k].circle.centreX, found[0].shots[k].circle.centreX) << n << " " << k;
            EXPECT_EQ(found[n].shots[k].circle.centreY, found[0].shots[k].circle.centreY) << n << " " << k;
            EXPECT_EQ(found[n].shots[k].circle.radius, found[0].shots[k].circle.radius) << n << " " << k;
        }
}

TEST(RigStart, RefusesAPictureWithoutCircle)
{
    PixelBuffer circle = drawFisheye({800, 500, 400, 250, 460}, 0);
    PixelBuffer black;
    black.allocate(800, 500);
    RigGeometry start;
    std::string reason;
    EXPECT_FALSE(startRigGeometry({&circle, &black}, {}, start, reason));
    EXPECT_NE(reason.find("picture 2"), std::string::npos) << reason;
}

void writeCameraData(const std::string& path, const char* make, const char* model, const char* lens, int focal)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = make;
    exif["Exif.Image.Model"] = model;
    exif["Exif.Photo.LensModel"] = lens;
    exif["Exif.Photo.FocalLength"] = Exiv2::Rational(focal, 1);
    exif["Exif.Photo.FNumber"] = Exiv2::Rational(4, 1);
    image->writeMetadata();
}

TEST(RigStart, TakesTheLensFromTheCameraDataWhereItIsKnown)
{
    // A full-frame picture, 3:2, the circle nearly as high as the frame.
    ScratchFolder folder;
    const PixelBuffer picture = drawFisheye({960, 640, 480.3, 320.4, 632}, 0);
    struct Case {
        const char* name;
        const char* lens; // nullptr: no camera data at all
        RigLensSource source;
        LensProjection projection;
        double fieldFrom, fieldTo;
    };
    const Case cases[] = {
        {"none", nullptr, RigLensSource::standard, LensProjection::equidistant, 180.0 * 20 / 19, 180.0 * 20 / 19},
        {"unknown", "Nobody 3mm Fisheye", RigLensSource::standard, LensProjection::equidistant, 180.0 * 20 / 19,
         180.0 * 20 / 19},
        {"canon", "EF8-15mm f/4L FISHEYE USM", RigLensSource::database, LensProjection::equisolid, 185, 198},
    };
    for (const Case& c : cases) {
        const std::string path = folder.file(std::string(c.name) + ".jpg");
        writeJpeg(path, picture);
        if (c.lens)
            writeCameraData(path, "Canon", "Canon EOS 5D Mark III", c.lens, 8);
        RigGeometry start;
        RigStartNotes notes;
        std::string reason;
        ASSERT_TRUE(startRigGeometry({&picture}, {path}, start, notes, reason)) << reason;
        EXPECT_EQ(notes.lensSource, c.source) << c.name;
        EXPECT_EQ(start.lens.projection, c.projection) << c.name;
        EXPECT_GE(start.lens.fieldOfView, c.fieldFrom - 1e-9) << c.name;
        EXPECT_LE(start.lens.fieldOfView, c.fieldTo + 1e-9) << c.name;
        if (c.source == RigLensSource::database) {
            // The database's correction and fall-off, on the circle's radius.
            EXPECT_FALSE(notes.lensName.empty());
            EXPECT_NE(start.lens.a, 0);
            EXPECT_LT(start.lens.vignetteK1, 0);
            double radius = 0;
            ASSERT_TRUE(lensRadiusOfAngle(start.lens, start.lens.fieldOfView / 2 * kRigPi / 180, radius));
            EXPECT_NEAR(radius, 1, 1e-9);
        }
    }
}

} // namespace
