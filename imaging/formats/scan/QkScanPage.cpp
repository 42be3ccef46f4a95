/*
 * Assembles one page from a device's frames: BeginFrame checks what each frame announces, Append
 * splits the byte stream into lines and drops their padding, EndFrame checks that every announced
 * line came, and TakeBitmap hands the page over once it is complete. Rows wait in held_ until
 * PageShown allows the bitmap to be allocated, and after that PlaceRow writes each row straight
 * into it, converting the device's layout to the bitmap's. Each frame needs BeginFrame, then any
 * Appends, then EndFrame. Any false return leaves its reason in LastError.
 */
#include "imaging/formats/scan/QkScanPage.h"

#include <algorithm>
#include <cstring>

#include "imaging/core/QkSettings.h"

namespace {

bool IsPlane(int32_t format) { return format == sfRed || format == sfGreen || format == sfBlue; }

// A page this small is taken at once; a larger one once a byte of data has
// come for every ShownShare bytes of its bitmap, so that a device that
// announces a large page and sends little takes little.
constexpr int64_t TakenAtOnceBytes = int64_t(4) << 20;
// Example: 3000 pixels of 8-bit RGB make 9000 bytes a line, and 4000 lines make 36,000,000 bytes,
// which is over TakenAtOnceBytes, so the bitmap is taken once 36,000,000 / 256 = 140,625 bytes
// have come.
constexpr int64_t ShownShare = 256;

} // namespace

bool TQkScanPage::Fail(const std::string& text)
{
    lastError_ = text;
    return false;
}

bool TQkScanPage::BeginFrame(const TQkScanFrameParams& params)
{
    if (inFrame_ || complete_)
        return Fail("the page already ended");
    if (params.Format < sfGray || params.Format > sfBlue)
        return Fail("unknown frame format " + std::to_string(params.Format));
    if (params.Depth != 1 && params.Depth != 8 && params.Depth != 16)
        return Fail("unsupported depth " + std::to_string(params.Depth));
    if (params.Depth == 1 && params.Format != sfGray)
        return Fail("1-bit colour frames are not supported");
    // Lines is -1 for unknown length; 0 or any lower count is rejected, as is a line with no
    // pixels or no bytes.
    if (params.PixelsPerLine <= 0 || params.BytesPerLine <= 0 || params.Lines == 0 || params.Lines < -1)
        return Fail("empty frame");
    const int64_t channels = params.Format == sfRGB ? 3 : 1;
    // Pixel bytes a line, rounded up: 2550 pixels of 1-bit gray need (2550 + 7) / 8 = 319 bytes,
    // and whatever BytesPerLine holds beyond that is padding.
    const int64_t dataPerLine = (int64_t(params.PixelsPerLine) * params.Depth * channels + 7) / 8;
    if (params.BytesPerLine < dataPerLine)
        return Fail("the lines are shorter than their pixels need");
    // With unknown length only the width can be checked here; RowDone checks the height row by
    // row.
    if (!WithinDecodeLimit(params.PixelsPerLine, std::max(params.Lines, 1)))
        return Fail("the page is larger than the decode limit");
    const bool plane = IsPlane(params.Format);
    const bool first = framesBegun_ == 0;
    // Only a three-pass page has more than one frame, and every pass must match the first one's
    // width, depth and line count.
    if (!first) {
        if (!plane || !threePass_)
            return Fail("a frame of another kind follows the first one");
        if (params.PixelsPerLine != pixelsPerLine_ || params.Depth != depth_ || params.Lines != params_.Lines)
            return Fail("the colour passes differ in size");
    }
    ++framesBegun_;
    threePass_ = plane;
    plane_ = plane ? params.Format - sfRed : 0;
    if (plane && planeRows_[plane_] > 0)
        return Fail("a colour pass came twice");
    // Once the bitmap exists, later passes write into it directly and hold nothing.
    if (!bitmap_)
        held_[plane_].Start(size_t(dataPerLine), params.Lines);
    rowPart_.clear();
    params_ = params;
    pixelsPerLine_ = params.PixelsPerLine;
    depth_ = params.Depth;
    dataPerLine_ = static_cast<int32_t>(dataPerLine);
    lineOffset_ = 0;
    received_ = 0;
    inFrame_ = true;
    return true;
}

int64_t TQkScanPage::ExpectedBytes() const
{
    return params_.Lines < 0 ? -1 : int64_t(params_.Lines) * params_.BytesPerLine;
}

int64_t TQkScanPage::RemainingBytes() const { return params_.Lines < 0 ? -1 : ExpectedBytes() - received_; }

bool TQkScanPage::Append(const uint8_t* data, size_t length)
{
    if (!inFrame_)
        return Fail("no frame was started");
    // With Lines -1 RemainingBytes is -1 and this check is skipped, so only known-length frames
    // are bounded.
    if (params_.Lines > 0 && int64_t(length) > RemainingBytes())
        return Fail("the device sent more data than it announced");
    received_ += int64_t(length);
    pageReceived_ += int64_t(length);
    // Each pass takes either the rest of a line's pixel bytes or the rest of its padding, so a
    // block spanning several lines needs several passes.
    while (length > 0) {
        if (!TakeRowBytes(data, length))
            return false;
    }
    return true;
}

