#pragma once
// How much more memory this process can have now: what the system has free
// (available memory and swap), within the process's own limits less what it
// already uses, and within every control group above it less what the group
// already uses.

#include <cstdint>
#include <string>

uint64_t memoryRoom();

// The pieces, for tests: the room a limit leaves over a use (0 when used up;
// a limit of ~0 is none).
uint64_t roomUnder(uint64_t limit, uint64_t used);

// The folder of this process's control group in a hierarchy mounted at
// mountPoint whose root is mountRoot, given the group's path from
// /proc/self/cgroup; the mount point itself when the group lies outside it.
std::string controlGroupFolder(const std::string& mountPoint, const std::string& mountRoot,
                               const std::string& groupPath);
