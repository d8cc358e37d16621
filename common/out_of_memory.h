#pragma once
// An allocation the machine could not give, with the bytes it asked for, so
// that a command can say what it was doing and how much it needed.

#include <cstddef>
#include <cstdio>
#include <new>
#include <string>

class OutOfMemory : public std::bad_alloc {
public:
    explicit OutOfMemory(size_t bytes) noexcept : bytes_(bytes) {}
    size_t bytes() const noexcept { return bytes_; }
    const char* what() const noexcept override { return "out of memory"; }

private:
    size_t bytes_;
};

// "12.9 GB", "110 MB", "640 kB": a size as people read it.
inline std::string readableBytes(double bytes)
{
    char text[32];
    if (bytes >= 1e9)
        std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    else if (bytes >= 1e6)
        std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
    else
        std::snprintf(text, sizeof text, "%.0f kB", bytes / 1e3);
    return text;
}

// "out of memory while STEP (SIZE needed)"; without the size when the
// failure does not carry it.
inline std::string outOfMemoryMessage(const std::string& step, const std::bad_alloc& failure)
{
    const auto* sized = dynamic_cast<const OutOfMemory*>(&failure);
    return "out of memory while " + step + (sized ? " (" + readableBytes(double(sized->bytes())) + " needed)" : "");
}
