// Lens projections and poses of the general fisheye path: a direction goes to
// the picture and back unchanged, and the axis and the rim land where the
// circle says.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/rig/rig_geometry.h"

namespace {

struct LensCase {
    LensProjection projection;
    double fieldOfView;
    double a, b, c;
};

class RigGeometryRoundTrip : public ::testing::TestWithParam<LensCase> {};

TEST_P(RigGeometryRoundTrip, DirectionToPictureAndBack)
{
    const LensCase& lensCase = GetParam();
    LensModel lens{lensCase.projection, lensCase.fieldOfView, lensCase.a, lensCase.b, lensCase.c};
    RigShot shot;
    shot.width = 4000;
    shot.height = 3000;
    shot.circle = {2003.25, 1498.5, 1480.0};
    shot.pose = {117.5, 1.7, -2.2};
    const RigRotation toWorld = cameraToWorld(shot.pose);
    const RigRotation toCamera = toWorld.transposed();

    // The axis is the circle's centre, the rim is its radius.
    double px = 0, py = 0;
    ASSERT_TRUE(worldToPicture(lens, shot, toCamera, toWorld.apply({0, 0, 1}), px, py));
    EXPECT_NEAR(px, shot.circle.centreX, 1e-9);
    EXPECT_NEAR(py, shot.circle.centreY, 1e-9);
    const double rim = lens.fieldOfView / 2 * kRigPi / 180;
    ASSERT_TRUE(worldToPicture(lens, shot, toCamera, toWorld.apply({std::sin(rim), 0, std::cos(rim)}), px, py));
    EXPECT_NEAR(px, shot.circle.centreX + shot.circle.radius, 1e-6);
    EXPECT_NEAR(py, shot.circle.centreY, 1e-6);

    for (double x = 10; x < 3990; x += 211)
        for (double y = 10; y < 2990; y += 173) {
            RigVector d;
            if (!pictureToWorld(lens, shot, toWorld, x, y, d))
                continue;
            EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0, 1e-12);
            ASSERT_TRUE(worldToPicture(lens, shot, toCamera, d, px, py));
            EXPECT_NEAR(px, x, 1e-6) << x << "," << y;
            EXPECT_NEAR(py, y, 1e-6) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Lenses, RigGeometryRoundTrip,
                         ::testing::Values(LensCase{LensProjection::equidistant, 190, 0, 0, 0},
                                           LensCase{LensProjection::equisolid, 185, 0.01, -0.02, 0.03},
                                           LensCase{LensProjection::stereographic, 180, 0, 0, 0},
                                           LensCase{LensProjection::orthographic, 180, 0, 0, 0}));

TEST(RigPose, YawPitchRollMoveTheAxisAndTheUpDirection)
{
    // Yaw 90 looks along +x; pitch 30 lifts the axis; roll 90 turns the
    // camera's up to the world's left of the axis.
    RigVector axis = cameraToWorld({90, 0, 0}).apply({0, 0, 1});
    EXPECT_NEAR(axis.x, 1, 1e-12);
    axis = cameraToWorld({0, 30, 0}).apply({0, 0, 1});
    EXPECT_NEAR(axis.y, 0.5, 1e-12);
    const RigVector up = cameraToWorld({0, 0, 90}).apply({0, 1, 0});
    EXPECT_NEAR(up.x, -1, 1e-12);
}

TEST(RigPanorama, PixelCentresGoToDirectionsAndBack)
{
    for (double x : {0.0, 17.0, 1999.0, 3999.0})
        for (double y : {0.0, 500.0, 1999.0}) {
            double bx = 0, by = 0;
            panoramaPosition(panoramaDirection(x, y, 4000, 2000), 4000, 2000, bx, by);
            EXPECT_NEAR(bx, x, 1e-9);
            EXPECT_NEAR(by, y, 1e-9);
        }
}

} // namespace