// Takes the pixel bytes of the current line, or skips its padding.
bool TQkScanPage::TakeRowBytes(const uint8_t*& data, size_t& length)
{
    if (lineOffset_ < dataPerLine_) {
        const size_t part = std::min(length, size_t(dataPerLine_ - lineOffset_));
        // A row that arrives whole in one block is passed on from the caller's buffer without a
        // copy; only a row split across blocks is gathered in rowPart_.
        const bool whole = lineOffset_ == 0 && part == size_t(dataPerLine_);
        if (!whole)
            rowPart_.insert(rowPart_.end(), data, data + part);
        const uint8_t* row = data;
        data += part;
        length -= part;
        lineOffset_ += int64_t(part);
        if (lineOffset_ == dataPerLine_) {
            if (!RowDone(whole ? row : rowPart_.data()))
                return false;
            rowPart_.clear();
        }
    } else {
        const size_t part = std::min(length, size_t(params_.BytesPerLine - lineOffset_));
        data += part;
        length -= part;
        lineOffset_ += int64_t(part);
    }
    if (lineOffset_ == params_.BytesPerLine)
        lineOffset_ = 0;
    return true;
}

bool TQkScanPage::RowDone(const uint8_t* row)
{
    const int64_t index = planeRows_[plane_];
    if (bitmap_) {
        PlaceRow(plane_, index, row);
        ++planeRows_[plane_];
        return true;
    }
    if (params_.Lines < 0 && !WithinDecodeLimit(pixelsPerLine_, index + 1))
        return Fail("the page is larger than the decode limit");
    if (!held_[plane_].Append(row, size_t(dataPerLine_)))
        return Fail("no memory for the page");
    ++planeRows_[plane_];
    // A known-length frame allocates the bitmap for all its announced lines as soon as PageShown
    // allows; an unknown-length frame keeps holding until TakeBitmap.
    return params_.Lines < 0 || !PageShown() || PlaceHeldRows(params_.Lines);
}

bool TQkScanPage::PageShown() const
{
    const int64_t pageBytes = int64_t(dataPerLine_) * params_.Lines * (threePass_ ? 3 : 1);
    return pageBytes <= TakenAtOnceBytes || pageBytes / ShownShare <= pageReceived_;
}

bool TQkScanPage::PlaceHeldRows(int32_t rows)
{
    // Colour, from one frame or three, becomes 24-bit at depth 8 and 48-bit at depth 16.
    TQkPixelFormat format = depth_ == 1 ? qk1g : depth_ == 8 ? qk8g : qk16g;
    if (threePass_ || params_.Format == sfRGB)
        format = depth_ == 8 ? qk24RGB : qkRGB48;
    bitmap_ = std::make_unique<TQkBitmap>();
    if (!bitmap_->Allocate(pixelsPerLine_, rows, format)) {
        bitmap_.reset();
        return Fail("no memory for the page");
    }
    for (int32_t plane = 0; plane < 3; ++plane) {
        // For an unknown-length page `rows` is the shortest plane's count, so extra rows of longer
        // planes are dropped.
        const int64_t held = std::min<int64_t>(held_[plane].RowCount(), rows);
        for (int64_t row = 0; row < held; ++row)
            PlaceRow(plane, row, held_[plane].Row(row));
        held_[plane].Clear();
    }
    return true;
}

bool TQkScanPage::EndFrame()
{
    if (!inFrame_)
        return Fail("no frame was started");
    inFrame_ = false;
    // inFrame_ is already cleared, so a frame that fails here takes no more data.
    if (params_.Lines > 0 && RemainingBytes() > 0)
        return Fail("the frame ended before its last line");
    // A row cut short at the end of a hand scan is dropped.
    rowPart_.clear();
    if (!params_.LastFrame)
        return true;
    if (threePass_ && (planeRows_[0] == 0 || planeRows_[1] == 0 || planeRows_[2] == 0))
        return Fail("a colour pass is missing");
    if (RowCount() == 0)
        return Fail("the page has no lines");
    complete_ = true;
    return true;
}

int32_t TQkScanPage::RowCount() const
{
    int64_t rows = planeRows_[0];
    if (threePass_)
        rows = std::min({planeRows_[0], planeRows_[1], planeRows_[2]});
    return static_cast<int32_t>(rows);
}

std::unique_ptr<TQkBitmap> TQkScanPage::TakeBitmap()
{
    // A page of unknown length, or one whose bitmap was never taken, gets it here, sized by the
    // rows that came.
    if (!complete_ || (!bitmap_ && !PlaceHeldRows(RowCount())))
        return nullptr;
    return std::move(bitmap_);
}

void TQkScanPage::PlaceRow(int32_t plane, int64_t row, const uint8_t* source)
{
    uint8_t* target = bitmap_->GetScanline(static_cast<int32_t>(row));
    const size_t width = size_t(pixelsPerLine_);
    if (threePass_) {
        // Blue, green, red bytes, or red, green, blue words.
        const size_t sample = size_t(depth_ / 8);
        // At depth 8 the bitmap is blue, green, red, so red (plane 0) goes to byte 2; at depth 16
        // it is red, green, blue, so the plane is the channel, with samples of 2 bytes.
        const size_t channel = size_t(depth_ == 8 ? 2 - plane : plane);
        for (size_t x = 0; x < width; ++x)
            std::memcpy(target + (x * 3 + channel) * sample, source + x * sample, sample);
    } else if (depth_ == 1) {
        // The device stores 1 for black.
        for (int32_t i = 0; i < dataPerLine_; ++i)
            target[i] = uint8_t(~source[i]);
    } else if (params_.Format == sfRGB && depth_ == 8) {
        for (size_t x = 0; x < width; ++x) {
            target[3 * x] = source[3 * x + 2];
            target[3 * x + 1] = source[3 * x + 1];
            target[3 * x + 2] = source[3 * x];
        }
    } else {
        std::memcpy(target, source, size_t(dataPerLine_));
    }
}
