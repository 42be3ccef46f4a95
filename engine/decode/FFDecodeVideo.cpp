// TFFDecoder: video decoding, stepping, seeking and the picture copy.

#include "engine/decode/FFDecode.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "engine/MyUtils.h"
#include "engine/binding/AVCodecStubs.h"
#include "engine/binding/AVFormatStubs.h"
#include "engine/binding/AVUtilStubs.h"
#include "engine/decode/Deinterlace.h"
#include "engine/decode/DisplayMatrix.h"
#include "engine/decode/PictureSeek.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Strings.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace {

const char* const DecodeOperation = "Decode() for video";
const char* const SeekOperation = "Seek()";

bool Known(int64_t timestamp) { return timestamp != AV_NOPTS_VALUE; }

// The planes of a picture format as whole samples that a turn can move: the
// number of planes, or 0 for a format whose planes mix samples of different
// sizes or subsampling (packed YUV) or are not made of whole bytes.
int32_t TurnablePlanes(AVPixelFormat format, TTurnedPlane (&planes)[4])
{
    const AVPixFmtDescriptor* descriptor = av::av_pix_fmt_desc_get(format);
    if (!descriptor || (descriptor->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL)))
        return 0;
    const int32_t count = av::av_pix_fmt_count_planes(format);
    bool seen[4] = {};
    for (int c = 0; c < descriptor->nb_components; ++c) {
        const AVComponentDescriptor& component = descriptor->comp[c];
        const bool chroma = !(descriptor->flags & AV_PIX_FMT_FLAG_RGB) && (c == 1 || c == 2);
        TTurnedPlane shape;
        shape.HSub = chroma ? descriptor->log2_chroma_w : 0;
        shape.VSub = chroma ? descriptor->log2_chroma_h : 0;
        shape.Bytes = component.step;
        TTurnedPlane& plane = planes[component.plane];
        if (seen[component.plane] &&
            (plane.HSub != shape.HSub || plane.VSub != shape.VSub || plane.Bytes != shape.Bytes))
            return 0;
        plane = shape;
        seen[component.plane] = true;
    }
    return count;
}

} // namespace

// The FFmpeg libraries may be loaded after the decoder is created (the
// encoder creates its decoder at once): nothing here may call into them.
TFFDecoder::TFFDecoder(TComponent* owner) : TCustomDecoder(owner) {}

TFFDecoder::~TFFDecoder()
{
    TFFDecoder::CloseFile();
    if (pictureBuffer_)
        av::av_free(pictureBuffer_);
    if (turnBuffer_)
        av::av_free(turnBuffer_);
    if (frame_)
        av::av_frame_free(&frame_);
    if (packet_)
        av::av_packet_free(&packet_);
}

void TFFDecoder::CloseFile()
{
    seekStreamIndex_ = videoStreamIndex_ = -1;
    frameRate_ = {0, 0};
    uprightTurn_ = {};
    endOfStream_ = draining_ = false;
    ResetVideoState();
    previousPTS_ = AV_NOPTS_VALUE;
    CloseVideoCodec();
    TCustomDecoder::CloseFile();
}

void TFFDecoder::ApplyScalerFlags(int64_t flags) { converter_.SwsFlags = static_cast<uint32_t>(flags); }

void TFFDecoder::ResetVideoState()
{
    if (Known(currentPTS_))
        previousPTS_ = currentPTS_;
    previousIsLastPicture_ = previousAdjacent_ = keyFrameSinceSeek_ = false;
    wholePictures_.Restart();
    pixelFormat_ = frameWidth_ = frameHeight_ = -1;
    keyFrame_ = false;
    pictureType_ = 0;
    currentPTS_ = packetDTS_ = packetPTS_ = AV_NOPTS_VALUE;
    packetStreamIndex_ = -1;
    packetPos_ = -1;
    pictureReady_ = false;
}

bool TFFDecoder::CheckOpen()
{
    if (!FormatContext()) {
        SetLastError(llWarning, "file not loaded.");
        return false;
    }
    if (!OwnsContext()) {
        SetLastError(llWarning, "file cannot be seeked, handle is readonly.");
        throw Exception("file cannot be seeked, handle is readonly.");
    }
    return true;
}

