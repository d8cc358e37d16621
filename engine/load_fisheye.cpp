#include "engine/load_fisheye.h"

#include <utility>

#include "common/settings_record.h"
#include "common/settings_values.h"
#include "engine/busy_step.h"
#include "engine/panorama_project.h"
#include "engine/position_fisheye.h"
#include "engine/projection.h"
#include "engine/ui_hooks.h"
#include "engine/warp.h"
#include "engine/stitcher.h"

namespace {

// Index of the part that picture k of a set feeds: the pictures go to
// parts 1, 3, 2 in this order.
int partForPicture(int pictureNumber)
{
    return pictureNumber == 1 ? 0 : pictureNumber == 2 ? 2 : 1;
}

} // namespace

bool loadFisheyeIntoPart(Stitcher& stitcher, const std::string& path, int pictureNumber, const WarpPhotometry* photometry)
{
    UiHooks& uiHooks = stitcher.uiHooks;
    PanoramaProject& project = stitcher.project;
    callHook(uiHooks.repaintWindows);
    // The picture before this one is dead once this one is decoded: this
    // part's source takes its pages instead of fresh ones.
    PixelStore deadPicture;
    if (!positionFisheye(stitcher, trimBlanks(path), pictureNumber, deadPicture)) {
        project.setLoadAccepted = false;
        return false;
    }
    if (pictureNumber > 1 && !project.setLoadAccepted)
        return false;
    project.setLoadAccepted = true;

    project.workArea = kWorkAreaPart1;
    project.loadScaleX = project.loadScaleY = loadScaleFor(usableSavedFocus(stitcher.settings));
    const BusyStep busy(stitcher, EngineStage::loading);

    const int part = partForPicture(pictureNumber);
    project.partSource[part].touchPages(std::move(deadPicture));
    project.partImage[part].touchPages();
    WarpJob job = wholeBufferJob(project.partSource[part], project.fisheyeFrame);
    job.mode = kWarpLoadScale;
    job.scaleX = project.loadScaleX;
    job.scaleY = project.loadScaleY;
    job.photometry = photometry;
    warpImage(stitcher, job);

    copyPixelBuffer(project.partImage[part], project.partSource[part]);
    return true;
}
