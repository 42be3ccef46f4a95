#pragma once
// Small files that announce images near the library's pixel limit, in every
// format the registry reads: data cut short, coded data that decodes to far
// less than the image, many frames or pages, huge screens. The formats tests
// hold their reads to a memory budget; the fuzz targets' real-limit runs
// take them as seeds (tools/HostileSamples.cpp writes them out). Each is
// built here, some from a small file the library writes with its size
// fields enlarged afterwards. Built with the library started.

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/fax/FaxCodec.h"
#include "imaging/formats/tests/CodecTestFiles.h"
#include "imaging/formats/tiff/TiffLzw.h"
#include "platform/core/Streams.h"

namespace hostile {

// The side of the square images the files announce: 16383 x 16383 is just
// under the default limit of 2^28 pixels and fits every format's fields.
constexpr uint32_t Side = 16383;

inline void PutLe(TBytes& bytes, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

inline void PutBe(TBytes& bytes, uint64_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

inline void SetBe(TBytes& bytes, size_t at, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * (size - 1 - i)));
}

inline void SetLe(TBytes& bytes, size_t at, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

inline uint32_t GetLe(const TBytes& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + size_t(i)];
    return value;
}

inline TBytes Text(const std::string& text) { return {text.begin(), text.end()}; }

inline TBytes Joined(TBytes bytes, const TBytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// The same bytes on every run and every machine.
inline TBytes RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 generator(seed);
    TBytes bytes(count);
    for (uint8_t& byte : bytes)
        byte = uint8_t(generator() >> 24);
    return bytes;
}

inline TBytes Deflated(const TBytes& data)
{
    uLongf size = compressBound(uLong(data.size()));
    TBytes deflated(size);
    compress2(deflated.data(), &size, data.data(), uLong(data.size()), Z_BEST_COMPRESSION);
    deflated.resize(size);
    return deflated;
}

inline TBytes LzwCoded(const TBytes& data)
{
    TMemoryStream stream;
    TTiffLzwEncodeStatePtr state;
    std::atomic<bool> aborting = false;
    TiffLzwEncode(data.data(), int64_t(data.size()), stream, state, aborting);
    TiffLzwEncode(nullptr, 0, stream, state, aborting);
    return StreamBytes(stream);
}

// Runs of 128 literal bytes.
inline TBytes PackBitsLiterals(const TBytes& data)
{
    TBytes coded;
    for (size_t at = 0; at + 128 <= data.size(); at += 128) {
        coded.push_back(127);
        coded.insert(coded.end(), data.begin() + long(at), data.begin() + long(at + 128));
    }
    return coded;
}

// The bitmap saved by the library's own writer.
inline TBytes SavedBitmap(TQkBitmap& bitmap, int32_t fileType,
                          const std::function<void(TIOParamsVals&)>& configure = {})
{
    const auto io = TBrelvixIO::CreateFromBitmap(&bitmap);
    io->Params().SetDefaultParams();
    if (configure)
        configure(io->Params());
    TMemoryStream stream;
    io->SaveToStream(stream, fileType);
    return StreamBytes(stream);
}

// A small colour picture saved by the library's own writer.
inline TBytes Saved(int32_t fileType, const std::function<void(TIOParamsVals&)>& configure = {})
{
    TQkBitmap bitmap(16, 16, qk24RGB);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16 * 3; ++x)
            bitmap.GetScanline(y)[x] = uint8_t(x * 5 + y * 13);
    return SavedBitmap(bitmap, fileType, configure);
}

// ---- BMP and icons ----

// A bitmap information header (40 bytes) and its colour table.
inline TBytes BmpInfo(int32_t width, int32_t height, uint16_t bits, uint32_t compression)
{
    TBytes bytes;
    for (const uint32_t field : {40u, uint32_t(width), uint32_t(height)})
        PutLe(bytes, field, 4);
    PutLe(bytes, 1, 2);
    PutLe(bytes, bits, 2);
    PutLe(bytes, compression, 4);
    for (int i = 0; i < 5; ++i)
        PutLe(bytes, 0, 4);
    if (bits <= 8)
        for (uint32_t i = 0; i < (1u << bits); ++i)
            PutLe(bytes, i * 0x010101u, 4);
    return bytes;
}

inline TBytes Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const TBytes& data)
{
    const TBytes info = BmpInfo(width, height, bits, compression);
    TBytes bytes = Text("BM");
    PutLe(bytes, 14 + info.size() + data.size(), 4);
    PutLe(bytes, 0, 4);
    PutLe(bytes, 14 + info.size(), 4);
    return Joined(Joined(bytes, info), data);
}

// An icon (type 1) or cursor (type 2) directory of one entry, then the
// entry's image.
inline TBytes IconFile(uint16_t type, const TBytes& image)
{
    TBytes bytes;
    PutLe(bytes, 0, 2);
    PutLe(bytes, type, 2);
    PutLe(bytes, 1, 2);
    bytes.insert(bytes.end(), {0, 0, 0, 0});
    PutLe(bytes, 1, 2);
    PutLe(bytes, 32, 2);
    PutLe(bytes, image.size(), 4);
    PutLe(bytes, 22, 4);
    return Joined(bytes, image);
}

// ---- PNG ----

inline void PutPngChunk(TBytes& bytes, const std::string& name, const TBytes& data)
{
    PutBe(bytes, data.size(), 4);
    const size_t start = bytes.size();
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    PutBe(bytes, crc32(0, bytes.data() + start, uInt(bytes.size() - start)), 4);
}