int32_t TFFDecoder::SelectVideoStream(int32_t streamIndex)
{
    if (!CheckOpen())
        return -1;
    if (streamIndex < 0 && videoStreamIndex_ >= 0)
        streamIndex = videoStreamIndex_;
    AVStream* stream = ChooseStream(streamIndex, AVMEDIA_TYPE_VIDEO);
    if (!stream)
        return -1;
    if (stream->index != videoStreamIndex_) {
        ResetVideoState();
        const AVRational average = stream->avg_frame_rate;
        frameRate_ = average.num != 0 && average.den != 0 ? average : stream->r_frame_rate;
        uprightTurn_ = UprightOf(stream).Turn;
    }
    videoStreamIndex_ = seekStreamIndex_ = stream->index;
    return stream->index;
}

int64_t TFFDecoder::FrameDuration() const
{
    // A rate above a million frames per second would give a step of 0.
    return std::max<int64_t>(FrameDurationUs(frameRate_.num, frameRate_.den), 1);
}

AVCodecContext* TFFDecoder::OpenVideoCodec(int32_t index)
{
    AVStream* stream = FormatContext()->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->codec_type != AVMEDIA_TYPE_VIDEO)
        throw EInvalidOperation("OpenVideoCodec needs a video stream");
    if (parameters->width == 0 || parameters->height == 0) {
        SetLastError(llError, "frame size of codec is invalid.");
        return nullptr;
    }
    if (videoCodec_ && videoCodecStream_ == index)
        return videoCodec_;
    CloseVideoCodec();
    const AVCodec* codec = av::avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        SetLastErrorFmt(llError, "Unsupported codec (id=%d) for input file stream #%d", parameters->codec_id, index);
        return nullptr;
    }
    videoCodec_ = av::avcodec_alloc_context3(codec);
    if (!videoCodec_ || av::avcodec_parameters_to_context(videoCodec_, parameters) < 0) {
        CloseVideoCodec();
        SetLastErrorFmt(llError, "Error while opening codec for input file stream #%d", index);
        return nullptr;
    }
    // One thread: a packet that completes a picture yields it at once.
    videoCodec_->thread_count = 1;
    videoCodec_->pkt_timebase = stream->time_base;
    if (av::avcodec_open2(videoCodec_, codec, nullptr) < 0) {
        CloseVideoCodec();
        SetLastErrorFmt(llError, "Error while opening codec for input file stream #%d", index);
        return nullptr;
    }
    videoCodecStream_ = index;
    return videoCodec_;
}

void TFFDecoder::CloseVideoCodec()
{
    if (videoCodec_)
        av::avcodec_free_context(&videoCodec_);
    videoCodecStream_ = -1;
}

bool TFFDecoder::AllocateFrameAndPacket()
{
    if (!frame_)
        frame_ = av::av_frame_alloc();
    if (!packet_)
        packet_ = av::av_packet_alloc();
    if (frame_ && packet_)
        return true;
    SetLastError(llError, "frame malloc error.");
    return false;
}

bool TFFDecoder::IsImageSequence() const
{
    const AVInputFormat* format = FormatContext()->iformat;
    return format && av::av_strcasecmp(format->name, "image2") == 0;
}

bool TFFDecoder::Decode(int32_t streamIndex)
{
    const int32_t index = SelectVideoStream(streamIndex);
    if (index < 0)
        return false;
    // A still image keeps its one picture.
    if (pictureReady_ && IsImageSequence())
        return true;
    if (endOfStream_ && draining_) {
        SetLastErrorFmt(llInfo, "%s.%s: stream eof reached.", ClassName().c_str(), DecodeOperation);
        return false;
    }
    AVCodecContext* codec = OpenVideoCodec(index);
    return codec && AllocateFrameAndPacket() && ReceiveOrRead(codec, index);
}

