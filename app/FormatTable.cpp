/*
 * Holds the output format table and the option lists each format offers. Each row pairs a file
 * extension with a kind and a display name, and FormatTableEntry reads one cell by row and column.
 * ProfileLists builds a format's encoder, frame rate, frame size and audio bit-rate lists: frame
 * rates follow the extension, frame sizes and audio bit rates follow the kind, and the encoder
 * lists use both. The fixed lists of channels, sample rates, aspect ratios and video bit rates are
 * built once and returned by reference.
 */
#include "app/FormatTable.h"

#include <array>

namespace {

struct TFormatRow {
    const char* Extension;
    const char* Kind;
    const char* Display;
};

// Several rows share the extension mp4 and differ only in kind. All audio-only rows share the kind
// "audio", so they are told apart by extension alone.
const std::array<TFormatRow, FormatTableRows> FormatTable = {{
    {"3gp", "3gp", "3GP - 3GP Video"},
    {"avi", "avi", "AVI - AVI Movie"},
    {"flv", "flv", "FLV - Flash Video"},
    {"mkv", "mkv", "MKV - MKV Video"},
    {"mov", "mov", "MOV - QuickTime"},
    {"mp4", "mp4", "MP4 - MPEG-4 Video"},
    {"mp4", "iphone-h.264", "MP4 - iPhone H.264 Video"},
    {"mp4", "iphone-mpeg4", "MP4 - iPhone MPEG-4 Video"},
    {"mp4", "ipod-h.264", "MP4 - iPod Touch H.264 Video"},
    {"mp4", "ipod-mpeg4", "MP4 - iPod Touch MPEG-4 Video"},
    {"mp4", "psp-h.264", "MP4 - PSP H.264 Video"},
    {"mp4", "psp-mpeg4", "MP4 - PSP MPEG-4 Video"},
    {"mpg", "mpg", "MPG - MPEG Movie"},
    {"wmv", "wmv", "WMV - Windows Media Video"},
    {"aac", "audio", "AAC - Advanced Audio Coding"},
    {"ac3", "audio", "AC3 - Dolby Digital AC-3"},
    {"mp3", "audio", "MP3 - MPEG Layer-3 Audio"},
    {"wav", "audio", "WAV - Waveform Audio"},
    {"wma", "audio", "WMA - Windows Media Audio"},
}};

// The order of the tests matters. An mp4 kind is matched by a codec substring, so the plain mp4
// row, whose kind holds neither "h.264" nor "mpeg4", falls through to the general list at the end,
// as avi and mov do.
std::vector<std::string> VideoEncoders(const std::string& extension, const std::string& kind)
{
    if (IsAudioKind(kind))
        return {};
    if (extension == "3gp")
        return {"H.263", "H.264", "MPEG4", "XviD"};
    if (extension == "mp4" && KindNames(kind, "h.264"))
        return {"H.264"};
    if (extension == "mp4" && KindNames(kind, "mpeg4"))
        return {"MPEG4", "XviD"};
    if (extension == "flv")
        return {"H.264", "Sorenson H.263"};
    if (extension == "mkv")
        return {"H.264", "XviD"};
    if (extension == "wmv")
        return {"Windows Media Video 7", "Windows Media Video 8"};
    if (extension == "mpg")
        return {"MPEG-1 video", "MPEG-2 video"};
    return {"H.264", "MPEG4", "XviD"};
}

std::vector<std::string> AudioEncoders(const std::string& extension, const std::string& kind, bool amrAvailable)
{
    // Audio-only rows get an empty list here too, as they do for video encoders.
    if (IsAudioKind(kind))
        return {};
    if (extension == "3gp") {
        // AMR is offered only when the caller reports its encoder available.
        if (amrAvailable)
            return {"AAC", "AMR"};
        return {"AAC"};
    }
    if (extension == "avi")
        return {"AC3", "MP3"};
    if (extension == "flv" || extension == "mov" || extension == "mp4")
        return {"AAC", "MP3"};
    if (extension == "mpg")
        return {"AC3"};
    if (extension == "wmv")
        return {"Windows Media Audio 1", "Windows Media Audio 2"};
    return {"AAC", "AC3", "MP3"};
}

std::vector<std::string> FrameRates(const std::string& extension)
{
    if (extension == "3gp")
        return {"2", "3", "5", "10", "12", "15"};
    return {"10", "12", "15", "20", "25", "30"};
}

// Matched on the exact kind: only the 3gp row and the device kinds have their own lists, and every
// other kind, audio included, gets the general list.
std::vector<std::string> FrameSizes(const std::string& kind)
{
    if (kind == "3gp")
        return {"128x96", "176x144", "352x288"};
    if (kind == "psp-h.264")
        return {"320x240", "480x272", "720x480"};
    if (kind == "psp-mpeg4")
        return {"320x240", "368x208", "480x272"};
    if (kind == "ipod-h.264")
        return {"320x240", "480x480", "640x480", "960x640", "1136x640"};
    if (kind == "ipod-mpeg4")
        return {"320x240", "480x480", "640x480"};
    if (kind == "iphone-h.264")
        return {"320x240", "480x320", "640x480", "720x480", "960x640", "1136x640"};
    if (kind == "iphone-mpeg4")
        return {"320x240", "480x320", "640x480"};
    return {"176x144", "192x168", "240x180", "320x240", "352x288", "480x272",
            "640x360", "720x480", "720x576", "800x600", "1024x768"};
}

std::vector<std::string> AudioBitRates(const std::string& kind)
{
    // The 3gp kind gets fractional kbit/s rates; every other kind gets whole rates from 16 to 320.
    if (kind == "3gp")
        return {"4.75", "5.15", "5.9", "6.7", "7.4", "7.95", "10.2", "12.2"};
    return {"16", "32", "48", "64", "96", "128", "160", "192", "320"};
}

} // namespace

