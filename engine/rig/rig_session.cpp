/*
 * Holds a set's fixed and previewed geometry and copies between them: a correction writes the
 * fixed value plus a change into the preview, a fix copies the preview over the fixed geometry,
 * and undo takes the last one back from a stack. Opening and aligning set both geometries alike,
 * so nothing is pending afterwards. The old fixed geometry must go on the stack before it is
 * overwritten.
 */
#include "engine/rig/rig_session.h"

#include <cmath>

namespace {

bool samePose(const ShotPose& a, const ShotPose& b)
{
    return a.yaw == b.yaw && a.pitch == b.pitch && a.roll == b.roll;
}

// Compares only poses and exposures, the values previewRigCorrection can change. Equality is
// exact: a preview set back to 0 degrees or factor 1 gives the fixed value again and is no longer
// pending.
bool sameGeometry(const RigGeometry& a, const RigGeometry& b)
{
    if (a.shots.size() != b.shots.size())
        return false;
    for (size_t k = 0; k < a.shots.size(); ++k)
        if (!samePose(a.shots[k].pose, b.shots[k].pose) ||
            a.shots[k].photometry.exposure != b.shots[k].photometry.exposure)
            return false;
    return true;
}

// Whatever is not yaw or pitch lands on roll, so callers must branch off brightness first.
double& poseValue(ShotPose& pose, RigCorrection correction)
{
    return correction == RigCorrection::yaw ? pose.yaw : correction == RigCorrection::pitch ? pose.pitch : pose.roll;
}

} // namespace

bool openRigSession(Stitcher& stitcher, RigSession& session, const std::vector<std::string>& paths,
                    std::string& reason)
{
    RigSession opened;
    RigSetGeometry found;
    if (!readRigPictures(stitcher, paths, opened.set, reason) || !findRigGeometry(opened.set, RigSetOptions{}, found, reason))
        return false;
    opened.fixed = opened.preview = found.geometry;
    session = std::move(opened);
    return true;
}

// The search starts from the fixed geometry, so success discards a preview still pending; failure
// leaves the session unchanged.
bool alignRigSession(RigSession& session, std::string& reason)
{
    RigAlignResult result;
    if (!session.open() || !alignRig(session.set.pointers(), session.fixed, result, reason))
        return false;
    session.undo.push_back(session.fixed);
    session.fixed = session.preview = result.geometry;
    return true;
}

double rigCorrectionValue(const RigSession& session, RigCorrection correction)
{
    if (!session.open())
        return correction == RigCorrection::brightness ? 1 : 0;
    const RigShot& fixed = session.fixed.shots[size_t(session.shot)];
    const RigShot& shown = session.preview.shots[size_t(session.shot)];
    // Inverse of the preview's division: fixed exposure 1.0 shown at 0.5 reads as factor 2.
    if (correction == RigCorrection::brightness)
        return fixed.photometry.exposure / shown.photometry.exposure;
    ShotPose a = fixed.pose, b = shown.pose;
    return poseValue(b, correction) - poseValue(a, correction);
}

void previewRigCorrection(RigSession& session, RigCorrection correction, double value)
{
    if (!session.open())
        return;
    for (size_t k = 0; k < session.preview.shots.size(); ++k) {
        if (!session.allShots && k != size_t(session.shot))
            continue;
        // Starting from the fixed value keeps repeated previews from adding up: yaw 90 with 5,
        // then 8, gives 98, not 103.
        const RigShot& fixed = session.fixed.shots[k];
        RigShot& shown = session.preview.shots[k];
        if (correction == RigCorrection::brightness) {
            // The warp divides by the exposure: a brighter shot has less.
            if (value > 0 && std::isfinite(value))
                shown.photometry.exposure = fixed.photometry.exposure / value;
        } else {
            ShotPose pose = fixed.pose;
            poseValue(shown.pose, correction) = poseValue(pose, correction) + value;
        }
    }
}

bool rigCorrectionPending(const RigSession& session)
{
    return session.open() && !sameGeometry(session.fixed, session.preview);
}

bool fixRigCorrection(RigSession& session)
{
    if (!rigCorrectionPending(session))
        return false;
    session.undo.push_back(session.fixed);
    session.fixed = session.preview;
    return true;
}

bool undoRigCorrection(RigSession& session)
{
    if (rigCorrectionPending(session)) {
        session.preview = session.fixed;
        return true;
    }
    if (session.undo.empty())
        return false;
    session.fixed = session.preview = session.undo.back();
    session.undo.pop_back();
    return true;
}

void chooseRigShot(RigSession& session, int32_t step)
{
    // The second remainder handles negative steps: with 4 shots, -1 from shot 0 gives -1, then (-1
    // + 4) % 4 = 3.
    const int32_t count = static_cast<int32_t>(session.fixed.shots.size());
    if (count > 0)
        session.shot = ((session.shot + step) % count + count) % count;
}