// Takes the next picture the codec has ready, feeding it packets of the
// stream until it has one. Once the reader fails, the codec is drained of
// every picture it still holds.
bool TFFDecoder::ReceiveOrRead(AVCodecContext* codec, int32_t index)
{
    for (;;) {
        if (av::avcodec_receive_frame(codec, frame_) >= 0) {
            if (!wholePictures_.Passes(*codec, *frame_)) {
                av::av_frame_unref(frame_);
                continue;
            }
            const bool stored = StorePicture(frame_, index);
            av::av_frame_unref(frame_);
            return stored;
        }
        if (draining_)
            return FinishDraining();
        RestartIOClock();
        const int result = av::av_read_frame(FormatContext(), packet_);
        if (result == AVERROR(EAGAIN)) {
            SetLastErrorFmt(llInfo, "%s.%s: no data, please try again.", ClassName().c_str(), DecodeOperation);
            return false;
        }
        if (result < 0) {
            draining_ = true;
            readError_ = result;
            av::avcodec_send_packet(codec, nullptr);
            continue;
        }
        // A packet the codec refuses yields no picture; reading goes on.
        if (packet_->stream_index == index)
            av::avcodec_send_packet(codec, packet_);
        av::av_packet_unref(packet_);
    }
}

bool TFFDecoder::FinishDraining()
{
    AVIOContext* io = FormatContext()->pb;
    const bool endOfFile = readError_ == AVERROR(EPIPE) || readError_ == AVERROR_EOF || (io && av::avio_feof(io));
    if (!endOfFile) {
        SetLastErrorFmt(llInfo, "%s.%s: unknown error #%d.", ClassName().c_str(), DecodeOperation, readError_);
        return false;
    }
    SetLastErrorFmt(llInfo, "%s.%s: stream eof reached.", ClassName().c_str(), DecodeOperation);
    endOfStream_ = true;
    return false;
}

int64_t TFFDecoder::RawTimestamp(const AVFrame* frame) const
{
    if (Known(frame->best_effort_timestamp))
        return frame->best_effort_timestamp;
    return Known(frame->pts) ? frame->pts : frame->pkt_dts;
}

bool TFFDecoder::StorePicture(const AVFrame* frame, int32_t index)
{
    if (!CopyFrame(frame)) {
        SetLastError(llError, "picture buffer malloc error.");
        return false;
    }
    if (deinterlace_)
        DeinterlacePicture();
    if (uprightTurn_.Turns() && !TurnPictureUpright()) {
        SetLastError(llError, "picture buffer malloc error.");
        return false;
    }
    keyFrame_ = frame->key_frame == 1;
    pictureType_ = frame->pict_type;
    const AVStream* stream = FormatContext()->streams[index];
    const int64_t raw = RawTimestamp(frame);
    // Without a timestamp the last step is repeated while draining. Where one
    // picture alone came since the last seek, the time kept from before the
    // seek tells no step: a frame's duration stands for it.
    int64_t extrapolated = AV_NOPTS_VALUE;
    if (draining_ && Known(currentPTS_))
        extrapolated = currentPTS_ +
            (previousIsLastPicture_ && Known(previousPTS_) ? currentPTS_ - previousPTS_ : FrameDuration());
    // Until a key frame comes after a seek, the codec may leave out pictures
    // that refer to pictures before the landing; one that gives whole
    // pictures only leaves out none after its first.
    previousAdjacent_ = Known(currentPTS_) && (keyFrameSinceSeek_ || GivesWholePicturesOnly());
    keyFrameSinceSeek_ = keyFrameSinceSeek_ || keyFrame_;
    if (Known(currentPTS_)) {
        previousPTS_ = currentPTS_;
        previousIsLastPicture_ = true;
    }
    if (Known(raw)) {
        currentPTS_ = TimeInStream(raw, stream);
        Logger()->LogFmt(this, llDebug, "decode PTS: %0.3f", static_cast<double>(currentPTS_) / 1000000);
    } else {
        currentPTS_ = extrapolated;
    }
    packetDTS_ = frame->pkt_dts;
    packetPTS_ = frame->pts;
    packetStreamIndex_ = index;
    packetPos_ = frame->pkt_pos;
    Logger()->LogFmt(this, llDebug, "pkt.st_idx=%d, dts=%lld, pts=%lld, flags=%d, pict_type=%d(%s)", index,
                     static_cast<long long>(packetDTS_), static_cast<long long>(packetPTS_), frame->flags, pictureType_,
                     PictureTypeName(pictureType_).c_str());
    pictureReady_ = true;
    return true;
}

