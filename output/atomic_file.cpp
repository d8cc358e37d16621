/*
 * Creates a temporary file, writes every byte, closes it and renames it over the target; a failed
 * write, close or rename removes the temporary file and leaves its cause in errno.
 */
#include "output/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // In the target's own directory, so that rename stays within one file system.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file private; give it the usual permissions.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once.
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    bool ok = true;
    int error = 0;
    size_t written = 0;
    while (ok && written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else {
            ok = false;
            error = n < 0 ? errno : ENOSPC;
        }
    }
    // close can still report a failed write; an earlier error is kept.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        std::remove(temporary.c_str());
        errno = error; // the cause, not the clean-up's result
    }
    return ok;
}
