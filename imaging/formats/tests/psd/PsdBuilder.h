#pragma once
// Photoshop documents built byte by byte for the tests: header, colour
// data, resources, a layer section of layer records (layer groups and masks
// included), then the merged image given as raw channels.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imaging/formats/tests/CodecTestFiles.h"

namespace psd_builder {

inline void Put16(TBytes& out, uint32_t v) { out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)}); }
inline void Put32(TBytes& out, uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v);
}
inline void PutText(TBytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }
inline void PutBlock(TBytes& out, const TBytes& block)
{
    Put32(out, uint32_t(block.size()));
    out.insert(out.end(), block.begin(), block.end());
}
inline uint16_t Get16(const std::string& bytes, size_t at)
{
    return uint16_t(uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1]));
}
inline uint32_t Get32(const std::string& bytes, size_t at)
{
    return uint32_t(Get16(bytes, at)) << 16 | Get16(bytes, at + 2);
}

inline TBytes Resource(uint16_t id, const TBytes& data)
{
    TBytes out;
    PutText(out, "8BIM");
    Put16(out, id);
    Put16(out, 0);
    PutBlock(out, data);
    if (out.size() % 2 != 0)
        out.push_back(0);
    return out;
}

// A document: header, colour data, resources, layer section, then the
// merged image given as raw channels.
struct TPsdBuilder {
    uint16_t Mode = 3;
    uint16_t Depth = 8;
    uint16_t Channels = 3;
    uint32_t Width = 4;
    uint32_t Height = 2;
    TBytes ColourData;
    TBytes Resources;
    TBytes LayerSection;
    uint16_t Compression = 0;
    TBytes Merged;

    std::string Bytes() const
    {
        TBytes out;
        PutText(out, "8BPS");
        Put16(out, 1);
        out.insert(out.end(), 6, 0);
        Put16(out, Channels);
        Put32(out, Height);
        Put32(out, Width);
        Put16(out, Depth);
        Put16(out, Mode);
        PutBlock(out, ColourData);
        PutBlock(out, Resources);
        PutBlock(out, LayerSection);
        Put16(out, Compression);
        out.insert(out.end(), Merged.begin(), Merged.end());
        return {out.begin(), out.end()};
    }
};

struct TLayerSpec {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 2;
    int32_t Height = 1;
    // Channel id and its data (compression first).
    std::vector<std::pair<int16_t, TBytes>> Channels;
    TBytes MaskData;
    std::string Name = "L";
    uint8_t Opacity = 200;
    // Bit 1 hides the layer.
    uint8_t Flags = 0;
    // The section divider setting of a layer group's record, or -1 for none.
    int32_t Section = -1;
};

inline TBytes LayerSection(const std::vector<TLayerSpec>& layers)
{
    TBytes info;
    Put16(info, uint16_t(layers.size()));
    for (const TLayerSpec& layer : layers) {
        for (const int32_t v : {layer.Top, layer.Left, layer.Top + layer.Height, layer.Left + layer.Width})
            Put32(info, uint32_t(v));
        Put16(info, uint16_t(layer.Channels.size()));
        for (const auto& [id, data] : layer.Channels) {
            Put16(info, uint16_t(id));
            Put32(info, uint32_t(data.size()));
        }
        PutText(info, "8BIMnorm");
        info.insert(info.end(), {layer.Opacity, 0, layer.Flags, 0});
        TBytes extra;
        PutBlock(extra, layer.MaskData);
        Put32(extra, 0);
        extra.push_back(uint8_t(layer.Name.size()));
        PutText(extra, layer.Name.c_str());
        for (size_t namePart = layer.Name.size() + 1; namePart % 4 != 0; ++namePart)
            extra.push_back(0);
        if (layer.Section >= 0) {
            PutText(extra, "8BIMlsct");
            TBytes setting;
            Put32(setting, uint32_t(layer.Section));
            PutBlock(extra, setting);
        }
        PutBlock(info, extra);
    }
    for (const TLayerSpec& layer : layers)
        for (const auto& channel : layer.Channels)
            info.insert(info.end(), channel.second.begin(), channel.second.end());
    TBytes section;
    PutBlock(section, info);
    Put32(section, 0);
    return section;
}

inline TBytes RawChannel(const TBytes& samples)
{
    TBytes out{0, 0};
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

} // namespace psd_builder

namespace psd_builder {

// An RGB document of 8 x 4 as image editors write them, two columns a
// layer over an opaque white background: red in a shown group, blue in a
// hidden group, a new empty layer, green under a mask that hides one pixel
// (its rectangle) and shows the rest (its default colour 255), and black
// at opacity 128 with alpha 128. Its merged image is the composite:
// opacity and alpha multiply to a weight of 64/256.
inline std::string GroupsAndMasksDocument()
{
    const auto plane = [](int32_t width, int32_t height, uint8_t value) {
        return RawChannel(TBytes(size_t(width) * size_t(height), value));
    };
    const auto colour = [&](int32_t left, uint8_t r, uint8_t g, uint8_t b, const std::string& name) {
        return TLayerSpec{
            left, 0,    2,  4, {{-1, plane(2, 4, 255)}, {0, plane(2, 4, r)}, {1, plane(2, 4, g)}, {2, plane(2, 4, b)}},
            {},   name, 255};
    };
    const auto group = [&](int32_t section, uint8_t flags) {
        TLayerSpec record{0, 0, 0, 0, {{-1, RawChannel({})}, {0, RawChannel({})}}, {}, "group", 255, flags, section};
        return record;
    };
    TLayerSpec background{
        0, 0, 8, 4, {{0, plane(8, 4, 255)}, {1, plane(8, 4, 255)}, {2, plane(8, 4, 255)}}, {}, "background", 255};
    TLayerSpec empty{0, 0, 0, 0, {{-1, RawChannel({})}, {0, RawChannel({})}}, {}, "empty", 255};
    TLayerSpec masked = colour(4, 0, 255, 0, "masked");
    for (const int32_t v : {1, 4, 2, 5})
        Put32(masked.MaskData, uint32_t(v));
    masked.MaskData.insert(masked.MaskData.end(), {255, 0, 0, 0});
    masked.Channels.push_back({-2, RawChannel({0})});
    TLayerSpec faint = colour(6, 0, 0, 0, "faint");
    faint.Channels[0].second = plane(2, 4, 128);
    faint.Opacity = 128;
    TPsdBuilder psd;
    psd.Width = 8;
    psd.Height = 4;
    psd.LayerSection = LayerSection({background, group(3, 0), colour(0, 255, 0, 0, "red"), group(1, 0), group(3, 0),
                                     colour(2, 0, 0, 255, "blue"), group(2, 2), empty, masked, faint});
    const uint8_t composite[3][8] = {{255, 255, 255, 255, 0, 0, 191, 191},
                                     {0, 0, 255, 255, 255, 255, 191, 191},
                                     {0, 0, 255, 255, 0, 0, 191, 191}};
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x)
                psd.Merged.push_back(x == 4 && y == 1 ? 255 : composite[c][x]);
    return psd.Bytes();
}

} // namespace psd_builder