// Copies the frame into the decoder's own buffer, so the codec may reuse its
// frames; the buffer only grows.
bool TFFDecoder::CopyFrame(const AVFrame* frame)
{
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const int size = av::av_image_get_buffer_size(format, frame->width, frame->height, 1);
    if (size < 0 || !GrowPictureBuffer(pictureBuffer_, pictureBufferSize_, size))
        return false;
    pixelFormat_ = frame->format;
    frameWidth_ = frame->width;
    frameHeight_ = frame->height;
    av::av_image_fill_arrays(picture_.Data, picture_.Linesize, pictureBuffer_, format, frame->width, frame->height, 1);
    av::av_image_copy(picture_.Data, picture_.Linesize, const_cast<const uint8_t**>(frame->data), frame->linesize,
                      format, frame->width, frame->height);
    return true;
}

// Works on the decoder's own copy, so the codec's frames stay as they are.
void TFFDecoder::DeinterlacePicture()
{
    bool done = false;
    try {
        done = DeinterlaceInPlace(picture_.Data, picture_.Linesize, static_cast<AVPixelFormat>(pixelFormat_),
                                  frameWidth_, frameHeight_);
    } catch (const std::bad_alloc&) {
        SetLastError(llError, "deinterlace buffer malloc error.");
        deinterlace_ = false;
        return;
    }
    if (!done) {
        SetLastError(llError, "deinterlacing failed.");
        deinterlace_ = false;
    }
}

// Turns the held picture as the stream's display matrix asks; a picture in a
// format it cannot turn sample by sample stays as decoded.
bool TFFDecoder::TurnPictureUpright()
{
    const auto format = static_cast<AVPixelFormat>(pixelFormat_);
    TTurnedPlane planes[4];
    const int32_t count = TurnablePlanes(format, planes);
    if (count == 0)
        return true;
    const int32_t width = uprightTurn_.Transpose ? frameHeight_ : frameWidth_;
    const int32_t height = uprightTurn_.Transpose ? frameWidth_ : frameHeight_;
    const int size = av::av_image_get_buffer_size(format, width, height, 1);
    if (size < 0 || !GrowPictureBuffer(turnBuffer_, turnBufferSize_, size))
        return false;
    TFFPicture turned;
    av::av_image_fill_arrays(turned.Data, turned.Linesize, turnBuffer_, format, width, height, 1);
    for (int32_t p = 0; p < count; ++p) {
        planes[p].In = picture_.Data[p];
        planes[p].InLinesize = picture_.Linesize[p];
        planes[p].Out = turned.Data[p];
        planes[p].OutLinesize = turned.Linesize[p];
        TurnPlane(planes[p], uprightTurn_, frameWidth_, frameHeight_);
    }
    if (av::av_pix_fmt_desc_get(format)->flags & AV_PIX_FMT_FLAG_PAL)
        std::memcpy(turned.Data[1], picture_.Data[1], AVPALETTE_SIZE);
    std::swap(pictureBuffer_, turnBuffer_);
    std::swap(pictureBufferSize_, turnBufferSize_);
    picture_ = turned;
    frameWidth_ = width;
    frameHeight_ = height;
    return true;
}

bool TFFDecoder::CopyToBitmap(TBitmap& bitmap)
{
    if (!pictureReady_) {
        SetLastError(llError, "picture not ready, please decode first");
        return false;
    }
    if (converter_.PictureToBitmap(&picture_, static_cast<AVPixelFormat>(pixelFormat_), true, frameHeight_,
                                   frameWidth_)) {
        bitmap.Assign(converter_.Bitmap());
        return true;
    }
    bitmap.SetSize(frameWidth_, frameHeight_);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBlack);
    canvas->FillRect(canvas->ClipRect());
    SetLastError(llError, converter_.LastErrorText);
    return false;
}

// ---------------------------------------------------------------------------
// Seeking

bool TFFDecoder::CanSeek()
{
    if (!CheckOpen())
        return false;
    if (IsImageSequence()) {
        SetLastError(llInfo, "\"image2\" format cannot to be seeked.");
        return false;
    }
    return true;
}

