#include "imaging/formats/avi/QkAviReader.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "engine/FFHandles.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/binding/FFLoad.h"
#include "engine/decode/FFDecode.h"
#include "engine/decode/PictureSeek.h"
#include "imaging/core/QkSettings.h"
#include "platform/core/Exceptions.h"
#include "platform/gfx/Bitmap.h"

namespace {

// Asked once a process: the engine shares the libraries, so nothing here
// unloads them. Loads on several threads may be the first at once: the
// libraries are loaded under the lock.
std::mutex aviLibraryLock;
bool AviLibraryInitialized = false;

bool LoadDecoderLibraries(std::string& error)
{
    const std::lock_guard<std::mutex> guard(aviLibraryLock);
    if (AviLibraryInitialized && FFLoader.LibrariesLoaded(DecoderLibraries))
        return true;
    AviLibraryInitialized = true;
    if (FFLoader.LoadLibraries(DecoderLibraries))
        return true;
    error = FFLoader.LastErrorText();
    return false;
}

} // namespace

int32_t AviFrameDelay(uint32_t rate, uint32_t scale)
{
    if (rate == 0 || scale == 0)
        return 0;
    return static_cast<int32_t>(uint64_t(1000) * scale / rate);
}

bool AviSampleLayout(int32_t bitCount, int32_t& bitsPerSample, int32_t& samplesPerPixel)
{
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
        bitsPerSample = bitCount;
        samplesPerPixel = 1;
        return true;
    case 15:
        bitsPerSample = 5;
        samplesPerPixel = 3;
        return true;
    case 16:
    case 24:
    case 32:
        bitsPerSample = 8;
        samplesPerPixel = 3;
        return true;
    default: return false;
    }
}

TQkAviReader::TQkAviReader() = default;

TQkAviReader::~TQkAviReader() = default;

bool TQkAviReader::Fail(const std::string& text)
{
    lastError_ = text;
    return false;
}

bool TQkAviReader::Open(const std::string& fileName)
{
    decoder_.reset();
    info_ = {};
    chunks_.clear();
    keyChunks_.clear();
    delay_ = 0;
    fileName_ = fileName;
    if (std::string error; !LoadDecoderLibraries(error))
        return Fail(error);
    if (!Load() || !TakeStreamInfo()) {
        decoder_.reset();
        return false;
    }
    if (!TakeChunks()) {
        decoder_.reset();
        return false;
    }
    // Palette streams carry their palette with the first packet only: the
    // decoder must have seen it before any seek.
    if (DecodeOnTo(0))
        TakeDelay();
    return true;
}

void TQkAviReader::TakeDelay()
{
    const int64_t cameAt = decoder_->PacketDTS();
    const auto chunk = std::lower_bound(chunks_.begin(), chunks_.end(), cameAt,
                                        [](const TChunk& c, int64_t frame) { return c.Frame < frame; });
    if (cameAt != AV_NOPTS_VALUE && chunk != chunks_.end() && chunk->Frame == cameAt)
        delay_ = chunk - chunks_.begin();
}

bool TQkAviReader::Load()
{
    auto decoder = std::make_unique<TFFDecoder>(nullptr);
    try {
        if (!decoder->LoadFile(fileName_, "avi"))
            return Fail(decoder->LastErrorText());
    } catch (const Exception& error) {
        return Fail(error.Message());
    }
    decoder_ = std::move(decoder);
    countFromPosition_ = -1;
    nextChunk_ = 0;
    heldChunk_ = -1;
    return true;
}

bool TQkAviReader::TakeStreamInfo()
{
    const int32_t index = decoder_->FirstVideoStreamIndex();
    if (index < 0)
        return Fail("no video stream");
    const AVStream* stream = decoder_->FormatContext()->streams[index];
    const AVCodecParameters* codec = stream->codecpar;
    if (codec->width <= 0 || codec->height <= 0)
        return Fail("the video stream has no picture size");
    if (!WithinDecodeLimit(codec->width, codec->height))
        return Fail("the frames are larger than the decode limit");
    // The header's rate over scale is the inverse of the stream's time base.
    info_.Rate = stream->time_base.den > 0 ? static_cast<uint32_t>(stream->time_base.den) : 0;
    info_.Scale = stream->time_base.num > 0 ? static_cast<uint32_t>(stream->time_base.num) : 0;
    info_.Length = stream->nb_frames > 0 ? static_cast<uint32_t>(std::min<int64_t>(stream->nb_frames, INT32_MAX)) : 0;
    info_.BitCount = codec->bits_per_coded_sample;
    info_.Width = codec->width;
    info_.Height = codec->height;
    return true;
}

// The demuxer's index of a video stream holds the chunks with data, stamped
// with their place among all the stream's chunks, empty ones included.
void TQkAviReader::TakeIndex()
{
    chunks_.clear();
    keyChunks_.clear();
    AVStream* stream = decoder_->FormatContext()->streams[decoder_->FirstVideoStreamIndex()];
    const int count = av::avformat_index_get_entries_count(stream);
    chunks_.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = av::avformat_index_get_entry(stream, i);
        if (entry->flags & AVINDEX_KEYFRAME)
            keyChunks_.push_back(static_cast<int64_t>(chunks_.size()));
        chunks_.push_back({entry->pos, entry->timestamp});
    }
}

