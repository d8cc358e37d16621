#include "engine/projection.h"

#include "engine/panorama_project.h"

void updateProjection()
{
    project.pixelsPerRadian = static_cast<float>(project.panoramaWidth / project.angleSpan);
    project.radiansPerPixel = 1.0f / project.pixelsPerRadian;
    project.fisheyeScaleY = project.pixelsPerRadian / project.verticalDistance;
    project.fisheyeScaleX = project.pixelsPerRadian / project.horizontalDistance;
}
