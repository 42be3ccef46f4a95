/*
 * Drives ffmpeg and ffprobe through the shell, to make test media and to read back what the tools
 * find. Generate and GenerateWithMatrix check for the file, take a TFileLock, check again, write a
 * part file named by pid and rename it into place. The probing functions parse the tools' text
 * output, and HeldSeconds chooses by container format between a recorded duration and the span
 * DecodedFrames gives.
 */
#include "testing/MediaOracle.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "testing/Commands.h"
#include "testing/Files.h"

namespace media_oracle {

namespace {

// A name beside `file` that no other process writes.
std::string PartName(const std::string& file)
{
    const std::filesystem::path path(file);
    // The pid in the name keeps processes apart: "media/clip.mp4" is written as
    // "media/part-4242-clip.mp4".
    return (path.parent_path() / ("part-" + std::to_string(getpid()) + "-" + path.filename().string())).string();
}

// An encoder's threads change what it writes (slices, and with them packet sizes and where an
// MPEG stream stamps its pictures), so media made where the arguments leave the count to the
// encoder are made with one thread: the same files on every machine.
std::string OneEncoderThread(const std::string& arguments)
{
    // Adds nothing when the arguments already set a thread count.
    return arguments.find("-threads") == std::string::npos ? " -threads 1" : "";
}

// The seconds from the start of the first frame DecodedFrames gives to the end of the last; 0
// when there is none.
double DecodedSeconds(const std::string& file, const std::string& streams)
{
    const std::vector<TDecodedFrame> frames = DecodedFrames(file, streams);
    if (frames.empty())
        return 0;
    // Takes the min and max over all frames, since the frames of several streams interleave and
    // need not come in time order.
    double start = frames.front().Start, end = start;
    for (const TDecodedFrame& frame : frames) {
        start = std::min(start, frame.Start);
        end = std::max(end, frame.Start + frame.Duration);
    }
    return end - start;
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
    // Checked again under the lock: another process may have made the file while this one waited.
    if (std::filesystem::exists(file))
        return;
    const std::string part = PartName(file);
    const std::string command =
        "ffmpeg -nostdin -v error -y " + arguments + OneEncoderThread(arguments) + " \"" + part + "\"";
    // On failure ASSERT_* returns from this function, so the rename, and with it the final name,
    // comes only after ffmpeg exited with 0.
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
    // The first occurrence of these letters anywhere in the file is taken to be the box type.
    const size_t box = bytes.find("tkhd");
    ASSERT_NE(box, std::string::npos) << source;
    // Version 1 headers have 64-bit times and duration.
    size_t at = box + 8 + (bytes[box + 4] == 1 ? 32 : 20) + 16;
    // a to d are 16.16, so 1 becomes 65536; the final word, 0x40000000, is 1.0 in the 2.30 format
    // of the matrix's third column.
    const int32_t matrix[9] = {a * 65536, b * 65536, 0, c * 65536, d * 65536, 0, 0, 0, 0x40000000};
    for (const int32_t value : matrix)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes[at++] = static_cast<char>(static_cast<uint32_t>(value) >> shift);
    const std::string part = PartName(file);
    WriteFileContent(part, bytes);
    std::error_code error;
    // A short write, as on a full disk, shows here instead of leaving a truncated file under the
    // final name.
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

std::vector<TPacketPlace> PacketPlaces(const std::string& file, const std::string& streams)
{
    const std::string selection = streams.empty() ? "" : " -select_streams " + streams;
    // One "key=value|…" line a packet, empty lines for side data.
    std::istringstream lines(ShellOutput("ffprobe -v error" + selection +
                                         " -show_entries packet=stream_index,pos,size -of compact=p=0 \"" + file +
                                         "\" 2>/dev/null"));
    std::vector<TPacketPlace> packets;
    std::string line;
    while (std::getline(lines, line)) {
        std::map<std::string, long long> values;
        std::istringstream fields(line);
        // Splits e.g. "stream_index=0|pos=48|size=1024" at the bars; a value atoll cannot read,
        // such as "N/A", becomes 0.
        for (std::string field; std::getline(fields, field, '|');)
            if (const size_t equals = field.find('='); equals != std::string::npos)
                values[field.substr(0, equals)] = std::atoll(field.c_str() + equals + 1);
        // Only lines with all three keys make a packet, so the empty lines are dropped.
        if (values.size() == 3)
            packets.push_back({static_cast<int>(values["stream_index"]), values["pos"], values["size"]});
    }
    return packets;
}

std::ostream& operator<<(std::ostream& out, const TDecodedFrame& frame)
{
    return out << frame.Start << "+" << frame.Duration;
}

std::vector<TDecodedFrame> DecodedFrames(const std::string& file, const std::string& streams)
{
    // Each stream keeps its own time base ("#tb 0: 1/90000") and its times as the file has them.
    const std::string map = streams.empty() ? "-map 0:v? -map 0:a?" : "-map \"0:" + streams + "\"";
    // The "?" makes a missing video or audio stream no error; -copyts keeps the file's time
    // stamps, and passthrough neither drops nor duplicates frames.
    std::istringstream lines(ShellOutput("ffmpeg -nostdin -v error -copyts -i \"" + file + "\" " + map +
                                         " -fps_mode passthrough -enc_time_base -1 -f framecrc - 2>/dev/null"));
    std::map<int, double> tickSeconds;
    std::vector<TDecodedFrame> frames;
    std::string line;
    while (std::getline(lines, line)) {
        int stream = 0, numerator = 0, denominator = 0;
        long long dts = 0, pts = 0, duration = 0;
        // A "#tb" line sets its stream's seconds per tick; one with a zero denominator is skipped,
        // so there is no division by zero.
        if (std::sscanf(line.c_str(), "#tb %d: %d/%d", &stream, &numerator, &denominator) == 3 && denominator)
            tickSeconds[stream] = static_cast<double>(numerator) / denominator;
        else if (std::sscanf(line.c_str(), "%d, %lld, %lld, %lld", &stream, &dts, &pts, &duration) == 4)
            frames.push_back({pts * tickSeconds[stream], duration * tickSeconds[stream]});
    }
    return frames;
}

double HeldSeconds(const std::string& file, const std::string& streams)
{
    const std::string format = ProbeValues(file, "-show_entries format=format_name -of default=nw=1")["format_name"];
    if (format == "mpeg" || format == "mpegts")
        return DecodedSeconds(file, streams);
    if (!streams.empty()) {
        const std::string duration = ProbeValues(
            file, "-select_streams " + streams + " -show_entries stream=duration -of default=nw=1")["duration"];
        // ffprobe prints "N/A" for a stream without a recorded duration; then the whole file's
        // duration is taken, and a missing one reads as 0.
        if (!duration.empty() && duration != "N/A")
            return std::atof(duration.c_str());
    }
    return std::atof(ProbeValues(file, "-show_entries format=duration -of default=nw=1")["duration"].c_str());
}

} // namespace media_oracle
