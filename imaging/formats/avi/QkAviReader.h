#pragma once
// Single frames of AVI files by index, through the engine's decoder: the
// first video stream of a file read with the AVI demuxer.
//
// The stream has a chunk for each frame; an empty one stands for a frame the
// file dropped, and a player goes on showing the picture before it. The
// chunks with data hold the pictures in decode order, and the n-th picture
// shown is the one the decoder gives n-th, counted in display order from a
// key frame on (the n-th from the key frame's chunk on is the n-th from
// there). Frame k shows the last picture whose time is at or before k.
// Without reordering a picture's time is its own chunk's frame. A codec that
// reorders pictures gives its first picture once it has taken in `delay`
// chunks with data after the first, and a picture with each chunk from
// then on; the encoder stamped the chunks so that the chunk a picture comes
// out at tells its time, as the ffmpeg tool reads it. The n-th picture's
// time is therefore the frame of the (n + delay)-th chunk with data, less
// the frames the first `delay` of them span, so that the first picture
// keeps the first chunk's frame; the pictures still held at the end follow
// a frame apart.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBitmap;
class TFFDecoder;

// What the stream header of the first video stream says.
struct TQkAviStreamInfo {
    // Frames a second are Rate / Scale.
    uint32_t Rate = 0;
    uint32_t Scale = 0;
    uint32_t Length = 0;
    // The bit count of the stream's stored pictures; 0 when it has none.
    int32_t BitCount = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Milliseconds a frame, cut toward zero; 0 when either value is 0.
int32_t AviFrameDelay(uint32_t rate, uint32_t scale);
// Bits a sample and samples a pixel for the stream's bit count; false for a
// count without an entry, which leaves them as they were.
bool AviSampleLayout(int32_t bitCount, int32_t& bitsPerSample, int32_t& samplesPerPixel);

class TQkAviReader {
public:
    TQkAviReader();
    ~TQkAviReader();
    TQkAviReader(const TQkAviReader&) = delete;
    TQkAviReader& operator=(const TQkAviReader&) = delete;

    // False with LastError when the file is no AVI, has no video stream, or
    // its frames are larger than the decode limit.
    bool Open(const std::string& fileName);
    const TQkAviStreamInfo& Info() const { return info_; }
    // Frame `index` as a bottom-up 24-bit bitmap; a dropped frame gives the
    // picture of the last frame before it that has one, whichever frame was
    // read last. False, with LastError and the bitmap untouched, when the
    // index is out of range, no frame up to it has a picture, or the picture
    // cannot be decoded.
    bool ReadFrame(int64_t index, TBitmap& bitmap);
    const std::string& LastError() const { return lastError_; }

private:
    // A chunk of the stream that holds data.
    struct TChunk {
        int64_t Position = 0;
        int64_t Frame = 0;
    };

    bool Fail(const std::string& text);
    bool Load();
    bool TakeStreamInfo();
    // Fills the chunk table, reading the whole file when it has no index.
    bool TakeChunks();
    void TakeIndex();
    bool IndexFromTheFile() const;
    // The frame from which the picture counted as chunk `chunk` (by its
    // place among the chunks that hold data) is shown.
    int64_t PictureFrame(int64_t chunk) const;
    // The chunk of the last picture whose frame is at or before `index`; -1
    // when every frame up to it was dropped.
    int64_t ChunkShowing(int64_t index) const;
    // How many chunks with data the decoder takes in before it gives the
    // first picture: the chunk it gives that picture at has its time.
    void TakeDelay();
    // The last key frame chunk at or before `chunk`, -1 without one.
    int64_t KeyFrameAtOrBefore(int64_t chunk) const;
    // Where decoding starts for `chunk`: the key frame before the one it
    // follows, so that the pictures shown before that key frame but stored
    // after it have what they refer to; -1 for the start of the file.
    int64_t DecodeStartFor(int64_t chunk) const;
    // Leaves the decoder holding the picture of `chunk`.
    bool DecodeChunk(int64_t chunk);
    bool StartDecodingFor(int64_t chunk);
    bool StartAtFileStart();
    bool DecodeOnTo(int64_t chunk);

    std::string fileName_;
    std::unique_ptr<TFFDecoder> decoder_;
    TQkAviStreamInfo info_;
    // In decode order.
    std::vector<TChunk> chunks_;
    // The places in chunks_ of the key frames, ascending; none when the file
    // has no index to tell them.
    std::vector<int64_t> keyChunks_;
    // Pictures stored before this file position are not counted: they belong
    // to chunks before the one counting starts at.
    int64_t countFromPosition_ = -1;
    // Chunks with data the decoder takes in before it gives a picture.
    int64_t delay_ = 0;
    // The chunk the next picture counted belongs to.
    int64_t nextChunk_ = 0;
    // The chunk of the picture the decoder holds, -1 without one.
    int64_t heldChunk_ = -1;
    std::string lastError_;
};
