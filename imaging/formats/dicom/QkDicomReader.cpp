/*
 * Parses a DICOM stream's elements up to the pixel data of the top-level data set. Parsing starts
 * after the 128-byte preamble and DICM signature, or at the start of the stream when they are
 * missing. TDicomElementWalk reads each header with explicit or implicit VR and the right byte
 * order, and tracks nesting. It copies the transfer syntax and top-level group 0028 attributes
 * into the shared context and adds every element to the request's DICOM tags. ReadDicom then
 * stores the image parameters and, unless only parameters were asked for, hands the context with
 * the pixel position to DecodeDicomFrame.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkStreams.h"
#include "imaging/core/support/QkTextRoutines.h"
#include "imaging/formats/QkFilterProgress.h"
#include "imaging/formats/dicom/QkDicom.h"
#include "imaging/formats/dicom/QkDicomContext.h"
#include "imaging/formats/dicom/QkDicomDictionary.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"
#include "platform/core/Strings.h"

namespace {

constexpr int64_t PreambleSize = 128;
constexpr int64_t DicomBufferSize = 8192;
constexpr uint16_t FileMetaGroup = 0x0002;
constexpr uint16_t ImageGroup = 0x0028;
constexpr uint16_t ItemGroup = 0xFFFE;
constexpr uint16_t ItemDelimiter = 0xE00D;
constexpr uint16_t SequenceDelimiter = 0xE0DD;
// Only this syntax turns elements after the file meta group big-endian.
const char* const ExplicitBigEndian = "1.2.840.10008.1.2.2";

// The representations whose explicit form has two reserved bytes and a
// 4-byte length (PS 3.5, 7.1.2).
bool HasLongLength(const TDicomVR& vr)
{
    static const std::array<TDicomVR, 13> longForms{{{'O', 'B'},
                                                     {'O', 'D'},
                                                     {'O', 'F'},
                                                     {'O', 'L'},
                                                     {'O', 'V'},
                                                     {'O', 'W'},
                                                     {'S', 'Q'},
                                                     {'S', 'V'},
                                                     {'U', 'C'},
                                                     {'U', 'N'},
                                                     {'U', 'R'},
                                                     {'U', 'T'},
                                                     {'U', 'V'}}};
    return std::find(longForms.begin(), longForms.end(), vr) != longForms.end();
}

bool IsUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }

std::string TrimmedText(const std::vector<uint8_t>& value)
{
    std::string text(value.begin(), value.end());
    // Trailing spaces and NULs and leading spaces are dropped; text that is all padding becomes
    // empty.
    const size_t end = text.find_last_not_of(std::string(" \0", 2));
    text.erase(end == std::string::npos ? 0 : end + 1);
    const size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

struct TDicomElement {
    uint16_t Group = 0;
    uint16_t Element = 0;
    TDicomVR VR{};
    uint32_t Length = 0;
    std::vector<uint8_t> Value;

    // An undefined length marks a sequence or item closed by a delimiter.
    bool Undefined() const { return Length == DicomUndefinedLength; }
    bool Is(uint16_t group, uint16_t element) const { return Group == group && Element == element; }
};

class TDicomElementWalk {
public:
    explicit TDicomElementWalk(TDicomContext& context) : context_(context), stream_(context.Stream), in_(stream_) {}

    // Reads elements up to the pixel data of the data set itself (not one
    // nested in a sequence, such as an icon) or the end of the data.
    void Run()
    {
        TDicomElement element;
        while (ReadHeader(element)) {
            if (element.Is(0x7FE0, 0x0010) && depth_ == 0) {
                // The position is where the pixel value begins, and the value is left unread for
                // the frame decoder; an undefined length is stored as -1.
                context_.PixelPosition = stream_.Position();
                context_.PixelLength = element.Undefined() ? -1 : int64_t(element.Length);
                // OW words of big-endian data are in swapped order when taken as bytes.
                context_.PixelBytesSwapped = !context_.LittleEndian && element.VR == TDicomVR{'O', 'W'};
                return;
            }
            // A value running past the end ends the walk quietly; attributes read so far stay.
            if (!ReadValue(element))
                return;
            TrackDepth(element);
            // Attributes are taken before the element goes to the tag list, since its value is
            // moved out there.
            TakeAttribute(element);
            context_.Request.Params.DicomTags.AddTag(element.Group, element.Element, VRText(element.VR),
                                                     element.Undefined() ? -1 : int32_t(element.Length),
                                                     std::move(element.Value));
        }
    }

private:
    static std::string VRText(const TDicomVR& vr) { return vr == NoVR ? std::string() : std::string(vr.data(), 2); }

    // The file meta group is little-endian whatever the transfer syntax says.
    TByteOrder OrderOf(uint16_t group) const
    {
        return group == FileMetaGroup || context_.LittleEndian ? TByteOrder::LittleEndian : TByteOrder::BigEndian;
    }

    bool ReadHeader(TDicomElement& element)
    {
        std::array<uint8_t, 6> bytes{};
        if (!in_.Read(bytes.data(), 6))
            return false;
        // The byte order depends on the group. The group read little-endian tells whether it is
        // 0002, which is always little-endian; otherwise the transfer syntax decides.
        TByteReader tag(bytes, OrderOf(LoadLe16(bytes.data())));
        element.Group = tag.U16();
        element.Element = tag.U16();
        const TByteOrder order = OrderOf(element.Group);
        const TDicomVR dictionaryVR = DicomDictionaryVR(element.Group, element.Element);
        // In explicit form two uppercase letters follow the tag where an implicit element starts
        // its length; group 0002 is always explicit.
        const bool explicitVR = element.Group == FileMetaGroup || (IsUpper(bytes[4]) && IsUpper(bytes[5]));
        // An implicit element, or a tag whose dictionary VR is NoVR, is read as tag plus a 4-byte
        // length, so the two bytes taken as a VR are stepped back over.
        if (!explicitVR || dictionaryVR == NoVR) {
            stream_.Seek(-2, soCurrent);
            element.VR = explicitVR ? NoVR : dictionaryVR;
            return ReadLength(element, 4, order);
        }
        element.VR = {char(bytes[4]), char(bytes[5])};
        if (!HasLongLength(element.VR))
            return ReadLength(element, 2, order);
        // Long forms skip two reserved bytes before their 4-byte length.
        stream_.Seek(2, soCurrent);
        return ReadLength(element, 4, order);
    }

    bool ReadLength(TDicomElement& element, int64_t size, TByteOrder order)
    {
        in_.SetOrder(order);
        element.Length = size == 2 ? in_.U16() : in_.U32();
        return !in_.Failed();
    }

    // False when the value runs past the end of the data.
    bool ReadValue(TDicomElement& element)
    {
        element.Value.clear();
        if (element.Undefined() || element.Length == 0)
            return true;
        if (int64_t(element.Length) > in_.Remaining())
            return false;
        element.Value.resize(element.Length);
        return in_.Read(element.Value.data(), element.Length);
    }

    // Sequences and items of undefined length open a level that their
    // delimiter closes; defined-length ones were read whole as values.
    void TrackDepth(const TDicomElement& element)
    {
        if (element.Undefined())
            ++depth_;
        else if (element.Group == ItemGroup &&
                 (element.Element == ItemDelimiter || element.Element == SequenceDelimiter) && depth_ > 0)
            --depth_;
    }

    void TakeAttribute(const TDicomElement& element)
    {
        if (element.Is(FileMetaGroup, 0x0010)) {
            context_.TransferSyntax = TrimmedText(element.Value);
            // Any other syntax string is read little-endian.
            context_.LittleEndian = context_.TransferSyntax != ExplicitBigEndian;
        } else if (element.Group == ImageGroup && depth_ == 0) {
            TakeImageAttribute(element);
        }
    }

    // The first number of the value; 0 for an empty one.
    int32_t Number(const TDicomElement& element) const
    {
        TByteReader value(element.Value, OrderOf(element.Group));
        // The VR sets the width: UL and SL take four bytes, SS two signed, other values two
        // unsigned, and a one-byte value its byte.
        if (value.Size() >= 4 && (element.VR == TDicomVR{'U', 'L'} || element.VR == TDicomVR{'S', 'L'}))
            return value.I32();
        if (value.Size() >= 2)
            return element.VR == TDicomVR{'S', 'S'} ? value.I16() : value.U16();
        return value.U8();
    }

    void TakeImageAttribute(const TDicomElement& element)
    {
        const std::string text(element.Value.begin(), element.Value.end());
        switch (element.Element) {
        case 0x0002: context_.SamplesPerPixel = Number(element); break;
        case 0x0004: context_.Photometric = TrimmedText(element.Value); break;
        case 0x0006: context_.PlanarConfiguration = Number(element); break;
        // Number of Frames is decimal text; text that does not parse gives 1, and values below 1
        // become 1.
        case 0x0008: context_.Frames = std::max(1, int32_t(StrToIntDef(TrimmedText(element.Value), 1))); break;
        case 0x0010: context_.Rows = Number(element); break;
        case 0x0011: context_.Columns = Number(element); break;
        case 0x0100: context_.BitsAllocated = Number(element); break;
        case 0x0101: context_.BitsStored = Number(element); break;
        case 0x0103: context_.PixelRepresentation = Number(element); break;
        case 0x1050: context_.WindowCenter = DicomDecimal(text, -1); break;
        case 0x1051: context_.WindowWidth = DicomDecimal(text, -1); break;
        case 0x1052: context_.RescaleIntercept = DicomDecimal(text, 0); break;
        case 0x1053: context_.RescaleSlope = DicomDecimal(text, 1); break;
        case 0x1101: TakeLutDescriptor(element, context_.Red); break;
        case 0x1102: TakeLutDescriptor(element, context_.Green); break;
        case 0x1103: TakeLutDescriptor(element, context_.Blue); break;
        case 0x1201: TakeLutData(element, context_.Red); break;
        case 0x1202: TakeLutData(element, context_.Green); break;
        case 0x1203: TakeLutData(element, context_.Blue); break;
        default: break;
        }
        // A centre of 0 becomes -1, the default when no centre was read.
        if (context_.WindowCenter == 0)
            context_.WindowCenter = -1;
    }

    // Entries (0 stands for 65536), first mapped value, bits per entry.
    void TakeLutDescriptor(const TDicomElement& element, TDicomLut& lut) const
    {
        if (element.Value.size() < 6)
            return;
        TByteReader descriptor(element.Value, OrderOf(element.Group));
        const int32_t entries = descriptor.U16();
        // Example: a descriptor of 0, 0, 16 gives 65536 entries, the first mapping value 0, of 16
        // bits each.
        lut.DescribedEntries = entries == 0 ? 65536 : entries;
        const uint16_t first = descriptor.U16();
        lut.FirstMapped = element.VR == TDicomVR{'S', 'S'} ? int16_t(first) : first;
        // Depths up to 8 bits count as 8-bit entries and all others as 16.
        lut.EntryBits = descriptor.U16() <= 8 ? 8 : 16;
    }

    // Entries of 8 bits come as words, or packed two to a word when the
    // value is only as long as the entries.
    void TakeLutData(const TDicomElement& element, TDicomLut& lut) const
    {
        const std::vector<uint8_t>& value = element.Value;
        lut.Entries.clear();
        // Example: 256 8-bit entries in a 256-byte value are single bytes; in a 512-byte value
        // they are words whose low byte is kept.
        const bool packedBytes = lut.EntryBits == 8 && int64_t(value.size()) == lut.DescribedEntries;
        if (packedBytes) {
            for (uint8_t entry : value)
                lut.Entries.push_back(uint16_t(entry * 257));
            return;
        }
        TByteReader words(value, OrderOf(element.Group));
        while (words.Remaining() >= 2) {
            const uint16_t entry = words.U16();
            lut.Entries.push_back(lut.EntryBits == 8 ? uint16_t((entry & 0xFF) * 257) : entry);
        }
    }

    TDicomContext& context_;
    TStream& stream_;
    TStreamByteReader in_;
    int32_t depth_ = 0;
};

// Runs before the ParamsOnly return, so a parameters-only read also gets the size, depth and frame
// count.
void StoreDicomParams(TDicomContext& context)
{
    TIOParamsVals& params = context.Request.Params;
    params.BitsPerSample = context.BitsStored;
    params.SamplesPerPixel = context.SamplesPerPixel;
    params.Width = params.StoredWidth = context.Columns;
    params.Height = params.StoredHeight = context.Rows;
    params.SetImageCount(context.Frames);
    context.Request.ImageCount = context.Frames;
}

} // namespace

uint16_t TDicomLut::Map(int32_t value) const
{
    if (Entries.empty())
        return 0;
    // Values below the first mapped one take the first entry, and values past the table take the
    // last. Example: with FirstMapped 100 and 256 entries, 50 maps to entry 0 and 400 to entry
    // 255.
    const int64_t index = std::clamp<int64_t>(int64_t(value) - FirstMapped, 0, int64_t(Entries.size()) - 1);
    return Entries[size_t(index)];
}

double DicomDecimal(const std::string& text, double defaultValue)
{
    // Only the text before the first backslash, the first of several values, is parsed.
    return StrToFloatLenient(text.substr(0, text.find('\\')), defaultValue);
}

bool IsDicom(TStream& stream)
{
    const int64_t start = stream.Position();
    std::array<char, 4> signature{};
    // The signature is looked for 128 bytes past the current position, and the position is
    // restored afterwards.
    stream.Seek(PreambleSize, soCurrent);
    const bool complete = stream.Read(signature.data(), 4) == 4;
    stream.SetPosition(start);
    return complete && std::string(signature.data(), 4) == "DICM";
}

void ReadDicom(TQkReadRequest& request)
{
    TQkBufferedReadStream stream(request.Stream, true, DicomBufferSize);
    TDicomContext context(request, stream);
    context.Size = stream.Size();
    request.Params.DicomTags.Clear();
    std::array<char, 4> signature{};
    stream.SetPosition(PreambleSize);
    if (stream.Read(signature.data(), 4) != 4 || std::string(signature.data(), 4) != "DICM")
        stream.SetPosition(0);
    TDicomElementWalk(context).Run();
    StoreDicomParams(context);
    if (request.ParamsOnly)
        return;
    // A full read of data that holds no image is no success.
    if (context.PixelPosition < 0) {
        SetAborting(request.Progress);
        return;
    }
    // Decoding works from the pixel position, layout and transfer syntax the walk left in context.
    DecodeDicomFrame(context);
}
