#pragma once
// The logo converter's about box: the stitcher's about box in a smaller
// frame, with the converter's title line.

#include <QCursor>
#include <vector>

#include "app/common/about_box_ids.h"
#include "platform/controls.h"

const std::vector<ControlEntry>& nadirixAboutControlTable();

// Opens a new about box owned by owner; hand is the cursor over its links.
PlatformWindow* showNadirixAboutBox(PlatformWindow* owner, const QCursor& hand);
