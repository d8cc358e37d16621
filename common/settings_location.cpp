// Where the settings file lives, and the record files with the whole folder
// texts beside them.

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/settings_record.h"

namespace {

// The whole folder texts of a record file: "FILE.folders" beside it, the load
// folder and the save folder each followed by a zero byte. It is written only
// when a folder is longer than the record's field holds.
constexpr const char* kWholeFoldersEnding = ".folders";
// Two paths of the system's longest and their terminators.
constexpr size_t kLongestFoldersFile = 2 * 4096 + 2;

std::string wholeFoldersPath(const std::string& recordPath)
{
    return recordPath + kWholeFoldersEnding;
}

std::string writeWholeFolders(const std::string& recordPath, const SettingsRecord& record);

} // namespace

void readWholeFolders(const std::string& recordPath, SettingsRecord& record)
{
    record.loadFolder.whole.clear();
    record.saveFolder.whole.clear();
    FILE* file = std::fopen(wholeFoldersPath(recordPath).c_str(), "rb");
    if (!file)
        return;
    std::vector<char> bytes(kLongestFoldersFile + 1);
    const size_t count = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (count > kLongestFoldersFile)
        return;
    const char* const end = bytes.data() + count;
    const char* const loadEnd = static_cast<const char*>(std::memchr(bytes.data(), 0, count));
    if (!loadEnd)
        return;
    const char* const saveEnd = static_cast<const char*>(std::memchr(loadEnd + 1, 0, size_t(end - loadEnd - 1)));
    if (!saveEnd)
        return;
    record.loadFolder.whole.assign(bytes.data(), size_t(loadEnd - bytes.data()));
    record.saveFolder.whole.assign(loadEnd + 1, size_t(saveEnd - loadEnd - 1));
}

namespace {

std::string writeWholeFolders(const std::string& recordPath, const SettingsRecord& record)
{
    const std::string path = wholeFoldersPath(recordPath);
    const std::string load = textOf(record.loadFolder), save = textOf(record.saveFolder);
    std::error_code error;
    if (load.size() < kTextFieldSize && save.size() < kTextFieldSize) {
        std::filesystem::remove(path, error);
        return std::string();
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::strerror(errno);
    const std::string bytes = load + '\0' + save + '\0';
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    if (std::fclose(file) != 0 || !written)
        return std::strerror(written ? errno : writeError);
    return std::string();
}

} // namespace

std::string userSettingsFolder()
{
    // A relative XDG_CONFIG_HOME is to be ignored.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return withTrailingSlash(config) + "velmora/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return withTrailingSlash(home) + ".config/velmora/";
    return currentFolder();
}

std::string settingsFolderToUse()
{
    std::error_code error;
    return std::filesystem::exists(kSettingsFileName, error) ? currentFolder() : userSettingsFolder();
}

bool readSettingsRecord(const std::string& path, SettingsRecord& record, std::string* reason)
{
    const auto refuse = [reason](const std::string& text) {
        if (reason)
            *reason = text;
        return false;
    };
    // Opened without blocking (a FIFO would stall the program), then taken
    // only when the opened file is a regular one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refuse(std::strerror(errno));
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return refuse(S_ISDIR(status.st_mode) ? "a folder, not a file" : "not a regular file");
    }
    // One byte more than a record tells a longer file from a record.
    std::array<uint8_t, kSettingsRecordSize + 1> bytes{};
    size_t count = 0;
    while (count < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + count, bytes.size() - count);
        if (n > 0)
            count += size_t(n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fd);
    if (count != kSettingsRecordSize)
        return refuse("not a settings file (" +
                      (count > kSettingsRecordSize ? "more than " + std::to_string(kSettingsRecordSize)
                                                   : std::to_string(count)) +
                      " bytes, " + std::to_string(kSettingsRecordSize) + " expected)");
    record = decodeSettings(bytes.data());
    readWholeFolders(path, record);
    return true;
}

std::string writeSettingsRecord(const std::string& path, const SettingsRecord& record, SettingsWriteMode mode)
{
    FILE* file = mode == SettingsWriteMode::truncate ? nullptr : std::fopen(path.c_str(), "r+b");
    if (!file)
        file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::strerror(errno);
    const auto bytes = encodeSettings(record);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    if (std::fclose(file) != 0 || !written)
        return std::strerror(written ? errno : writeError);
    return writeWholeFolders(path, record);
}
