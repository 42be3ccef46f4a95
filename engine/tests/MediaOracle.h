#pragma once
// The ffmpeg tool and ffprobe for the engine tests: they make the test media
// in the build tree, and their output is the oracle the engine is held to.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/core/Files.h"

namespace media_oracle {

// Everything the shell command writes to its standard output.
inline std::string CommandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[4096];
    while (pipe) {
        const size_t count = fread(buffer, 1, sizeof buffer, pipe.get());
        if (count == 0)
            break;
        output.append(buffer, count);
    }
    return output;
}

// An exclusive lock on a file beside `file`, held while this lives.
class TGenerationLock {
public:
    explicit TGenerationLock(const std::string& file)
        : handle_(open((file + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644))
    {
        if (handle_ >= 0 && flock(handle_, LOCK_EX) != 0) {
            close(handle_);
            handle_ = -1;
        }
    }
    ~TGenerationLock()
    {
        if (handle_ >= 0)
            close(handle_);
    }
    TGenerationLock(const TGenerationLock&) = delete;
    TGenerationLock& operator=(const TGenerationLock&) = delete;
    bool Held() const { return handle_ >= 0; }

private:
    int handle_;
};

// Makes `file` with the ffmpeg tool from `arguments` unless it exists, once
// per build tree. Test processes run side by side: the first to ask makes it
// under a lock beside it while the others wait for it, and renames it into
// place, so no process reads a half-written file.
inline void Generate(const std::string& file, const std::string& arguments)
{
    if (FileExists(file))
        return;
    const std::string folder = ExtractFilePath(file);
    ASSERT_TRUE(ForceDirectories(folder)) << folder;
    const TGenerationLock lock(file);
    ASSERT_TRUE(lock.Held()) << file;
    if (FileExists(file))
        return;
    const std::string part = folder + "part-" + std::to_string(getpid()) + "-" + ExtractFileName(file);
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " \"" + part + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_EQ(std::rename(part.c_str(), file.c_str()), 0) << file;
}

// A copy of the MP4 `source` whose first track header ("tkhd") holds the
// display matrix (a b; c d) in 16.16 fixed point, written into the header's
// bytes as phones write it. Made once, like Generate.
inline void GenerateWithMatrix(const std::string& source, const std::string& file, int32_t a, int32_t b, int32_t c,
                               int32_t d)
{
    if (FileExists(file))
        return;
    const TGenerationLock lock(file);
    ASSERT_TRUE(lock.Held()) << file;
    if (FileExists(file))
        return;
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(source.c_str(), "rb"), std::fclose);
    ASSERT_TRUE(in) << source;
    std::string bytes;
    char buffer[4096];
    while (const size_t count = std::fread(buffer, 1, sizeof buffer, in.get()))
        bytes.append(buffer, count);
    const size_t box = bytes.find("tkhd");
    ASSERT_NE(box, std::string::npos) << source;
    // Version 1 headers have 64-bit times and duration.
    size_t at = box + 8 + (bytes[box + 4] == 1 ? 32 : 20) + 16;
    const int32_t matrix[9] = {a * 65536, b * 65536, 0, c * 65536, d * 65536, 0, 0, 0, 0x40000000};
    for (const int32_t value : matrix)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes[at++] = static_cast<char>(static_cast<uint32_t>(value) >> shift);
    const std::string part = ExtractFilePath(file) + "part-" + std::to_string(getpid()) + "-" + ExtractFileName(file);
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(part.c_str(), "wb"), std::fclose);
    ASSERT_TRUE(out) << part;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out.get()), bytes.size());
    out.reset();
    ASSERT_EQ(std::rename(part.c_str(), file.c_str()), 0) << file;
}

// ffprobe's "key=value" lines (its flat and default writers) for `file`,
// quotes around a value removed: "format.duration" -> "2.000000".
inline std::map<std::string, std::string> ProbeValues(const std::string& file, const std::string& arguments)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(CommandOutput("ffprobe -v error " + arguments + " \"" + file + "\" 2>/dev/null"));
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
