#include "imaging/atomic_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kRandomPartLength = 6; // mkstemp's XXXXXX

bool fail(std::string* reason, int error)
{
    if (reason)
        *reason = std::strerror(error);
    return false;
}

// The pid of a name "PID-XXXXXX" (after target + marker), or 0 when the name
// is not of that form.
pid_t writerOf(const std::string& rest)
{
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 10 || rest.size() != dash + 1 + kRandomPartLength)
        return 0;
    for (size_t i = 0; i < rest.size(); ++i)
        if (i != dash && !(i < dash ? std::isdigit(static_cast<unsigned char>(rest[i]))
                                    : std::isalnum(static_cast<unsigned char>(rest[i]))))
            return 0;
    const long long pid = std::stoll(rest.substr(0, dash));
    return pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files of earlier writes of this target whose writer
// is no longer running (or had this process's id, which writes one at a time).
void removeStaleTemporaries(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const std::string prefix = name + kUnfinishedMarker;
    while (const dirent* entry = readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (candidate.compare(0, prefix.size(), prefix) != 0)
            continue;
        const pid_t writer = writerOf(candidate.substr(prefix.size()));
        if (writer <= 0 || (writer != getpid() && !(kill(writer, 0) != 0 && errno == ESRCH)))
            continue;
        const std::string path = folder + candidate;
        struct stat status {};
        if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid())
            unlink(path.c_str());
    }
    closedir(dir);
}

} // namespace

bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size, std::string* reason)
{
    if (path.empty() || path.back() == '/')
        return fail(reason, EISDIR);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    removeStaleTemporaries(folder, name);

    std::string temporary = path + kUnfinishedMarker + std::to_string(getpid()) + "-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return fail(reason, errno);
    // mkstemp creates the file private; give it the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    int error = 0;
    size_t written = 0;
    while (error == 0 && written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n > 0)
            written += static_cast<size_t>(n);
        else if (n == 0)
            error = EIO;
        else if (errno != EINTR)
            error = errno;
    }
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        std::remove(temporary.c_str());
        return fail(reason, error);
    }
    return true;
}
