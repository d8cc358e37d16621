/*
 * Builds the line from the count outward: the rate joins only if it fits, the bar takes what
 * columns remain, and a final cut enforces the width.
 */
#include "tools/velmora_cli/batch_progress_line.h"

#include <algorithm>
#include <cstdio>

std::string batchProgressLine(size_t done, size_t total, double seconds, size_t columns)
{
    const size_t room = columns > 1 ? columns - 1 : 0;
    char counts[64];
    std::snprintf(counts, sizeof counts, "%zu/%zu sets", done, total);
    std::string text = counts;
    const double minutes = seconds / 60.0;
    const double perMinute = minutes > 0 ? double(done) / minutes : 0.0;
    if (perMinute > 0) {
        // Rounded to whole seconds: 3 of 10 sets in 90 s is 2 a minute, so the 7 left need 210 s,
        // shown as 3:30.
        const long left = long(double(total - done) / perMinute * 60.0 + 0.5);
        char rate[96];
        std::snprintf(rate, sizeof rate, "  %.1f sets/min  %ld:%02ld left", perMinute, left / 60, left % 60);
        if (text.size() + std::string(rate).size() <= room)
            text += rate;
    }
    // "[", the bar, "] " before the text.
    const size_t frame = 3;
    if (room >= text.size() + frame + kLeastBarWidth) {
        const size_t width = std::min(kMostBarWidth, room - text.size() - frame);
        // An empty batch shows a full bar, which also avoids dividing by zero.
        const size_t filled = total == 0 ? width : width * std::min(done, total) / total;
        text = "[" + std::string(filled, '#') + std::string(width - filled, '-') + "] " + text;
    }
    return text.substr(0, room);
}
