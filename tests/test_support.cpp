/*
 * Gives the test suites temporary folders, file round trips, reference JPEGs and a way to run the
 * command-line program. The two classes undo their work in their destructors, so a test that
 * returns early on a failed assertion still cleans up. runCli uses readBytes to collect what the
 * command wrote to stderr.
 */
#include "tests/test_support.h"

#include <cstdio>
#include <fstream>
#include <random>

#include <sys/wait.h>
#include <turbojpeg.h>

ScratchFolder::ScratchFolder()
{
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("velmora-test-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    // With an error_code a failed removal is not thrown, which would end the process from inside a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path())
{
    std::filesystem::current_path(folder);
}

CurrentDirectory::~CurrentDirectory()
{
    std::filesystem::current_path(previous_);
}

cpu_set_t firstCores(const cpu_set_t& mask, int count)
{
    cpu_set_t first;
    CPU_ZERO(&first);
    // For a mask of cores 2, 3 and 6 and a count of 2 the result is 2 and 3; a mask with fewer
    // cores comes back whole.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
        if (CPU_ISSET(cpu, &mask)) {
            CPU_SET(cpu, &first);
            ++taken;
        }
    return first;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> compressRgbJpeg(const std::vector<uint8_t>& rgb, int w, int h, int quality)
{
    tjhandle handle = tjInitCompress();
    // A null buffer with flags 0 makes the library allocate the output, so tjFree must release it.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, rgb.data(), w, w * 3, h, TJPF_RGB, &jpeg, &size, TJSAMP_444, quality, 0);
    std::vector<uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

CommandResult runCli(const std::filesystem::path& folder, const std::string& arguments, const std::string& launcher)
{
    // stderr goes to a file beside the folder, so the folder's contents stay as the command left them.
    const std::filesystem::path errorsFile = folder.string() + ".stderr";
    const std::string command = "cd '" + folder.string() + "' && " + launcher + " '" VELMORA_CLI "' " + arguments + " 2>'" +
                                errorsFile.string() + "'";
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[256];
    // Reading to the end comes before pclose, since a command blocked on a full pipe would never
    // finish.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::vector<uint8_t> errors = readBytes(errorsFile.string());
    result.errors.assign(errors.begin(), errors.end());
    std::error_code ignored;
    std::filesystem::remove(errorsFile, ignored);
    return result;
}