inline TBytes Png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, bool interlaced,
                  const TBytes& idat)
{
    TBytes bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    TBytes header;
    PutBe(header, width, 4);
    PutBe(header, height, 4);
    header.insert(header.end(), {depth, colourType, 0, 0, uint8_t(interlaced ? 1 : 0)});
    PutPngChunk(bytes, "IHDR", header);
    PutPngChunk(bytes, "IDAT", idat);
    PutPngChunk(bytes, "IEND", {});
    return bytes;
}

inline TBytes Png(uint32_t side, uint8_t depth, uint8_t colourType, bool interlaced, const TBytes& idat)
{
    return Png(side, side, depth, colourType, interlaced, idat);
}

// ---- JPEG, JPEG 2000, HD Photo: the library's small files enlarged ----

// The frame header's height and width.
inline TBytes JpegOfSide(TBytes jpeg, uint32_t side)
{
    for (size_t at = 2; at + 9 < jpeg.size(); at += 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3])) {
        if (jpeg[at + 1] >= 0xC0 && jpeg[at + 1] <= 0xC2) {
            SetBe(jpeg, at + 5, side, 2);
            SetBe(jpeg, at + 7, side, 2);
            break;
        }
    }
    return jpeg;
}

// Everything before the entropy-coded data of the first scan.
inline TBytes JpegHeaderOnly(TBytes jpeg)
{
    for (size_t at = 2; at + 3 < jpeg.size(); at += 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3])) {
        if (jpeg[at + 1] == 0xDA) {
            jpeg.resize(at + 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]));
            break;
        }
    }
    return jpeg;
}

// The SIZ segment's sizes, after the start marker, its own marker, its
// length and the capabilities: the image and its offset, one tile and its
// offset.
inline void SetJ2kSize(TBytes& bytes, size_t codeStream, uint32_t width, uint32_t height, uint32_t tileWidth,
                       uint32_t tileHeight)
{
    const uint32_t fields[] = {width, height, 0, 0, tileWidth, tileHeight, 0, 0};
    for (size_t i = 0; i < std::size(fields); ++i)
        SetBe(bytes, codeStream + 8 + 4 * i, fields[i], 4);
}

inline size_t Find(const TBytes& bytes, const std::string& text)
{
    return size_t(std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) - bytes.begin());
}

inline TBytes J2kCodeStream(uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileHeight)
{
    TBytes bytes = Saved(ioJ2K);
    SetJ2kSize(bytes, 0, width, height, tileWidth, tileHeight);
    return bytes;
}

// The image header box and the code stream both enlarged.
inline TBytes Jp2(uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileHeight)
{
    TBytes bytes = Saved(ioJP2);
    const size_t header = Find(bytes, "ihdr") + 4;
    SetBe(bytes, header, height, 4);
    SetBe(bytes, header + 4, width, 4);
    SetJ2kSize(bytes, Find(bytes, "jp2c") + 4, width, height, tileWidth, tileHeight);
    return bytes;
}

// Components subsampled unalike, 253 to 255 times each way: each holds a
// few thousand samples, and the image grid the bitmap takes is whole.
inline TBytes Jp2SubsampledUnalike()
{
    TBytes bytes = Jp2(Side, Side, Side, Side);
    // The first component's XRsiz, after the SIZ segment's fixed fields.
    const size_t subsampling = Find(bytes, "jp2c") + 4 + 43;
    for (size_t i = 0; i < 3; ++i) {
        bytes[subsampling + 3 * i] = uint8_t(255 - i);
        bytes[subsampling + 3 * i + 1] = uint8_t(255 - i);
    }
    return bytes;
}

// The container's size tags and the code stream's image header.
inline TBytes HdPhoto()
{
    TBytes bytes = Saved(ioHDP);
    const uint32_t directory = GetLe(bytes, 4, 4);
    const uint32_t count = GetLe(bytes, directory, 2);
    uint32_t image = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + 12 * size_t(i);
        const uint32_t tag = GetLe(bytes, entry, 2);
        if (tag == 0xBC80 || tag == 0xBC81)
            SetLe(bytes, entry + 8, Side, GetLe(bytes, entry + 2, 2) == 3 ? 2 : 4);
        if (tag == 0xBCC0)
            image = GetLe(bytes, entry + 8, 4);
    }
    // "WMPHOTO\0", three bytes of flags, the output format, then the sizes
    // less one: 16 bits each with the short-header flag, else 32.
    const int fieldBytes = bytes[image + 10] & 0x80 ? 2 : 4;
    SetBe(bytes, image + 12, Side - 1, fieldBytes);
    SetBe(bytes, image + 12 + size_t(fieldBytes), Side - 1, fieldBytes);
    return bytes;
}

// ---- GIF ----

// One pixel's LZW data: minimum code size 2, then clear, index 0, end.
inline const TBytes GifPixel{2, 2, 0x44, 0x01, 0};

inline TBytes GifFrame(uint32_t side, const TBytes& data)
{
    TBytes bytes{0x21, 0xF9, 4, 0x08, 1, 0, 0, 0, 0x2C};
    PutLe(bytes, 0, 4);
    PutLe(bytes, side, 2);
    PutLe(bytes, side, 2);
    bytes.push_back(0);
    return Joined(bytes, data);
}

inline TBytes Gif(uint32_t screen, const std::vector<TBytes>& frames)
{
    TBytes bytes = Text("GIF89a");
    PutLe(bytes, screen, 2);
    PutLe(bytes, screen, 2);
    bytes.insert(bytes.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});
    for (const TBytes& frame : frames)
        bytes = Joined(bytes, frame);
    bytes.push_back(0x3B);
    return bytes;
}

// ---- TIFF ----

struct TTiffTag {
    uint16_t Tag;
    uint16_t Type; // 3 short, 4 long
    std::vector<uint32_t> Values;
};

