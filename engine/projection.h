#pragma once

// Recomputes the derived projection values from angleSpan and the distances.
void updateProjection();
