/*
 * Hands all callers one mutex, created on the first call.
 */
#include "output/exiv2_lock.h"

std::mutex& exiv2Lock()
{
    static std::mutex lock;
    return lock;
}