std::string FormatTableEntry(int32_t row, int32_t column)
{
    // Rows out of range and unknown columns give an empty string rather than failing.
    if (row < 0 || row >= FormatTableRows)
        return {};
    const TFormatRow& entry = FormatTable[static_cast<size_t>(row)];
    switch (column) {
    case ftExtension: return entry.Extension;
    case ftKind: return entry.Kind;
    case ftDisplay: return entry.Display;
    default: return {};
    }
}

bool IsAudioKind(const std::string& kind) { return kind == "audio"; }

// A substring test, so "h.264" matches every kind that ends in "-h.264".
bool KindNames(const std::string& kind, std::string_view part) { return kind.find(part) != std::string::npos; }

TProfileLists ProfileLists(const std::string& extension, const std::string& kind, bool amrAvailable)
{
    return {VideoEncoders(extension, kind), AudioEncoders(extension, kind, amrAvailable), FrameRates(extension),
            FrameSizes(kind), AudioBitRates(kind)};
}

const std::vector<std::string>& AudioChannelEntries()
{
    static const std::vector<std::string> entries = {"Mono", "Stereo"};
    return entries;
}

const std::vector<std::string>& SampleRateEntries()
{
    static const std::vector<std::string> entries = {"8000", "11025", "22050", "44100"};
    return entries;
}

const std::vector<std::string>& AspectRatioEntries()
{
    static const std::vector<std::string> entries = {"4:3", "16:9"};
    return entries;
}

const std::vector<std::string>& VideoBitRateEntries()
{
    // Built once by an immediately called lambda: 200 to 3000 in steps of 100, which gives 29
    // entries.
    static const std::vector<std::string> entries = [] {
        std::vector<std::string> rates;
        for (int32_t rate = 200; rate <= 3000; rate += 100)
            rates.push_back(std::to_string(rate));
        return rates;
    }();
    return entries;
}