// A file without an index gets one from the demuxer as it reads, which
// takes every chunk for a key frame.
bool TQkAviReader::IndexFromTheFile() const
{
    if (chunks_.empty() || chunks_.back().Frame < int64_t{info_.Length} - 1)
        return false;
    if (keyChunks_.size() < chunks_.size())
        return true;
    const AVStream* stream = decoder_->FormatContext()->streams[decoder_->FirstVideoStreamIndex()];
    const AVCodecDescriptor* codec = av::avcodec_descriptor_get(stream->codecpar->codec_id);
    return codec != nullptr && (codec->props & AV_CODEC_PROP_INTRA_ONLY);
}

bool TQkAviReader::TakeChunks()
{
    TakeIndex();
    if (IndexFromTheFile())
        return true;
    // Reading every chunk makes the demuxer's index whole; decoding then
    // goes only forward from the start of the file.
    const TPacketPtr packet(av::av_packet_alloc());
    if (!packet)
        return Fail("out of memory");
    for (;;) {
        // The decoder's read time-out counts for each read, as when it
        // decodes.
        decoder_->SetOpenTime(av::av_gettime());
        if (av::av_read_frame(decoder_->FormatContext(), packet.get()) < 0)
            break;
        av::av_packet_unref(packet.get());
    }
    TakeIndex();
    keyChunks_.clear();
    return Load();
}

int64_t TQkAviReader::PictureFrame(int64_t chunk) const
{
    const int64_t last = static_cast<int64_t>(chunks_.size()) - 1;
    const int64_t cameAt = chunk + delay_;
    const int64_t stamp = cameAt <= last ? chunks_[size_t(cameAt)].Frame : chunks_[size_t(last)].Frame + cameAt - last;
    return stamp - (chunks_[size_t(delay_)].Frame - chunks_[0].Frame);
}

int64_t TQkAviReader::ChunkShowing(int64_t index) const
{
    // The pictures' frames rise with their places: the first place past
    // `index` is found by halving.
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(chunks_.size());
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (PictureFrame(middle) <= index)
            low = middle + 1;
        else
            high = middle;
    }
    return low - 1;
}

int64_t TQkAviReader::KeyFrameAtOrBefore(int64_t chunk) const
{
    const auto after = std::upper_bound(keyChunks_.begin(), keyChunks_.end(), chunk);
    return after == keyChunks_.begin() ? -1 : *(after - 1);
}

int64_t TQkAviReader::DecodeStartFor(int64_t chunk) const
{
    const int64_t keyFrame = KeyFrameAtOrBefore(chunk);
    if (keyFrame < 0)
        return -1;
    const int64_t before = KeyFrameAtOrBefore(keyFrame - 1);
    return before >= 0 ? before : keyFrame;
}

bool TQkAviReader::ReadFrame(int64_t index, TBitmap& bitmap)
{
    const std::string frame = "frame " + std::to_string(index);
    if (!decoder_)
        return Fail("no AVI file is open");
    if (index < 0 || index >= info_.Length)
        return Fail(frame + " is out of range");
    if (chunks_.empty() || index > chunks_.back().Frame)
        return Fail(frame + " is past the pictures the file holds");
    const int64_t chunk = ChunkShowing(index);
    if (chunk < 0)
        return Fail(frame + " has no picture: the file dropped every frame up to it");
    if (!DecodeChunk(chunk))
        return Fail(frame + " cannot be decoded");
    if (!WithinDecodeLimit(decoder_->FrameWidth(), decoder_->FrameHeight()))
        return Fail("the frame is larger than the decode limit");
    decoder_->Converter().SetBitsPixel(24);
    if (!decoder_->CopyToBitmap(bitmap))
        return Fail(frame + " cannot be converted: " + decoder_->LastErrorText());
    return true;
}

bool TQkAviReader::DecodeChunk(int64_t chunk)
{
    if (chunk == heldChunk_)
        return true;
    // Going on costs no more than starting again where it would start.
    const bool goOn = heldChunk_ >= 0 && chunk > heldChunk_ && DecodeStartFor(chunk) <= heldChunk_;
    return (goOn || StartDecodingFor(chunk)) && DecodeOnTo(chunk);
}

bool TQkAviReader::StartDecodingFor(int64_t chunk)
{
    const int64_t start = DecodeStartFor(chunk);
    if (start < 0)
        return StartAtFileStart();
    heldChunk_ = -1;
    const AVStream* stream = decoder_->FormatContext()->streams[decoder_->FirstVideoStreamIndex()];
    if (!decoder_->Seek(sfBackward, TimeInStream(chunks_[size_t(start)].Frame, stream)))
        return false;
    // Every picture stored from the key frame on is decoded whole, and none
    // is shown before a picture stored earlier.
    const int64_t keyFrame = KeyFrameAtOrBefore(chunk);
    countFromPosition_ = chunks_[size_t(keyFrame)].Position;
    nextChunk_ = keyFrame;
    return true;
}

// Without a key frame to start from, only decoding from the start of the
// file tells which picture is which.
bool TQkAviReader::StartAtFileStart()
{
    if (!Load()) {
        decoder_.reset();
        return false;
    }
    return true;
}

bool TQkAviReader::DecodeOnTo(int64_t chunk)
{
    while (decoder_->Decode()) {
        const int64_t position = decoder_->PacketPos();
        if (position >= 0 && position < countFromPosition_)
            continue;
        heldChunk_ = nextChunk_++;
        if (heldChunk_ >= chunk)
            return heldChunk_ == chunk;
    }
    heldChunk_ = -1;
    return false;
}