void TFFDecoder::LogIOPosition(const char* format)
{
    if (AVIOContext* io = FormatContext()->pb)
        Logger()->LogFmt(this, llDebug, format, ClassName().c_str(), SeekOperation,
                         static_cast<long long>(AVIOTell(io)));
}

// The position in the units av_seek_frame takes for the seek stream.
int64_t TFFDecoder::SeekTarget(int flags, int64_t position) const
{
    int64_t target = position;
    // Half a frame before the start, so that the first picture is found.
    if (position == 0 && frameRate_.den != 0 && IsVideoStream(seekStreamIndex_))
        target = -FrameDuration() / 2;
    if (flags & AVSEEK_FLAG_BYTE)
        return target;
    int64_t start = FormatContext()->start_time;
    if (seekStreamIndex_ >= 0) {
        const AVStream* stream = FormatContext()->streams[seekStreamIndex_];
        target = av::av_rescale_q(target, AV_TIME_BASE_Q, stream->time_base);
        start = stream->start_time;
    }
    return Known(start) ? target + start : target;
}

int TFFDecoder::SeekFile(int64_t target, int flags)
{
    AVFormatContext* context = FormatContext();
    if (context->iformat->read_seek2)
        return av::avformat_seek_file(context, seekStreamIndex_, INT64_MIN, target, INT64_MAX, flags);
    return av::av_seek_frame(context, seekStreamIndex_, target, flags);
}

bool TFFDecoder::Seek(uint8_t flags, int64_t position)
{
    if (!CanSeek())
        return false;
    LogIOPosition("%s.%s: current position %lld bytes");
    const int seekFlags = SeekFlagsToInt(flags);
    const int64_t target = SeekTarget(seekFlags, position);
    if (videoCodec_)
        av::avcodec_flush_buffers(videoCodec_);
    endOfStream_ = draining_ = false;
    ResetVideoState();
    // The time-out counts from here: a seek after a long pause is no stalled
    // read.
    RestartIOClock();
    int result = SeekFile(target, seekFlags);
    if (result < 0)
        result = SeekFile(target, seekFlags ^ AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        if (seekFlags & AVSEEK_FLAG_BYTE)
            SetLastErrorFmt(llError, "%s.%s: could not seek to position %lld bytes", ClassName().c_str(), SeekOperation,
                            static_cast<long long>(position));
        else
            SetLastErrorFmt(llError, "%s.%s: could not seek to position %0.3f seconds", ClassName().c_str(),
                            SeekOperation, static_cast<double>(position) / 1000000);
        return false;
    }
    LogIOPosition("%s.%s: seek to position %lld bytes");
    return true;
}

// Seek positions count from the seek stream's start, the aims from the file's.
TInputSeeker TFFDecoder::SeekToAim(int32_t index)
{
    const int64_t origin = StreamOrigin(FormatContext()->streams[index]);
    // Backward first: without it FFmpeg lands on the key frame after the
    // target, up to a whole GOP late.
    return {[this, origin](int64_t aim) {
                return Seek(sfBackward, aim - origin) || Seek(0, aim - origin) || Seek(sfAny, aim - origin);
            },
            [this] { RestartIOClock(); }};
}

bool TFFDecoder::DecodeAt(int64_t time, int32_t streamIndex)
{
    const int32_t index = SelectVideoStream(streamIndex);
    return index >= 0 && DecodeFrom(index, time, false);
}

bool TFFDecoder::DecodeLastPicture(int32_t streamIndex)
{
    const int32_t index = SelectVideoStream(streamIndex);
    if (index < 0)
        return false;
    // A file's duration is no picture's time, and may fall short of the last
    // one: an MPEG program stream's ends at the last time stamp read near
    // the end, and its last pictures carry later ones or none. Decoding goes
    // on from the pictures there to the end of the stream.
    const AVFormatContext* context = FormatContext();
    const int64_t fileStart = Known(context->start_time) ? context->start_time : 0;
    const int64_t end = Known(context->duration) ? fileStart + context->duration : fileStart;
    return DecodeFromAim(index, SeekAimForPictures(FormatContext(), end, SeekToAim(index)), INT64_MAX, false);
}

