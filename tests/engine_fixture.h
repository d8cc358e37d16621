#pragma once
// A small prepared panorama for the engine's assembly tests, with every seam
// and Clear Logic switch off, neutral levels and no window hooks.

#include <cstdint>
#include <functional>

#include "common/settings_record.h"
#include "engine/panorama_project.h"
#include "engine/ui_hooks.h"
#include "tests/fresh_state.h"

class EngineFixture : public FreshStateTest {
protected:
    // A new set of parts of side n in a fresh project, with default settings
    // and no hooks; what outlives a set (the nadir strip) stays.
    void prepare(int n)
    {
        settings = SettingsRecord{};
        uiHooks = UiHooks{};
        project = PanoramaProject{};
        preparePanorama(stitcher, n * 4 / 3, n);
    }

    // Level 128 gives colour offsets of 0, so panorama pixels equal part pixels.
    void zeroColourOffsets() { project.colourLevels = {128, 128, 128}; }

    // part is 0, 1, 2 for parts 1, 2, 3.
    void fillPart(int part, const std::function<uint32_t(int c, int r)>& value)
    {
        const int n = project.partWidth;
        for (int r = 1; r <= n; ++r)
            for (int c = 1; c <= n; ++c)
                project.partImage[part].at(c, r) = value(c, r);
    }
    void fillPart(int part, uint32_t value)
    {
        fillPart(part, [value](int, int) { return value; });
    }
    void fillPanorama(uint32_t value)
    {
        std::fill(project.panorama.pixels.begin(), project.panorama.pixels.end(), value);
    }
    static uint32_t grey(int v) { return packPixel(v, v, v); }
};
