#include "common/memory_room.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

// A "Name: value kB" line of a /proc file, in bytes; 0 when absent.
uint64_t procKilobytes(const char* file, const std::string& name)
{
    std::ifstream info(file);
    std::string key;
    uint64_t kilobytes = 0;
    while (info >> key) {
        if (key == name + ":" && info >> kilobytes)
            return kilobytes * 1024;
        info.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// A number file of a control group; kUnlimited for "max" or when unreadable.
uint64_t groupNumber(const std::string& path)
{
    std::ifstream file(path);
    uint64_t value = 0;
    return file >> value ? value : kUnlimited;
}

bool isFolder(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A "key value" line of a group's memory.stat; 0 when absent.
uint64_t groupStat(const std::string& path, const std::string& name)
{
    std::ifstream file(path);
    std::string key;
    uint64_t value = 0;
    while (file >> key >> value)
        if (key == name)
            return value;
    return 0;
}

struct GroupFiles {
    const char* limit;
    const char* usage;
    const char* reclaimable; // the file cache the kernel gives back first (memory.stat)
};
constexpr GroupFiles kUnifiedFiles{"memory.max", "memory.current", "inactive_file"};
constexpr GroupFiles kMemoryV1Files{"memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file"};

// The room the groups from folder up to mountPoint leave, each its limit
// less its use, where the use leaves out the file cache that is given back.
uint64_t groupChainRoom(std::string folder, const std::string& mountPoint, const GroupFiles& files)
{
    uint64_t room = kUnlimited;
    for (;;) {
        const uint64_t limit = groupNumber(folder + "/" + files.limit);
        if (limit != kUnlimited) {
            const uint64_t usage = groupNumber(folder + "/" + files.usage);
            const uint64_t cache = groupStat(folder + "/memory.stat", files.reclaimable);
            room = std::min(room, roomUnder(limit, usage == kUnlimited ? 0 : usage - std::min(usage, cache)));
        }
        if (folder.size() <= mountPoint.size())
            return room;
        folder.erase(folder.rfind('/'));
    }
}

struct GroupMount {
    std::string point, root;
};

// The mount of the unified hierarchy (v2) or of v1's memory controller.
bool findGroupMount(bool unified, GroupMount& mount)
{
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point, field;
        fields >> id >> parent >> device >> root >> point;
        while (fields >> field && field != "-") {
        }
        std::string type, source, options;
        fields >> type >> source >> options;
        const bool memoryV1 = type == "cgroup" && ("," + options + ",").find(",memory,") != std::string::npos;
        if (unified ? type == "cgroup2" : memoryV1) {
            mount = {point, root};
            return true;
        }
    }
    return false;
}

// This process's group path in the unified hierarchy or v1's memory one.
bool findGroupPath(bool unified, std::string& path)
{
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const bool match = unified ? line.compare(0, first, "0") == 0 && controllers.empty()
                                   : ("," + controllers + ",").find(",memory,") != std::string::npos;
        if (match) {
            path = line.substr(second + 1);
            return true;
        }
    }
    return false;
}

uint64_t controlGroupRoom(bool unified)
{
    GroupMount mount;
    std::string path;
    if (!findGroupMount(unified, mount) || !findGroupPath(unified, path))
        return kUnlimited;
    const std::string folder = controlGroupFolder(mount.point, mount.root, path);
    return groupChainRoom(folder, mount.point, unified ? kUnifiedFiles : kMemoryV1Files);
}

// The room a resource limit leaves over what the process has of it.
uint64_t processLimitRoom(int resource, const char* usedField)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnlimited;
    return roomUnder(limit.rlim_cur, procKilobytes("/proc/self/status", usedField));
}

} // namespace

uint64_t roomUnder(uint64_t limit, uint64_t used)
{
    if (limit == kUnlimited)
        return kUnlimited;
    return limit > used ? limit - used : 0;
}

std::string controlGroupFolder(const std::string& mountPoint, const std::string& mountRoot,
                               const std::string& groupPath)
{
    // The group's path is seen from the hierarchy's root; the mount shows
    // the part below mountRoot.
    std::string below = groupPath;
    if (mountRoot != "/") {
        if (below.compare(0, mountRoot.size(), mountRoot) != 0)
            return mountPoint;
        below.erase(0, mountRoot.size());
    }
    while (!below.empty() && below.back() == '/')
        below.pop_back();
    const std::string folder = mountPoint + below;
    return isFolder(folder) ? folder : mountPoint;
}

uint64_t memoryRoom()
{
    const uint64_t system = procKilobytes("/proc/meminfo", "MemAvailable") + procKilobytes("/proc/meminfo", "SwapFree");
    // The address-space limit counts all the process has mapped (thread
    // stacks and malloc arenas too), the data limit its data mappings.
    return std::min({system, controlGroupRoom(true), controlGroupRoom(false),
                     processLimitRoom(RLIMIT_AS, "VmSize"), processLimitRoom(RLIMIT_DATA, "VmData")});
}