bool TFFDecoder::DecodeFrom(int32_t index, int64_t time, bool keyFrameOnly)
{
    const TInputSeeker input = SeekToAim(index);
    const int64_t start = StreamOrigin(FormatContext()->streams[index]) + time;
    const int64_t aim = keyFrameOnly ? SeekAimForKeyFrame(FormatContext(), start, input)
                                     : SeekAimForPictures(FormatContext(), start, input);
    return DecodeFromAim(index, aim, time, keyFrameOnly);
}

bool TFFDecoder::DecodeFromAim(int32_t index, int64_t aim, int64_t time, bool keyFrameOnly)
{
    if (!SeekToAim(index).SeekTo(aim))
        return false;
    int32_t decoded = 0;
    while (Decode(index)) {
        ++decoded;
        if (time <= 0 || (Known(currentPTS_) && currentPTS_ >= time && (keyFrame_ || !keyFrameOnly)))
            return true;
    }
    if (!endOfStream_)
        return false;
    return LastPictureTimed(decoded) || DecodeLastPictureFurtherBack(index, aim);
}

// Where decoding ran to the end of the stream: whether it gave the last
// picture with its time. The codec can give the last picture without one (an
// MPEG program stream's comes so): its time then follows from the picture
// decoded before it, as the ffmpeg tool gives it.
bool TFFDecoder::LastPictureTimed(int32_t decoded) const { return decoded > 1 || (decoded == 1 && Known(currentPTS_)); }

// A landing on the stream's last packets can give no picture (a lone key
// frame at the end may not decode alone) or the last picture alone, without
// its time: decoding starts further and further back, each time to the end,
// until it gives the last picture with its time, or from the start of the
// file whatever it gives.
bool TFFDecoder::DecodeLastPictureFurtherBack(int32_t index, int64_t aim)
{
    const TInputSeeker input = SeekToAim(index);
    int32_t decoded = 0;
    for (TBackOff aims(FormatContext(), aim); !aims.AtFloor() && !LastPictureTimed(decoded);) {
        aims.Next();
        if (!input.SeekTo(aims.Aim()))
            return false;
        decoded = 0;
        while (Decode(index))
            ++decoded;
        if (!endOfStream_)
            return false;
    }
    return decoded > 0;
}

// ---------------------------------------------------------------------------
// Stepping

// The packets tell which key frame is shown first after the picture shown;
// the decoder shows it, decoded from where every picture from it on decodes.
// Where none is, the picture shown is decoded again, so that every other step
// goes on from it as before.
bool TFFDecoder::DecodeNextKeyFrame(int32_t streamIndex)
{
    const int32_t index = SelectVideoStream(streamIndex);
    if (index < 0)
        return false;
    // Nothing tells which key frame follows a picture without a time: the
    // picture stays, and so does the reader behind it.
    if (pictureReady_ && !Known(currentPTS_)) {
        SetLastErrorText("Could not seek to the next key-frame. The picture shown has no time.");
        return false;
    }
    const int64_t reference = Known(currentPTS_) ? currentPTS_ : previousPTS_;
    // Nothing shown yet: the first picture comes first.
    if (!Known(reference))
        return DecodeFrom(index, 0, false);
    const TKeyFrameTime keyFrame = EarliestKeyFrameAfter(FormatContext(), index, reference, SeekToAim(index));
    if (Known(keyFrame.Time) && DecodeKeyFrame(index, keyFrame) && currentPTS_ > reference &&
        (keyFrame_ || (keyFrame.Shown && currentPTS_ == keyFrame.Time)))
        return true;
    const std::string reason = Known(keyFrame.Time)
        ? LastErrorText()
        : Format("No key-frame is shown after %0.3f seconds.", static_cast<double>(reference) / 1000000);
    DecodePictureAt(index, reference);
    SetLastErrorText("Could not seek to the next key-frame. " + reason);
    return false;
}

// The packets tell where the key frames lie; the picture shown is the
// decoder's. Without a key frame before the reference, the first picture is
// the answer.
bool TFFDecoder::DecodePreviousKeyFrame(int32_t streamIndex)
{
    const int32_t index = SelectVideoStream(streamIndex);
    if (index < 0)
        return false;
    const int64_t duration = FormatContext()->duration;
    const int64_t reference = Known(currentPTS_) ? currentPTS_
        : Known(previousPTS_)                    ? previousPTS_
        : Known(duration)                        ? duration
                                                 : 0;
    if (DecodeKeyFrameBefore(index, reference))
        return true;
    SetLastErrorText("Could not seek to the previous key-frame. " + LastErrorText());
    return false;
}

