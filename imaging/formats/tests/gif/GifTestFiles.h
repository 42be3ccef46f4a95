#pragma once
// The GIF container around LZW data, for the codec's and the reader's
// tests: building files the reference tools read, and finding the data in
// theirs.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/formats/gif/GifLzw.h"
#include "platform/core/Streams.h"

inline void AppendLe16(std::vector<uint8_t>& bytes, int32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// The signature and the logical screen, with the global table's flags.
inline std::vector<uint8_t> GifScreen(int32_t width, int32_t height, uint8_t tableFlags)
{
    std::vector<uint8_t> gif{'G', 'I', 'F', '8', '9', 'a'};
    AppendLe16(gif, width);
    AppendLe16(gif, height);
    gif.insert(gif.end(), {tableFlags, 0, 0});
    return gif;
}

inline void AppendImageDescriptor(std::vector<uint8_t>& gif, int32_t left, int32_t top, int32_t width, int32_t height,
                                  uint8_t flags)
{
    gif.push_back(0x2C);
    for (const int32_t value : {left, top, width, height})
        AppendLe16(gif, value);
    gif.push_back(flags);
}

// A GIF89a with a gray global table of 2^bits entries (entry i = i * 255 /
// (2^bits - 1)) and one image whose LZW data (minimum code size, sub-blocks,
// terminator) is given.
inline std::vector<uint8_t> BuildGif(int32_t width, int32_t height, int32_t bits, bool interlaced,
                                     const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> gif = GifScreen(width, height, static_cast<uint8_t>(0x80 | 0x70 | (bits - 1)));
    const int32_t colors = 1 << bits;
    for (int32_t i = 0; i < colors; ++i) {
        const auto gray = static_cast<uint8_t>(colors == 1 ? 0 : i * 255 / (colors - 1));
        gif.insert(gif.end(), {gray, gray, gray});
    }
    AppendImageDescriptor(gif, 0, 0, width, height, interlaced ? 0x40 : 0);
    gif.insert(gif.end(), data.begin(), data.end());
    gif.push_back(0x3B);
    return gif;
}

struct TGifImage {
    int32_t Width = 0;
    int32_t Height = 0;
    bool Interlaced = false;
    size_t DataOffset = 0; // the minimum-code-size byte
    std::vector<uint8_t> Palette; // RGB triples
};

// The first image of a GIF file, or nothing for a file this parser cannot walk.
inline std::optional<TGifImage> FindGifImage(const std::vector<uint8_t>& gif)
{
    auto le16 = [&](size_t at) { return static_cast<int32_t>(gif[at] | gif[at + 1] << 8); };
    auto tableBytes = [](uint8_t flags) { return (flags & 0x80) ? 3 * (2 << (flags & 7)) : 0; };
    if (gif.size() < 13)
        return std::nullopt;
    TGifImage image;
    size_t at = 13;
    image.Palette.assign(gif.begin() + at, gif.begin() + at + tableBytes(gif[10]));
    at += tableBytes(gif[10]);
    while (at < gif.size() && gif[at] == 0x21) {
        at += 2;
        while (at < gif.size() && gif[at] != 0)
            at += gif[at] + 1;
        ++at;
    }
    if (at + 10 > gif.size() || gif[at] != 0x2C)
        return std::nullopt;
    image.Width = le16(at + 5);
    image.Height = le16(at + 7);
    const uint8_t flags = gif[at + 9];
    image.Interlaced = (flags & 0x40) != 0;
    at += 10;
    if (flags & 0x80) {
        image.Palette.assign(gif.begin() + at, gif.begin() + at + tableBytes(flags));
        at += tableBytes(flags);
    }
    image.DataOffset = at;
    return image;
}

// One image of an animation for the composition tests: a rectangle of one
// colour, with the pixel (ClearX, 0) transparent when ClearX >= 0.
struct TGifTestFrame {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 2;
    int32_t Height = 2;
    std::array<uint8_t, 3> Rgb{};
    uint8_t Disposal = 1;
    int32_t ClearX = -1;
};

// A GIF89a animation whose global table holds the background colour at
// entry 0. Each frame has a graphic control block with its disposal (and
// entry 1 transparent when a pixel is) and a local table of its colour and
// black.
inline std::vector<uint8_t> BuildGifAnimation(int32_t screenWidth, int32_t screenHeight,
                                              std::array<uint8_t, 3> background,
                                              const std::vector<TGifTestFrame>& frames)
{
    std::vector<uint8_t> gif = GifScreen(screenWidth, screenHeight, 0x80);
    gif.insert(gif.end(), background.begin(), background.end());
    gif.insert(gif.end(), {0, 0, 0});
    for (const TGifTestFrame& frame : frames) {
        const bool transparent = frame.ClearX >= 0;
        gif.insert(gif.end(),
                   {0x21, 0xF9, 4, static_cast<uint8_t>(frame.Disposal << 2 | (transparent ? 1 : 0)), 0, 0, 1, 0});
        AppendImageDescriptor(gif, frame.X, frame.Y, frame.Width, frame.Height, 0x80);
        gif.insert(gif.end(), frame.Rgb.begin(), frame.Rgb.end());
        gif.insert(gif.end(), {0, 0, 0});
        std::vector<uint8_t> indexes(static_cast<size_t>(frame.Width) * frame.Height, 0);
        if (transparent)
            indexes[static_cast<size_t>(frame.ClearX)] = 1;
        TMemoryStream data;
        GifLzwEncode(data, frame.Height, frame.Width, false, indexes, 1);
        const auto* bytes = static_cast<const uint8_t*>(data.Memory());
        gif.insert(gif.end(), bytes, bytes + data.Size());
    }
    gif.push_back(0x3B);
    return gif;
}