// A little-endian TIFF: the data right after the header, then one directory
// per page, each followed by its values that do not fit in their entries.
inline TBytes Tiff(const TBytes& data, const std::vector<std::vector<TTiffTag>>& pages)
{
    TBytes bytes{'I', 'I', 42, 0};
    PutLe(bytes, 8 + data.size(), 4);
    bytes = Joined(bytes, data);
    for (size_t page = 0; page < pages.size(); ++page) {
        const std::vector<TTiffTag>& tags = pages[page];
        const size_t directory = bytes.size();
        size_t outside = directory + 2 + 12 * tags.size() + 4;
        TBytes values;
        PutLe(bytes, tags.size(), 2);
        for (const TTiffTag& tag : tags) {
            const int size = tag.Type == 3 ? 2 : 4;
            PutLe(bytes, tag.Tag, 2);
            PutLe(bytes, tag.Type, 2);
            PutLe(bytes, tag.Values.size(), 4);
            TBytes packed;
            for (const uint32_t value : tag.Values)
                PutLe(packed, value, size);
            if (packed.size() <= 4) {
                packed.resize(4, 0);
                bytes = Joined(bytes, packed);
            } else {
                PutLe(bytes, outside + values.size(), 4);
                values = Joined(values, packed);
            }
        }
        PutLe(bytes, page + 1 < pages.size() ? outside + values.size() : 0, 4);
        bytes = Joined(bytes, values);
    }
    return bytes;
}

// A side x side page of `samples` samples of `bits` bits in one strip (or
// tiles of `tile` x `tile`, every one the same data) at offset 8.
inline std::vector<TTiffTag> TiffPage(uint16_t samples, uint16_t bits, uint16_t compression, uint32_t dataBytes,
                                      uint32_t tile = 0)
{
    std::vector<TTiffTag> tags{{256, 4, {Side}},
                               {257, 4, {Side}},
                               {258, 3, std::vector<uint32_t>(samples, bits)},
                               {259, 3, {compression}},
                               {262, 3, {samples >= 3 ? 2u : 1u}}};
    if (tile == 0) {
        tags.push_back({273, 4, {8}});
        tags.push_back({277, 3, {samples}});
        tags.push_back({278, 4, {Side}});
        tags.push_back({279, 4, {dataBytes}});
    } else {
        const uint32_t tiles = ((Side + tile - 1) / tile) * ((Side + tile - 1) / tile);
        tags.push_back({277, 3, {samples}});
        tags.push_back({322, 4, {tile}});
        tags.push_back({323, 4, {tile}});
        tags.push_back({324, 4, std::vector<uint32_t>(tiles, 8)});
        tags.push_back({325, 4, std::vector<uint32_t>(tiles, dataBytes)});
    }
    if (samples == 4)
        tags.push_back({338, 3, {2}});
    return tags;
}

inline TBytes TiffOf(uint16_t samples, uint16_t bits, uint16_t compression, const TBytes& data, uint32_t tile = 0)
{
    return Tiff(data, {TiffPage(samples, bits, compression, uint32_t(data.size()), tile)});
}

// A page 64 pixels wide in 2,000 strips of 8 rows, each of which holds the
// whole of one blank gray 4096 x 4096 JPEG.
inline TBytes TiffJpegStripsOfALargerPicture()
{
    constexpr uint32_t strips = 2000;
    TQkBitmap blank(4096, 4096, qk24RGB);
    blank.Fill(0xFFFFFF);
    const TBytes jpeg = SavedBitmap(blank, ioJPEG, [](TIOParamsVals& params) { params.JpegColorSpace = 1; });
    return Tiff(jpeg,
                {{{256, 4, {64}},
                  {257, 4, {strips * 8}},
                  {258, 3, {8}},
                  {259, 3, {7}},
                  {262, 3, {1}},
                  {273, 4, std::vector<uint32_t>(strips, 8)},
                  {277, 3, {1}},
                  {278, 4, {8}},
                  {279, 4, std::vector<uint32_t>(strips, uint32_t(jpeg.size()))}}});
}

// T.6 data of `rows` rows of `width` pixels, each white (in the coder's
// terms) to `split` and black after: after the first, a bit for each
// change of colour in a row, and one for its end.
inline TBytes G4Rows(uint32_t width, uint32_t rows, uint32_t split)
{
    TBytes row((width + 7) / 8, 0);
    for (uint32_t x = split; x < width; ++x)
        row[x / 8] |= uint8_t(0x80 >> (x % 8));
    TMemoryStream stream;
    TFaxEncoderState state;
    std::atomic<bool> aborting = false;
    for (uint32_t y = 0; y < rows; ++y)
        FaxEncodeRowG4(row.data(), int32_t(width), stream, 1, aborting, state);
    FaxEncodeRowG4(nullptr, int32_t(width), stream, 1, aborting, state);
    return StreamBytes(stream);
}

// A T.6 page of one strip whose palette holds red, up to `split` in every
// row, and blue.
inline TBytes TiffG4TwoColours(uint32_t width, uint32_t rows, uint32_t split)
{
    const TBytes data = G4Rows(width, rows, split);
    return Tiff(data,
                {{{256, 4, {width}},
                  {257, 4, {rows}},
                  {258, 3, {1}},
                  {259, 3, {4}},
                  {262, 3, {3}},
                  {273, 4, {8}},
                  {277, 3, {1}},
                  {278, 4, {rows}},
                  {279, 4, {uint32_t(data.size())}},
                  {320, 3, {65535, 0, 0, 0, 0, 65535}}}});
}

// ---- PaintBrush ----

// An 8-bit, three-plane picture whose run-length data is `data`.
inline TBytes Pcx(const TBytes& data)
{
    TBytes bytes{10, 5, 1, 8};
    for (const uint32_t edge : {0u, 0u, Side - 1, Side - 1, 72u, 72u})
        PutLe(bytes, edge, 2);
    bytes.resize(65, 0);
    bytes.push_back(3);
    PutLe(bytes, Side + 1, 2);
    PutLe(bytes, 1, 2);
    bytes.resize(128, 0);
    return Joined(bytes, data);
}