// A key frame whose packet has only its decode time can turn out to be shown
// at the reference or after it: the search then goes on before it.
bool TFFDecoder::DecodeKeyFrameBefore(int32_t index, int64_t reference)
{
    for (int64_t before = reference;;) {
        const TKeyFrameTime keyFrame = LatestKeyFrameBefore(FormatContext(), index, before, SeekToAim(index));
        if (!Known(keyFrame.Time))
            return DecodeFrom(index, 0, false) && Known(currentPTS_) && currentPTS_ <= reference;
        if (!DecodeKeyFrame(index, keyFrame))
            return false;
        if (Known(currentPTS_) && currentPTS_ < reference)
            return true;
        before = keyFrame.Time;
    }
}

// A key frame's packet that tells when its picture is shown names that
// picture; otherwise the first key frame the decoder shows from the time told
// on stands for it.
bool TFFDecoder::DecodeKeyFrame(int32_t index, const TKeyFrameTime& keyFrame)
{
    return (keyFrame.Shown && DecodeShownKeyFrame(index, keyFrame.Time)) || DecodeFrom(index, keyFrame.Time, true);
}

// Holds the key frame's picture shown at `time`, decoded from a landing on it
// where the decoder shows it as a key frame from there. The recovery points
// of a stream that refreshes its pictures a stripe at a time (H.264 with
// periodic intra refresh, one key picture at the start) are key frames to
// their containers, but after a landing on one the decoder withholds the
// pictures until the refresh completes, and flags none as key: the picture
// comes from a landing before it.
bool TFFDecoder::DecodeShownKeyFrame(int32_t index, int64_t time)
{
    const TInputSeeker input = SeekToAim(index);
    const int64_t start = StreamOrigin(FormatContext()->streams[index]) + time;
    if (DecodeFromAim(index, SeekAimForKeyFrame(FormatContext(), start, input), time, false) && currentPTS_ == time &&
        keyFrame_)
        return true;
    return GivesWholePicturesOnly() && DecodeRefreshedPicture(index, time);
}

bool TFFDecoder::GivesWholePicturesOnly() const { return videoCodec_ && DecoderWithholdsDamagedPictures(*videoCodec_); }

// Decodes the picture shown at `time` from a landing on the key frame before
// it, or further back. Where no key picture comes after the landing, the
// picture must come out of two refreshes: after a landing on a recovery point
// the decoder gives its pictures once the refresh is complete, but some
// refreshes leave parts referring to pictures before the landing, which are
// whole again only after the next one. So it comes from the landing before
// the latest one that gives it: within three refresh periods of it, where a
// refresh takes no longer than a period. False where a landing gives pictures
// before `time` but none at it.
bool TFFDecoder::DecodeRefreshedPicture(int32_t index, int64_t time) { return Known(RefreshedPictureAim(index, time)); }

int64_t TFFDecoder::RefreshedPictureAim(int32_t index, int64_t time)
{
    const TInputSeeker input = SeekToAim(index);
    const int64_t origin = StreamOrigin(FormatContext()->streams[index]);
    bool given = false; // by a later landing
    for (int64_t before = time;;) {
        const TKeyFrameTime from = LatestKeyFrameBefore(FormatContext(), index, before, input);
        const int64_t aim = Known(from.Time) ? SeekAimForKeyFrame(FormatContext(), origin + from.Time, input)
                                             : SeekAimForPictures(FormatContext(), origin, input);
        if (!DecodeFromAim(index, aim, time, false) || !Known(currentPTS_) || currentPTS_ < time)
            return AV_NOPTS_VALUE;
        const bool shown = currentPTS_ == time;
        if (shown && (given || keyFrameSinceSeek_))
            return aim;
        const bool gaveEarlier = previousIsLastPicture_ && Known(previousPTS_) && previousPTS_ < time;
        if ((!shown && gaveEarlier) || !Known(from.Time))
            return AV_NOPTS_VALUE;
        given = shown;
        before = from.Time;
    }
}

