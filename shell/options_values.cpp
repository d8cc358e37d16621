/*
 * Supplies the options dialog's fixed lists and converts between field texts and numbers. Each
 * list is built on its first call and returned by reference, so callers share one copy.
 */
#include "shell/options_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/rounding.h"

const std::vector<std::string>& seamSizeItems()
{
    static const std::vector<std::string> items = {".30", ".40", ".45", ".48"};
    return items;
}

const std::vector<std::string>& compileModeItems()
{
    static const std::vector<std::string> items = {"Automatically", "Manually"};
    return items;
}

const std::vector<std::string>& fisheyeModeItems()
{
    static const std::vector<std::string> items = {"Portrait", "Landscape"};
    return items;
}

const std::vector<std::string>& viewerSizeItems()
{
    static const std::vector<std::string> items = {"300x200", "320x240", "360x270", "400x300", "480x360", "640x480"};
    return items;
}

const std::vector<std::string>& jpegQualityItems()
{
    static const std::vector<std::string> items = [] {
        std::vector<std::string> qualities;
        // Runs from 65 (k = 1) to 100 (k = 8) in steps of 5.
        for (int k = 1; k <= 8; ++k)
            qualities.push_back(std::to_string(60 + 5 * k));
        return qualities;
    }();
    return items;
}

double numberOf(const std::string& text)
{
    const double value = std::strtod(text.c_str(), nullptr);
    // strtod also accepts "inf" and "nan"; both become 0, as does an overflowing "1e999", instead
    // of reaching the clamp.
    return std::isfinite(value) ? value : 0.0;
}

double limitedNumberOf(const std::string& text, double low, double high)
{
    return std::clamp(numberOf(text), low, high);
}

int32_t partOffsetOf(const std::string& text)
{
    // Limiting comes before rounding, so the result fits: "250" gives 100, "2.5" gives 2.
    return roundHalfEven(limitedNumberOf(text, -100.0, 100.0));
}

std::string threeDecimals(double value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}
