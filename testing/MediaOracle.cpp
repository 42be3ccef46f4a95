#include "testing/MediaOracle.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "testing/Commands.h"
#include "testing/Files.h"

namespace media_oracle {

namespace {

// A name beside `file` that no other process writes.
std::string PartName(const std::string& file)
{
    const std::filesystem::path path(file);
    return (path.parent_path() / ("part-" + std::to_string(getpid()) + "-" + path.filename().string())).string();
}

} // namespace

void Generate(const std::string& file, const std::string& arguments)
{
    if (std::filesystem::exists(file))
        return;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    const TFileLock lock(file);
    ASSERT_TRUE(lock.Held()) << file;
    if (std::filesystem::exists(file))
        return;
    const std::string part = PartName(file);
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " \"" + part + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_EQ(std::rename(part.c_str(), file.c_str()), 0) << file;
}

void GenerateWithMatrix(const std::string& source, const std::string& file, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (std::filesystem::exists(file))
        return;
    const TFileLock lock(file);
    ASSERT_TRUE(lock.Held()) << file;
    if (std::filesystem::exists(file))
        return;
    std::string bytes = FileContent(source);
    const size_t box = bytes.find("tkhd");
    ASSERT_NE(box, std::string::npos) << source;
    // Version 1 headers have 64-bit times and duration.
    size_t at = box + 8 + (bytes[box + 4] == 1 ? 32 : 20) + 16;
    const int32_t matrix[9] = {a * 65536, b * 65536, 0, c * 65536, d * 65536, 0, 0, 0, 0x40000000};
    for (const int32_t value : matrix)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes[at++] = static_cast<char>(static_cast<uint32_t>(value) >> shift);
    const std::string part = PartName(file);
    WriteFileContent(part, bytes);
    std::error_code error;
    ASSERT_EQ(std::filesystem::file_size(part, error), bytes.size()) << part;
    ASSERT_EQ(std::rename(part.c_str(), file.c_str()), 0) << file;
}

std::map<std::string, std::string> ProbeValues(const std::string& file, const std::string& arguments)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(ShellOutput("ffprobe -v error " + arguments + " \"" + file + "\" 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        values[line.substr(0, equals)] = value;
    }
    return values;
}

} // namespace media_oracle