int64_t TFFDecoder::PictureStartAim(int64_t time, int32_t streamIndex)
{
    const int32_t index = SelectVideoStream(streamIndex);
    // The codec's flags tell whether it withholds damaged pictures.
    if (index < 0 || !OpenVideoCodec(index))
        return AV_NOPTS_VALUE;
    if (GivesWholePicturesOnly())
        return RefreshedPictureAim(index, time);
    return SeekAimForPictures(FormatContext(), StreamOrigin(FormatContext()->streams[index]) + time, SeekToAim(index));
}

// No frame duration tells where the picture before lies: millisecond time
// bases round the pictures' times, and variable rates change their spacing.
bool TFFDecoder::DecodePreviousFrame(int32_t streamIndex)
{
    const int32_t index = SelectVideoStream(streamIndex);
    if (index < 0)
        return false;
    // Nothing shown yet: the step stays on the first picture.
    if (!pictureReady_ && !Known(previousPTS_) && !DecodeFrom(index, 0, false))
        return false;
    // After a seek that decoded nothing, the time kept from before it stands
    // for the picture shown.
    const int64_t reference = pictureReady_ ? currentPTS_ : previousPTS_;
    if (!Known(reference)) {
        SetLastErrorText("Could not seek to the previous frame. The picture shown has no time.");
        return false;
    }
    if (DecodePictureBefore(index, reference))
        return true;
    const std::string reason = LastErrorText();
    if (!pictureReady_ || currentPTS_ != reference)
        DecodePictureAt(index, reference);
    SetLastErrorText("Could not seek to the previous frame. " + reason);
    return false;
}

// Holds the latest picture shown before `reference`, decoded with every
// picture it refers to.
bool TFFDecoder::DecodePictureBefore(int32_t index, int64_t reference)
{
    // Decoded right after the picture before it, the picture held tells that
    // one's time: each step back after the first costs one decode from a key
    // frame.
    if (pictureReady_ && previousAdjacent_ && previousPTS_ < reference && DecodePictureAt(index, previousPTS_))
        return true;
    int64_t previous = AV_NOPTS_VALUE;
    if (!FindPictureBefore(index, reference, previous))
        return false;
    if (!Known(previous)) {
        SetLastErrorText(Format("No picture is shown before %0.3f seconds.", static_cast<double>(reference) / 1000000));
        return false;
    }
    // The same landing gives the pictures the same times, also where the
    // times are guessed.
    return DecodeKeyFrameBefore(index, reference) && DecodeOnTo(index, previous);
}

// Reads the times of the pictures decoded on from the key frame before the
// reference, up to the reference; `previous` is the latest before it, or
// AV_NOPTS_VALUE where none is. False when the key frame cannot be decoded.
bool TFFDecoder::FindPictureBefore(int32_t index, int64_t reference, int64_t& previous)
{
    previous = AV_NOPTS_VALUE;
    if (!DecodeKeyFrameBefore(index, reference))
        return false;
    do {
        if (!Known(currentPTS_))
            continue;
        if (currentPTS_ >= reference)
            break;
        previous = std::max(previous, currentPTS_);
    } while (Decode(index));
    return true;
}

// From where every picture from `time` on decodes; for a decoder that gives
// whole pictures only, from the key frames before it, as recovery points
// need.
bool TFFDecoder::DecodePictureAt(int32_t index, int64_t time)
{
    if (GivesWholePicturesOnly())
        return DecodeRefreshedPicture(index, time);
    return DecodeFrom(index, time, false) && currentPTS_ == time;
}

// Decodes on until the picture at `time`, or a later one, is held: true when
// it is the one at `time`.
bool TFFDecoder::DecodeOnTo(int32_t index, int64_t time)
{
    while (!Known(currentPTS_) || currentPTS_ < time)
        if (!Decode(index))
            return false;
    return currentPTS_ == time;
}

namespace {

const bool decoderClassRegistered = [] {
    RegisterClass<TFFDecoder, TCustomDecoder>("TFFDecoder");
    return true;
}();

} // namespace
