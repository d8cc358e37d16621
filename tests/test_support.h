#pragma once
// Helpers shared by the test suites.

#include <sched.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A fresh empty folder under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Makes the scratch folder the current directory for the object's life.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& folder);
    ~CurrentDirectory();

private:
    std::filesystem::path previous_;
};

// The first `count` cores of an affinity mask, as `taskset -c` would give them.
cpu_set_t firstCores(const cpu_set_t& mask, int count);

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readBytes(const std::string& path);

// A JPEG made by libjpeg-turbo from w x h RGB triples, top row first (4:4:4).
std::vector<uint8_t> compressRgbJpeg(const std::vector<uint8_t>& rgb, int w, int h, int quality);

// What a velmora-cli run printed and its exit status (-1 when it did not exit).
struct CommandResult {
    int status = -1;
    std::string output; // standard output
    std::string errors; // standard error
};

// Runs velmora-cli with the given arguments in the given folder, started
// through launcher when one is given ("timeout 20", "prlimit --as=N"). The
// folder holds no extra file afterwards.
CommandResult runCli(const std::filesystem::path& folder, const std::string& arguments,
                     const std::string& launcher = "");
