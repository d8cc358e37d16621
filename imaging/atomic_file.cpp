#include "imaging/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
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
constexpr size_t kLongestPidDigits = 10;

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
    if (dash == 0 || dash == std::string::npos || dash > kLongestPidDigits || rest.size() != dash + 1 + kRandomPartLength)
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

// The file a path names: its symbolic links followed, also a last one that
// names a file not made yet. Returns 0 or the error (ELOOP for a loop).
int followLinks(const std::string& path, std::string& target)
{
    constexpr int kMostLinks = 40; // as the kernel's own limit
    target = path;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat status {};
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return 0;
        std::string next(PATH_MAX, '\0');
        const ssize_t length = readlink(target.c_str(), next.data(), next.size());
        if (length < 0)
            return errno;
        next.resize(static_cast<size_t>(length));
        const size_t slash = target.rfind('/');
        if (next.empty() || (next[0] != '/' && slash != std::string::npos))
            next = target.substr(0, slash + 1) + next;
        target = next;
    }
    return ELOOP;
}

// The target's name as the temporary name starts, cut so that the whole
// temporary name stays within the longest name a folder can hold.
std::string temporaryStem(const std::string& name)
{
    const size_t suffix = std::strlen(kUnfinishedMarker) + kLongestPidDigits + 1 + kRandomPartLength;
    return name.substr(0, std::min(name.size(), size_t(NAME_MAX) - suffix));
}

// The file replaces an existing one with its mode and owner (the set-id bits
// only when the owner could be kept); a new file gets the usual permissions,
// mkstemp making it private.
void keepPermissions(int fd, const struct stat* existing)
{
    if (!existing) {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        return;
    }
    mode_t mode = existing->st_mode & 07777;
    if ((existing->st_uid != geteuid() || existing->st_gid != getegid()) &&
        fchown(fd, existing->st_uid, existing->st_gid) != 0)
        mode &= ~mode_t(S_ISUID | S_ISGID);
    fchmod(fd, mode);
}

} // namespace

bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size, std::string* reason)
{
    if (path.empty() || path.back() == '/')
        return fail(reason, EISDIR);
    std::string target;
    const int linkError = followLinks(path, target);
    if (linkError != 0)
        return fail(reason, linkError);
    struct stat existing {};
    const bool replacing = stat(target.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode))
        return fail(reason, EISDIR);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
    const std::string name = temporaryStem(slash == std::string::npos ? target : target.substr(slash + 1));
    removeStaleTemporaries(folder, name);

    std::string temporary = folder + name + kUnfinishedMarker + std::to_string(getpid()) + "-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return fail(reason, errno);
    keepPermissions(fd, replacing ? &existing : nullptr);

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
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        std::remove(temporary.c_str());
        return fail(reason, error);
    }
    return true;
}

std::string atomicWriteRefusal(const std::string& path)
{
    if (path.empty() || path.back() == '/')
        return std::strerror(EISDIR);
    std::string target;
    if (const int error = followLinks(path, target))
        return std::strerror(error);
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return std::strerror(EISDIR);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    // The temporary file is made in the folder, so the folder must take it.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return std::string();
}
