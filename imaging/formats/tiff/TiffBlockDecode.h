#pragma once
// Decompression of one strip or tile of a TIFF page (one plane of it, in
// separate planes) into rows of packed samples, with 16-bit samples in host
// order and the horizontal predictor undone. Rows are decoded one at a time
// as they are asked for: the memory a page takes grows with the rows its
// data really gives, and rows a block codes beyond the page's last are never
// decoded.

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/core/support/QkLzwHooks.h"

struct TTiffPage;
class TTiffDirectory;

struct TTiffBlockShape {
    int64_t PixelsPerRow = 0;
    // Samples of one pixel within the block (1 in separate planes).
    int32_t Samples = 1;
};

// Bytes of one row of `pixels` pixels of `samples` samples of `bits` bits.
int64_t TiffRowLength(int64_t pixels, int32_t samples, int32_t bits);

// The coded bytes of the block at `offset`. A zero byte count runs to the
// end of the stream, and every count is clipped to the bytes there are;
// false for an offset past the stream's end.
bool ReadTiffBlockBytes(const TTiffDirectory& directory, uint64_t offset, int64_t byteCount,
                        std::vector<uint8_t>& bytes);

class TTiffBlockRows {
public:
    TTiffBlockRows(const TTiffPage& page, const TTiffBlockShape& shape, bool predicted);
    virtual ~TTiffBlockRows() = default;
    TTiffBlockRows(const TTiffBlockRows&) = delete;
    TTiffBlockRows& operator=(const TTiffBlockRows&) = delete;

    // Decodes the next row into `row`, RowLength() bytes. Rows past the end
    // of stored, PackBits or fax data read as 0; false when the data is
    // corrupt, or when LZW or deflate data ends before the row does.
    bool Next(uint8_t* row);
    size_t RowLength() const { return length_; }

protected:
    virtual bool Decode(uint8_t* row) = 0;
    const TTiffPage& Page() const { return page_; }

private:
    void Finish(uint8_t* row) const;

    const TTiffPage& page_;
    TTiffBlockShape shape_;
    size_t length_;
    bool swapped_;
    bool predictor_;
};

// The rows of the block at `offset` (see ReadTiffBlockBytes); null when the
// offset lies past the stream's end or the compression is not one this
// decoder knows (JPEG blocks are whole streams of their own).
std::unique_ptr<TTiffBlockRows> OpenTiffBlockRows(const TTiffDirectory& directory, const TTiffPage& page,
                                                  uint64_t offset, int64_t byteCount, const TTiffBlockShape& shape,
                                                  const TTiffLzwDecoder& lzw);
