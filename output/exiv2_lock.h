#pragma once
// Exiv2 keeps its XMP toolkit, its namespace registry and its log level in
// process-wide state that is not safe to use from two threads at once, so
// every use of the library in this program holds this one lock: sets stitched
// side by side read their pictures' metadata one after another.

#include <mutex>

std::mutex& exiv2Lock();
