#pragma once
// Assembles one scanned page from the frames a device sends: checks what the
// device announces before anything is allocated and writes each row,
// without its padding, into the page's bitmap as it comes. The bitmap is
// taken once the data has shown the page will be filled (at once for a
// small page, else once a 256th of it came); the rows before it, and every
// row of a frame of unknown length (hand scanners), are held and copied in
// once. Three-pass frames (red, green, blue) become one colour image; a
// frame of unknown length takes every whole row that comes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/scan/QkScanDevice.h"
#include "imaging/formats/scan/QkScanRows.h"

class TQkScanPage {
public:
    // False with LastError when the frame's parameters are inconsistent,
    // too large, or do not fit the frames before it.
    bool BeginFrame(const TQkScanFrameParams& params);
    // False with LastError when the device sends more than it announced.
    bool Append(const uint8_t* data, size_t length);
    // False with LastError when the frame ended before its last row.
    bool EndFrame();
    bool Complete() const { return complete_; }
    int32_t FramesBegun() const { return framesBegun_; }
    // The bytes the current frame still owes; -1 for unknown length.
    int64_t RemainingBytes() const;
    int64_t ExpectedBytes() const;
    // The page, once complete; nullptr before.
    std::unique_ptr<TQkBitmap> TakeBitmap();
    const std::string& LastError() const { return lastError_; }

private:
    bool Fail(const std::string& text);
    bool TakeRowBytes(const uint8_t*& data, size_t& length);
    // A row's pixel bytes have all come.
    bool RowDone(const uint8_t* row);
    // Whether the page's bitmap may be taken now.
    bool PageShown() const;
    // Takes the bitmap for `rows` rows and writes the rows held into it.
    bool PlaceHeldRows(int32_t rows);
    // Writes a row of the device's layout, of the frame's plane, into the
    // bitmap's row in the bitmap's layout.
    void PlaceRow(int32_t plane, int64_t row, const uint8_t* source);
    int32_t RowCount() const;

    TQkScanFrameParams params_;
    bool inFrame_ = false;
    int32_t framesBegun_ = 0;
    bool complete_ = false;
    // Bytes of a row that carry pixels.
    int32_t dataPerLine_ = 0;
    // Position inside the current line, padding included.
    int64_t lineOffset_ = 0;
    int64_t received_ = 0;
    // Over every frame of the page.
    int64_t pageReceived_ = 0;
    // The gray or interleaved frame (plane 0), or the red, green and blue
    // planes of a three-pass page: the rows held before the bitmap is
    // taken, and the rows each has had.
    TQkScanRows held_[3];
    int64_t planeRows_[3] = {};
    int32_t plane_ = 0;
    // The pixel bytes of a row that came in pieces.
    std::vector<uint8_t> rowPart_;
    std::unique_ptr<TQkBitmap> bitmap_;
    bool threePass_ = false;
    int32_t pixelsPerLine_ = 0;
    int32_t depth_ = 0;
    std::string lastError_;
};
