/*
 * Builds a given raw sample pattern, writes it as big-endian bytes beside an `opj_compress` raw
 * format string, and runs `opj_compress` to make a JPEG 2000 file from it. All files go in one
 * folder per test process. `PatternRaw` fills the planes, `RawInput` stores them and describes
 * their layout, and `CompressRaw` ties the two to the encoder.
 */
#include "imaging/formats/tests/j2k/J2kFilesTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "imaging/formats/tests/CodecTestFiles.h"
#include "testing/Commands.h"

std::string J2kPath(const std::string& name)
{
    // The folder is keyed by process id, so test processes running at once never share files;
    // `J2kPath("")` names the folder itself, for the teardowns.
    const std::string folder = std::string(TEST_BINARY_DIR) + "/j2k-files-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}

TJ2kRaw PatternRaw(int32_t depth, bool isSigned, std::vector<int32_t> steps, int32_t width, int32_t height)
{
    TJ2kRaw raw;
    raw.Width = width;
    raw.Height = height;
    raw.Depth = depth;
    raw.Signed = isSigned;
    raw.Steps = std::move(steps);
    // For example, depth 8 gives 256 levels, so samples start at 0 unsigned or -128 signed; the
    // column-0 term pushes the left edge toward the top level.
    const int32_t levels = 1 << depth;
    const int32_t lowest = isSigned ? -levels / 2 : 0;
    for (size_t c = 0; c < raw.Steps.size(); ++c) {
        // Rows round up, so height 9 with step 2 gives 5.
        const int32_t rows = (raw.Height + raw.Steps[c] - 1) / raw.Steps[c];
        std::vector<int32_t> plane;
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < raw.PlaneWidth(c); ++x)
                plane.push_back(lowest + (x * 311 + y * 97 + int32_t(c) * 1013 + (x == 0 ? levels - 1 : 0)) % levels);
        raw.Planes.push_back(std::move(plane));
    }
    return raw;
}

namespace {

// Big-endian samples in one or two bytes.
std::vector<uint8_t> SampleBytes(const TJ2kRaw& raw)
{
    std::vector<uint8_t> bytes;
    for (const std::vector<int32_t>& plane : raw.Planes)
        for (int32_t sample : plane) {
            // Negative samples go through `uint32_t`, so their two's-complement low bytes are
            // written.
            if (raw.Depth > 8)
                bytes.push_back(uint8_t(uint32_t(sample) >> 8));
            bytes.push_back(uint8_t(sample));
        }
    return bytes;
}

std::string RawInput(const TJ2kRaw& raw, const std::string& name)
{
    const std::string path = J2kPath(name + ".raw");
    WriteFileBytes(path, SampleBytes(raw));
    std::string format = std::to_string(raw.Width) + "," + std::to_string(raw.Height) + "," +
        std::to_string(raw.Planes.size()) + "," + std::to_string(raw.Depth) + "," + (raw.Signed ? "s" : "u");
    // Only subsampled input gets the `@` part. For example, 14x10 with three 8-bit unsigned
    // components and steps {1,2,2} gives "14,10,3,8,u@1x1:2x2:2x2".
    if (std::any_of(raw.Steps.begin(), raw.Steps.end(), [](int32_t step) { return step != 1; })) {
        format += "@";
        for (size_t c = 0; c < raw.Steps.size(); ++c)
            format += (c ? ":" : "") + std::to_string(raw.Steps[c]) + "x" + std::to_string(raw.Steps[c]);
    }
    return path + " -F " + format;
}

} // namespace

std::string CompressRaw(const TJ2kRaw& raw, const std::string& name, const std::string& options)
{
    const std::string input = RawInput(raw, name);
    const std::string path = J2kPath(name);
    CommandOutput("opj_compress -n 3 -i " + input + " -o " + path + " " + options);
    // Only the file's existence is checked, and the path is returned even when it is missing.
    EXPECT_TRUE(std::filesystem::exists(path)) << name;
    return path;
}
