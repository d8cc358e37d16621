// The matches fix the shots relative to each other only: the whole rig may
// turn about any axis without changing them. The turn about the vertical is
// fixed by the first shot's heading; the lean is chosen so that the shots are
// as level as they can be together (least sum of squared pitches and rolls),
// which keeps a camera that looks a little up or sideways on a level turn as
// it was and takes out a lean of the whole rig.

#include <cmath>

#include <ceres/ceres.h>
#include <ceres/rotation.h>

#include "engine/rig/rig_align_steps.h"

namespace {

constexpr double kDegree = kRigPi / 180;

// Pitch and roll of one shot after the rig is leant by an angle-axis turn
// about a horizontal axis (x, 0, z).
struct Levelness {
    std::array<double, 9> rotation; // the shot's camera-to-world, row-major

    template <typename T>
    bool operator()(const T* lean, T* residual) const
    {
        const T axis[3] = {lean[0], T(0), lean[1]};
        T g[9];
        ceres::AngleAxisToRotationMatrix(axis, ceres::RowMajorAdapter3x3(g));
        T m[9];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i * 3 + j] = g[i * 3] * rotation[size_t(j)] + g[i * 3 + 1] * rotation[size_t(3 + j)] +
                               g[i * 3 + 2] * rotation[size_t(6 + j)];
        using std::asin;
        using std::atan2;
        residual[0] = asin(m[5]);
        residual[1] = atan2(m[3], m[4]);
        return true;
    }
};

RigRotation aboutVertical(double degrees)
{
    const double h = degrees * kDegree;
    return {{std::cos(h), 0, std::sin(h), 0, 1, 0, -std::sin(h), 0, std::cos(h)}};
}

} // namespace

void levelRig(RigGeometry& g, double firstYaw)
{
    double lean[2] = {0, 0};
    std::vector<RigRotation> toWorld;
    ceres::Problem problem;
    for (const RigShot& s : g.shots) {
        toWorld.push_back(cameraToWorld(s.pose));
        problem.AddResidualBlock(new ceres::AutoDiffCostFunction<Levelness, 2, 2>(new Levelness{toWorld.back().m}),
                                 nullptr, lean);
    }
    ceres::Solver::Options options;
    options.logging_type = ceres::SILENT;
    options.num_threads = 1;
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    if (!summary.IsSolutionUsable())
        return;
    RigRotation leanRotation;
    const double axis[3] = {lean[0], 0, lean[1]};
    ceres::AngleAxisToRotationMatrix(axis, ceres::RowMajorAdapter3x3(leanRotation.m.data()));
    for (size_t k = 0; k < g.shots.size(); ++k)
        toWorld[k] = multiplyRotations(leanRotation, toWorld[k]);
    // Then the first shot back at its heading.
    const RigRotation turn = aboutVertical(firstYaw - poseOfRotation(toWorld[0]).yaw);
    for (size_t k = 0; k < g.shots.size(); ++k)
        g.shots[k].pose = poseOfRotation(multiplyRotations(turn, toWorld[k]));
    g.shots[0].pose.yaw = firstYaw;
}
