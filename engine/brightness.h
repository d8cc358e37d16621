#pragma once

struct Stitcher;
// Brightness of the parts: a constant offset per part set with the sliders,
// and the automatic normalisation of the colour channels of the three parts.

// Preview of part k's brightness level (k = 1, 2, 3): image = source + offset.
void applyPartBrightness(Stitcher& stitcher, int k);

// Commits the brightness offsets of all three parts into their sources.
void fixBrightness(Stitcher& stitcher);

// Reports the parts' brightness levels to the windows.
void reportBrightnessLevels(Stitcher& stitcher);

// Scales each colour channel of each part so the three parts share one mean
// (1.11 times their average) in a window near the top. fix = 0 works on the
// images (preview), fix = 1 on the sources, which are then copied to the images.
void normaliseBrightness(Stitcher& stitcher, int fix);