// A multipage file of `pages` entries that all point at one page.
inline TBytes Dcx(const TBytes& page, uint32_t pages)
{
    TBytes bytes;
    PutLe(bytes, 987654321, 4);
    for (uint32_t i = 0; i < pages; ++i)
        PutLe(bytes, 4 + 4 * 1024, 4);
    bytes.resize(4 + 4 * 1024, 0);
    return Joined(bytes, page);
}

// ---- Targa, portable maps, wireless bitmap ----

// 32 bits a pixel, top down.
inline TBytes Targa(uint8_t type, uint32_t side, const TBytes& data)
{
    TBytes bytes{0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLe(bytes, side, 2);
    PutLe(bytes, side, 2);
    bytes.push_back(32);
    bytes.push_back(8);
    return Joined(bytes, data);
}

inline TBytes WbmpNumber(uint32_t value)
{
    TBytes bytes;
    for (int shift = 28; shift > 0; shift -= 7)
        if (value >> shift)
            bytes.push_back(uint8_t(0x80 | ((value >> shift) & 0x7F)));
    bytes.push_back(uint8_t(value & 0x7F));
    return bytes;
}

// ---- Photoshop ----

// A document's header, then its empty colour data and resources.
inline TBytes PsdStart(uint16_t mode, uint16_t depth, uint16_t channels, uint32_t width, uint32_t height)
{
    TBytes bytes = Text("8BPS");
    PutBe(bytes, 1, 2);
    PutBe(bytes, 0, 6);
    PutBe(bytes, channels, 2);
    PutBe(bytes, height, 4);
    PutBe(bytes, width, 4);
    PutBe(bytes, depth, 2);
    PutBe(bytes, mode, 2);
    PutBe(bytes, 0, 4);
    PutBe(bytes, 0, 4);
    return bytes;
}

// The layer and mask section around a layer info block (its count, records
// and channel data), with an empty global mask.
inline TBytes PsdLayerSection(const TBytes& info)
{
    TBytes layers;
    PutBe(layers, info.size(), 4);
    layers = Joined(layers, info);
    PutBe(layers, 0, 4);
    TBytes section;
    PutBe(section, layers.size(), 4);
    return Joined(section, layers);
}

// An RGB document with empty colour, resource and layer sections, then the
// merged image's compression and `data`.
inline TBytes Psd(uint16_t compression, const TBytes& data)
{
    TBytes bytes = PsdStart(3, 8, 3, Side, Side);
    PutBe(bytes, 0, 4);
    PutBe(bytes, compression, 2);
    return Joined(bytes, data);
}

// A bitmap-mode document of 8 x 8 white pixels with one layer of one
// pixel, whose mask of 16383 x 16383 has the deflated data that could fill
// a 16th of its rows of bits, but not of the byte a pixel the mask holds.
inline TBytes PsdBitmapModeLayerMask()
{
    TBytes mask;
    for (const uint32_t edge : {0u, 0u, Side, Side})
        PutBe(mask, edge, 4);
    mask.insert(mask.end(), {0, 0, 0, 0});
    TBytes maskChannel{0, 2};
    maskChannel = Joined(maskChannel, Deflated(TBytes(size_t(Side) * 2048 / CutFileShare, 0)));
    const TBytes colourChannel{0, 0, 0};
    TBytes extra;
    PutBe(extra, mask.size(), 4);
    extra = Joined(extra, mask);
    PutBe(extra, 0, 4);
    extra.insert(extra.end(), {1, 'm', 0, 0});
    TBytes info;
    PutBe(info, 1, 2);
    for (const uint32_t edge : {0u, 0u, 1u, 1u})
        PutBe(info, edge, 4);
    PutBe(info, 2, 2);
    PutBe(info, 0, 2);
    PutBe(info, colourChannel.size(), 4);
    PutBe(info, 0xFFFE, 2);
    PutBe(info, maskChannel.size(), 4);
    info = Joined(info, Text("8BIMnorm"));
    info.insert(info.end(), {255, 0, 0, 0});
    PutBe(info, extra.size(), 4);
    info = Joined(Joined(Joined(info, extra), colourChannel), maskChannel);
    TBytes bytes = Joined(PsdStart(0, 1, 1, 8, 8), PsdLayerSection(info));
    PutBe(bytes, 0, 2);
    return Joined(bytes, TBytes(8, 0));
}

// ---- DICOM ----

// An explicit little-endian element; the long form for OB.
inline void PutDicom(TBytes& bytes, uint16_t group, uint16_t element, const char* vr, const TBytes& value,
                     uint32_t length)
{
    PutLe(bytes, group, 2);
    PutLe(bytes, element, 2);
    bytes.insert(bytes.end(), vr, vr + 2);
    if (std::string(vr) == "OB") {
        PutLe(bytes, 0, 2);
        PutLe(bytes, length, 4);
    } else {
        PutLe(bytes, length, 2);
    }
    bytes = Joined(bytes, value);
}

inline TBytes DicomShort(uint16_t value)
{
    TBytes bytes;
    PutLe(bytes, value, 2);
    return bytes;
}

// An RGB image (a MONOCHROME2 one of a sample a pixel) of side x side, 8
// bits a sample, in the transfer syntax given; `pixels` is the pixel data
// element's value, of `length`.
inline TBytes Dicom(const std::string& syntax, const TBytes& pixels, uint32_t length, uint16_t side = Side,
                    uint16_t samples = 3)
{
    TBytes bytes(128, 0);
    bytes = Joined(bytes, Text("DICM"));
    TBytes uid = Text(syntax);
    if (uid.size() % 2)
        uid.push_back(0);
    TBytes meta;
    PutDicom(meta, 0x0002, 0x0010, "UI", uid, uint32_t(uid.size()));
    TBytes metaLength;
    PutLe(metaLength, meta.size(), 4);
    PutDicom(bytes, 0x0002, 0x0000, "UL", metaLength, 4);
    bytes = Joined(bytes, meta);
    PutDicom(bytes, 0x0028, 0x0002, "US", DicomShort(samples), 2);
    const TBytes photometric = Text(samples == 1 ? "MONOCHROME2 " : "RGB ");
    PutDicom(bytes, 0x0028, 0x0004, "CS", photometric, uint32_t(photometric.size()));
    PutDicom(bytes, 0x0028, 0x0006, "US", DicomShort(0), 2);
    PutDicom(bytes, 0x0028, 0x0010, "US", DicomShort(side), 2);
    PutDicom(bytes, 0x0028, 0x0011, "US", DicomShort(side), 2);
    PutDicom(bytes, 0x0028, 0x0100, "US", DicomShort(8), 2);
    PutDicom(bytes, 0x0028, 0x0101, "US", DicomShort(8), 2);
    PutDicom(bytes, 0x0028, 0x0102, "US", DicomShort(7), 2);
    PutDicom(bytes, 0x0028, 0x0103, "US", DicomShort(0), 2);
    PutDicom(bytes, 0x7FE0, 0x0010, "OB", pixels, length);
    return bytes;
}

inline void PutDicomItem(TBytes& bytes, uint16_t element, const TBytes& value)
{
    PutLe(bytes, 0xFFFE, 2);
    PutLe(bytes, element, 2);
    PutLe(bytes, value.size(), 4);
    bytes = Joined(bytes, value);
}

// Encapsulated pixel data: an empty offset table, one fragment, the
// sequence's end.
inline TBytes DicomEncapsulated(const std::string& syntax, const TBytes& fragment, uint16_t side = Side,
                                uint16_t samples = 3)
{
    TBytes pixels;
    PutDicomItem(pixels, 0xE000, {});
    PutDicomItem(pixels, 0xE000, fragment);
    PutDicomItem(pixels, 0xE0DD, {});
    return Dicom(syntax, pixels, 0xFFFFFFFF, side, samples);
}

// Run-length data of three random segments.
inline TBytes DicomRle()
{
    TBytes fragment;
    PutLe(fragment, 3, 4);
    for (uint32_t segment = 0; segment < 15; ++segment)
        PutLe(fragment, segment < 3 ? 64 + segment * 512 : 0, 4);
    return DicomEncapsulated("1.2.840.10008.1.2.5", Joined(fragment, RandomBytes(3 * 512, 7)));
}

// A lossless JPEG frame of three components whose one Huffman code, a
// single bit, says "no difference": 64 bytes of it give 512 samples.
inline TBytes DicomLosslessJpeg()
{
    TBytes jpeg{0xFF, 0xD8, 0xFF, 0xC3, 0, 17, 8};
    PutBe(jpeg, Side, 2);
    PutBe(jpeg, Side, 2);
    jpeg.insert(jpeg.end(), {3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
    jpeg.insert(jpeg.end(), {0xFF, 0xC4, 0, 20, 0x00, 1});
    jpeg.resize(jpeg.size() + 15, 0);
    jpeg.push_back(0);
    jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0, 3, 0, 1, 0, 0});
    jpeg.resize(jpeg.size() + 64, 0);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return DicomEncapsulated("1.2.840.10008.1.2.4.70", jpeg);
}

// ---- Camera raw ----

// A Rollei header (text fields to "EOHD", padded to 128 bytes) for a
// sensor of columns x rows, then data. A sensor 2568 columns wide is a
// d530flex's, whose frame is 2560 x 1960 whatever its rows.
inline TBytes Rollei(uint32_t columns, uint32_t rows)
{
    TBytes bytes = Text("DSC-Image\nHDR=128\nX  =" + std::to_string(columns) + "\nY  =" + std::to_string(rows) +
                        "\nTX =0\nTY =0\nEOHD\n");
    bytes.resize(128, 0);
    return Joined(bytes, RandomBytes(256, 11));
}

// A camera's TIFF: the first directory names the camera and points at a
// second, which describes a sensor of columns x rows whose data follows.
// Many cameras' frames come from their size tables, not from the sensor
// the file describes, and a one-column sensor costs a sample a row.
inline TBytes CameraTiff(const std::string& make, const std::string& model, uint32_t columns, uint32_t rows,
                         uint32_t compression, const TBytes& data)
{
    constexpr uint32_t sensorDirectory = 8 + 2 + 3 * 12 + 4;
    constexpr uint32_t makeAt = sensorDirectory + 2 + 4 * 12 + 4;
    const auto modelAt = uint32_t(makeAt + make.size() + 1);
    const auto dataAt = uint32_t(modelAt + model.size() + 1);
    TBytes bytes{'I', 'I', 42, 0};
    PutLe(bytes, 8, 4);
    const auto entry = [&bytes](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
        PutLe(bytes, tag, 2);
        PutLe(bytes, type, 2);
        PutLe(bytes, count, 4);
        PutLe(bytes, value, 4);
    };
    PutLe(bytes, 3, 2);
    entry(271, 2, uint32_t(make.size() + 1), makeAt);
    entry(272, 2, uint32_t(model.size() + 1), modelAt);
    entry(330, 4, 1, sensorDirectory);
    PutLe(bytes, 0, 4);
    PutLe(bytes, 4, 2);
    entry(256, 4, 1, columns);
    entry(257, 4, 1, rows);
    entry(259, 4, 1, compression);
    entry(273, 4, 1, dataAt);
    PutLe(bytes, 0, 4);
    for (const std::string& text : {make, model}) {
        bytes = Joined(bytes, Text(text));
        bytes.push_back(0);
    }
    return Joined(bytes, data);
}

// A Phase One back's header with the sensor's columns and rows, whose rows
// name the back: 5488 are an H25's, a frame of 5458 x 4098. The data
// starts at 52 and comes two bytes a pixel.
inline TBytes PhaseOne(uint32_t columns, uint32_t rows, size_t size)
{
    TBytes bytes = Text("MMMMRawT");
    bytes.resize(size, 0);
    SetBe(bytes, 148, columns, 4);
    SetBe(bytes, 164, rows, 4);
    return bytes;
}

// ---- Metafiles ----

// A placeable Windows metafile of side x side units at 96 an inch, with
// these records, room for `objects` objects, its largest record's size in
// words and its end record.
inline TBytes WmfOf(uint32_t side, const TBytes& records, uint16_t objects, uint32_t largest)
{
    TBytes bytes;
    PutLe(bytes, 0x9AC6CDD7, 4);
    PutLe(bytes, 0, 2);
    for (const uint32_t edge : {0u, 0u, side, side, 96u})
        PutLe(bytes, edge, 2);
    PutLe(bytes, 0, 4);
    uint16_t check = 0;
    for (size_t at = 0; at < bytes.size(); at += 2)
        check = uint16_t(check ^ GetLe(bytes, at, 2));
    PutLe(bytes, check, 2);
    const TBytes ended = Joined(records, TBytes{3, 0, 0, 0, 0, 0});
    TBytes header;
    PutLe(header, 1, 2);
    PutLe(header, 9, 2);
    PutLe(header, 0x300, 2);
    PutLe(header, (18 + ended.size()) / 2, 4);
    PutLe(header, objects, 2);
    PutLe(header, largest, 4);
    PutLe(header, 0, 2);
    return Joined(Joined(bytes, header), ended);
}

// A Windows metafile of 16383 x 16383 units, which fills its left half
// with a red brush.
inline TBytes Wmf()
{
    // CreateBrushIndirect (solid red), SelectObject 0, Rectangle.
    TBytes records;
    for (const TBytes& record :
         {TBytes{7, 0, 0, 0, 0xFC, 0x02, 0, 0, 0xFF, 0, 0, 0, 0, 0}, TBytes{4, 0, 0, 0, 0x2D, 0x01, 0, 0},
          TBytes{7, 0, 0, 0, 0x1B, 0x04, 0xFF, 0x3F, 0xFF, 0x1F, 0, 0, 0, 0}})
        records = Joined(records, record);
    return WmfOf(Side, records, 1, 7);
}

// An enhanced metafile whose frame is side pixels of a 96-dpi device wide
// and high, with these records, `handles` object handles and the end record.
inline TBytes EmfOf(uint32_t side, const TBytes& records, uint16_t handles)
{
    TBytes ended = records;
    for (const uint32_t field : {14u, 20u, 0u, 16u, 20u})
        PutLe(ended, field, 4);
    constexpr uint32_t headerBytes = 88;
    // A 96-dpi device: 2540 hundredths of a millimetre an inch.
    const uint32_t frame = side * 2540 / 96;
    TBytes bytes;
    for (const uint32_t field : {1u, headerBytes, 0u, 0u, side - 1, side - 1, 0u, 0u, frame, frame, 0x464D4520u,
                                 0x10000u, uint32_t(headerBytes + ended.size()), 4u})
        PutLe(bytes, field, 4);
    PutLe(bytes, handles, 2);
    PutLe(bytes, 0, 2);
    for (const uint32_t field : {0u, 0u, 0u, 1920u, 1080u, 508u, 286u})
        PutLe(bytes, field, 4);
    return Joined(bytes, ended);
}

// An enhanced metafile of 16383 x 16383 pixels, which fills its left half
// with the stock light gray brush.
inline TBytes Emf()
{
    // SelectObject of the stock brush, Rectangle.
    TBytes records;
    for (const uint32_t field : {37u, 12u, 0x80000001u, 43u, 24u, 0u, 0u, Side / 2, Side})
        PutLe(records, field, 4);
    return EmfOf(Side, records, 1);
}

// Metafiles of a thousand fonts, each created, selected, drawn with ("Ag")
// and deleted: heights 1 to 1000 pixels of one family, or a thousand
// families that the system resolves to one font file.
constexpr int32_t FontCount = 1000;

inline std::string FamilyName(int32_t font) { return "Family " + std::to_string(font); }

inline TBytes EmfOfFonts(bool families)
{
    TBytes records;
    for (int32_t font = 0; font < FontCount; ++font) {
        // ExtCreateFontIndirectW: handle 1, LOGFONTW with a 32-character face name.
        for (const uint32_t field : {82u, 104u, 1u, uint32_t(families ? -14 : -(font + 1)), 0u, 0u, 0u, 400u, 0u, 0u})
            PutLe(records, field, 4);
        const std::string name = families ? FamilyName(font) : "DejaVu Sans";
        for (size_t i = 0; i < 32; ++i)
            PutLe(records, i < name.size() ? uint8_t(name[i]) : 0, 2);
        // SelectObject 1; ExtTextOutW of two characters at (4, 8); DeleteObject 1.
        for (const uint32_t field : {37u,
                                     12u,
                                     1u,
                                     84u,
                                     80u,
                                     0u,
                                     0u,
                                     0u,
                                     0u,
                                     1u,
                                     0u,
                                     0u,
                                     4u,
                                     8u,
                                     2u,
                                     76u,
                                     0u,
                                     0u,
                                     0u,
                                     0u,
                                     0u,
                                     0u,
                                     uint32_t('A' | 'g' << 16),
                                     40u,
                                     12u,
                                     1u})
            PutLe(records, field, 4);
    }
    return EmfOf(200, records, 2);
}

inline TBytes WmfOfFonts(bool families)
{
    TBytes records;
    for (int32_t font = 0; font < FontCount; ++font) {
        // CreateFontIndirect: height, width, escapement, orientation, weight,
        // four words of flags, a 32-byte face name.
        for (const int32_t word : {28, 0, 0x02FB, families ? -14 : -(font + 1), 0, 0, 0, 400, 0, 0, 0, 0})
            PutLe(records, uint16_t(word), 2);
        const std::string name = families ? FamilyName(font) : "DejaVu Sans";
        for (size_t i = 0; i < 32; ++i)
            records.push_back(i < name.size() ? uint8_t(name[i]) : 0);
        // SelectObject 0; TextOut of "Ag" at (4, 8); DeleteObject 0.
        for (const int32_t word : {4, 0, 0x012D, 0, 7, 0, 0x0521, 2, 'A' | 'g' << 8, 8, 4, 4, 0, 0x01F0, 0})
            PutLe(records, uint16_t(word), 2);
    }
    return WmfOf(200, records, 1, 28);
}

struct THostileFile {
    // Also the sample's file name.
    std::string Name;
    int32_t FileType;
    std::function<std::vector<uint8_t>()> Build;
    // The frame or page a load asks for.
    int32_t ImageIndex = 0;
    // What a load may take where the file can fill its image, a valid page
    // that codes a blank row in a bit, or a metafile drawn at its extent;
    // 0 for the budget of a file that cannot.
    int64_t LoadBudget = 0;
};

// A metafile is drawn at its own extent up to 8000 pixels a side, whatever
// its size; the drawing surface, the image and its alpha take 7 bytes for
// each of those pixels, beside the reading's 100 MB.
constexpr int64_t MetafileLoadBudget = int64_t(8000) * 8000 * 7 + (int64_t(100) << 20);

inline const std::vector<THostileFile>& HostileFiles()
{
    // Random bytes, coded: far less image than they announce, yet enough
    // bytes that a coding counted at 2,048 image bytes a byte, 16 times
    // over, passes them for 16383 x 16383 samples of 8 bytes.
    static const auto random = [] { return RandomBytes(160 << 10, 1); };
    static const auto png = [] { return Png(Side, 16, 6, false, Deflated(random())); };
    static const auto pcx = [] { return Pcx(TBytes(64, 0xFF)); };
    static const auto jpeg = [] { return JpegOfSide(Saved(ioJPEG), Side); };
    // An icon's largest image, 256 x 256 (the header counts the mask's rows
    // too), with 64 bytes of its 256 KB.
    static const auto bmpIcon = [] { return Joined(BmpInfo(256, 2 * 256, 32, 0), TBytes(64, 0x5A)); };
    static const std::vector<THostileFile> files{
        {"bmp-cut-short.bmp", ioBMP, [] { return Bmp(Side, Side, 24, 0, TBytes(64, 0x5A)); }},
        {"bmp-rle8-random.bmp", ioBMP, [] { return Bmp(Side, Side, 8, 1, RandomBytes(512, 2)); }},
        {"png-rgba16-random.png", ioPNG, png},
        {"png-interlaced-random.png", ioPNG, [] { return Png(Side, 8, 2, true, Deflated(random())); }},
        {"png-deflated-zeros.png", ioPNG, [] { return Png(Side, 8, 6, false, Deflated(TBytes(1 << 20, 0))); }},
        // One row of the pixel limit's width, 2 GB at 16-bit RGBA.
        {"png-one-wide-row.png", ioPNG, [] { return Png(1u << 28, 1, 16, 6, false, Deflated(random())); }},
        {"jpeg-baseline-small-scan.jpg", ioJPEG, jpeg},
        {"jpeg-progressive-small-scans.jpg", ioJPEG,
         [] { return JpegOfSide(Saved(ioJPEG, [](TIOParamsVals& params) { params.JpegProgressive = true; }), Side); }},
        {"jpeg-header-only.jpg", ioJPEG, [] { return JpegHeaderOnly(jpeg()); }},
        {"gif-huge-screen.gif", ioGIF, [] { return Gif(Side, {GifFrame(1, GifPixel)}); }},
        {"gif-huge-screen-two-frames.gif", ioGIF,
         [] {
             return Gif(Side, {GifFrame(1, GifPixel), GifFrame(1, GifPixel)});
         },
         1},
        {"gif-huge-image-one-pixel.gif", ioGIF, [] { return Gif(Side, {GifFrame(Side, GifPixel)}); }},
        {"gif-many-frames.gif", ioGIF, [] { return Gif(Side, std::vector<TBytes>(1000, GifFrame(1, GifPixel))); }, 999},
        {"tiff-cut-short.tif", ioTIFF, [] { return TiffOf(3, 8, 1, TBytes(64, 0x5A)); }},
        {"tiff-lzw-random.tif", ioTIFF, [] { return TiffOf(4, 16, 5, LzwCoded(random())); }},
        {"tiff-deflate-random.tif", ioTIFF, [] { return TiffOf(4, 16, 8, Deflated(random())); }},
        {"tiff-packbits-literals.tif", ioTIFF, [] { return TiffOf(3, 8, 32773, PackBitsLiterals(random())); }},
        {"tiff-deflate-tiles.tif", ioTIFF, [] { return TiffOf(3, 8, 8, Deflated(random()), 4096); }},
        {"tiff-many-pages.tif", ioTIFF,
         [] { return Tiff(TBytes(64, 0x5A), std::vector<std::vector<TTiffTag>>(256, TiffPage(1, 8, 1, 64))); }, 255},
        {"tiff-jpeg-strips-of-a-larger-picture.tif", ioTIFF, TiffJpegStripsOfALargerPicture},
        // A page of two colours takes a byte a pixel, 268 MB at this size.
        {"tiff-g4-two-colours.tif", ioTIFF, [] { return TiffG4TwoColours(Side, Side, Side / 4); }, 0,
         int64_t(300) << 20},
        // The pixel limit in 64 blank rows, a bit each.
        {"tiff-g4-two-colours-wide-rows.tif", ioTIFF, [] { return TiffG4TwoColours(1 << 22, 64, 1 << 22); }},
        {"pcx-cut-short.pcx", ioPCX, pcx},
        {"dcx-pages-at-one-page.dcx", ioDCX, [] { return Dcx(pcx(), 1023); }, 1022},
        {"tga-cut-short.tga", ioTGA, [] { return Targa(2, Side, TBytes(16, 1)); }},
        {"tga-rle-random.tga", ioTGA, [] { return Targa(10, Side, RandomBytes(512, 3)); }},
        {"ppm-cut-short.ppm", ioPXM, [] { return Joined(Text("P6\n16383 16383\n255\n"), TBytes(64, 9)); }},
        {"pgm-16-bit-cut-short.pgm", ioPXM, [] { return Joined(Text("P5 16383 16383 65535\n"), TBytes(64, 9)); }},
        {"pbm-cut-short.pbm", ioPXM, [] { return Joined(Text("P4 16383 16383\n"), TBytes(64, 9)); }},
        {"ppm-ascii-cut-short.ppm", ioPXM, [] { return Text("P3 16383 16383 255\n1 2 3 4 5 6 7 8 9\n"); }},
        {"wbmp-cut-short.wbmp", ioWBMP,
         [] {
             return Joined(Joined({0, 0}, Joined(WbmpNumber(Side), WbmpNumber(Side))), TBytes(64, 0xA5));
         }},
        {"psd-raw-cut-short.psd", ioPSD, [] { return Psd(0, TBytes(64, 0x40)); }},
        {"psd-rle-counts-cut-short.psd", ioPSD, [] { return Psd(1, TBytes(200, 0x01)); }},
        {"psd-bitmap-mode-layer-mask.psd", ioPSD, PsdBitmapModeLayerMask},
        {"j2k-small-code-stream.j2k", ioJ2K, [] { return J2kCodeStream(Side, Side, Side, Side); }},
        // The most tiles OpenJPEG takes, a pixel each.
        {"j2k-many-tiles.j2k", ioJ2K, [] { return J2kCodeStream(65535, 1, 1, 1); }},
        {"jp2-small-code-stream.jp2", ioJP2, [] { return Jp2(Side, Side, Side, Side); }},
        {"jp2-many-tiles.jp2", ioJP2, [] { return Jp2(65535, 1, 1, 1); }},
        {"jp2-subsampled-unalike.jp2", ioJP2, Jp2SubsampledUnalike},
        {"hdp-small-code-stream.hdp", ioHDP, HdPhoto},
        {"dicom-cut-short.dcm", ioDICOM, [] { return Dicom("1.2.840.10008.1.2.1", TBytes(64, 0x5A), 64); }},
        {"dicom-rle-random.dcm", ioDICOM, DicomRle},
        {"dicom-lossless-jpeg-cut-short.dcm", ioDICOM, DicomLosslessJpeg},
        {"dicom-jpeg-small-scan.dcm", ioDICOM, [] { return DicomEncapsulated("1.2.840.10008.1.2.4.50", jpeg()); }},
        {"ico-bmp-cut-short.ico", ioICO, [] { return IconFile(1, bmpIcon()); }},
        {"ico-huge-png.ico", ioICO, [] { return IconFile(1, png()); }},
        {"cur-bmp-cut-short.cur", ioCUR, [] { return IconFile(2, bmpIcon()); }},
        {"cur-huge-png.cur", ioCUR, [] { return IconFile(2, png()); }},
        {"raw-rollei-huge.rdc", ioRAW, [] { return Rollei(Side, Side); }},
        // Sensors of a column or a row, in frames of megapixels: a D1X's
        // 4024 columns, its rows doubled; an EOS-1DS's 4082 x 2718 of
        // lossless JPEG; an H25's; a d530flex's.
        {"raw-nikon-frame-one-column.nef", ioRAW,
         [] { return CameraTiff("NIKON CORPORATION", "NIKON D1X", 1, 16000, 1, TBytes(2048, 0)); }},
        {"raw-canon-frame-one-pixel.tif", ioRAW,
         [] { return CameraTiff("Canon", "Canon EOS-1DS", 1, 1, 6, TBytes(64, 0)); }},
        {"raw-phase-one-frame-one-column.tif", ioRAW, [] { return PhaseOne(1, 5488, 800); }},
        {"raw-rollei-frame-one-row.rdc", ioRAW, [] { return Rollei(2568, 1); }},
        {"wmf-huge-extent.wmf", ioWMF, Wmf, 0, MetafileLoadBudget},
        {"emf-huge-frame.emf", ioEMF, Emf, 0, MetafileLoadBudget},
        {"emf-thousand-font-heights.emf", ioEMF, [] { return EmfOfFonts(false); }},
        {"emf-thousand-font-families.emf", ioEMF, [] { return EmfOfFonts(true); }},
        {"wmf-thousand-font-heights.wmf", ioWMF, [] { return WmfOfFonts(false); }},
        {"wmf-thousand-font-families.wmf", ioWMF, [] { return WmfOfFonts(true); }},
    };
    return files;
}

} // namespace hostile
