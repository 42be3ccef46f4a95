#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/core/fuzz/HeapCount.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/HostileFiles.h"

using hostile::THostileFile;

namespace {

// What reading a small file may take, whatever image it announces: the heap's
// high-water mark above where it stood before the read.
constexpr int64_t ReadBudget = int64_t(100) << 20;

// A metafile is drawn at its own extent up to 8000 pixels a side, whatever
// its size; the drawing surface, the image and its alpha take 7 bytes for
// each of those pixels.
int64_t BudgetOf(const THostileFile& file)
{
    const bool metafile = file.FileType == ioWMF || file.FileType == ioEMF;
    return metafile ? int64_t(8000) * 8000 * 7 + ReadBudget : ReadBudget;
}

struct TRead {
    bool Refused = false;
    int64_t HeapBytes = 0;
};

template <typename TReadCall>
TRead Measured(TBrelvixIO& io, TReadCall read)
{
    const int64_t start = RestartHeapPeak();
    read();
    return {io.Aborting(), HeapCount.Peak.load() - start};
}

// How many pixels are alike to the one at (x, y); pixels of a bit go eight
// to a byte and are compared a byte at a time.
int64_t PixelsAlike(TQkBitmap& bitmap, int32_t x, int32_t y)
{
    const int32_t bits = QkBitCount(bitmap.GetPixelFormat());
    const size_t unitBytes = size_t(std::max(1, bits / 8));
    const int32_t pixelsPerUnit = bits < 8 ? 8 / bits : 1;
    const size_t units = size_t(bitmap.GetWidth() / pixelsPerUnit);
    const uint8_t* sample = bitmap.GetScanline(y) + size_t(x / pixelsPerUnit) * unitBytes;
    int64_t alike = 0;
    for (int32_t row = 0; row < bitmap.GetHeight(); ++row) {
        const uint8_t* unit = bitmap.GetScanline(row);
        for (size_t i = 0; i < units; ++i, unit += unitBytes)
            alike += std::equal(unit, unit + unitBytes, sample) ? 1 : 0;
    }
    return alike * pixelsPerUnit;
}

// More pixels than the file has bits, and more than 15 in 16 of them alike
// to the first or the last one, where rows that the data never reached lie:
// less than the share of its image a file cut short must still hold.
bool IsBlank(TQkBitmap& bitmap, size_t fileBytes)
{
    const int64_t pixels = int64_t(bitmap.GetWidth()) * bitmap.GetHeight();
    if (pixels <= int64_t(fileBytes) * 8)
        return false;
    const int64_t alike =
        std::max(PixelsAlike(bitmap, 0, 0), PixelsAlike(bitmap, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1));
    return alike * CutFileShare > pixels * (CutFileShare - 1);
}

std::string TestName(const ::testing::TestParamInfo<THostileFile>& info)
{
    std::string name = info.param.Name;
    for (char& c : name)
        if (!std::isalnum(uint8_t(c)))
            c = '_';
    return name;
}

} // namespace

namespace hostile {

// Rows go by their file names, not their bytes.
void PrintTo(const THostileFile& file, std::ostream* out) { *out << file.Name; }

} // namespace hostile

class HostileFile : public FormatsTest, public ::testing::WithParamInterface<THostileFile> {};

// A small file that announces an image near the pixel limit is refused, or
// read within a budget far below that image; a load that succeeds hands back
// what the file holds, never a blank image it could not fill.
TEST_P(HostileFile, IsRefusedOrReadWithinBudget)
{
    const THostileFile& file = GetParam();
    const std::vector<uint8_t> bytes = file.Build();
    const auto size = int64_t(bytes.size());

    TBrelvixIO loading(nullptr);
    loading.Params().SetImageIndex(file.ImageIndex);
    const TRead load = Measured(loading, [&] { loading.LoadFromBuffer(bytes.data(), size, file.FileType); });
    const int64_t budget = BudgetOf(file);
    EXPECT_LE(load.HeapBytes, budget) << "load, " << (load.Refused ? "refused" : "loaded");
    if (!load.Refused && load.HeapBytes <= budget) {
        EXPECT_FALSE(IsBlank(*loading.Bitmap(), bytes.size()))
            << loading.Bitmap()->GetWidth() << " x " << loading.Bitmap()->GetHeight();
    }

    TBrelvixIO reading(nullptr);
    reading.Params().SetImageIndex(file.ImageIndex);
    const TRead params = Measured(reading, [&] { reading.ParamsFromBuffer(bytes.data(), size, file.FileType); });
    EXPECT_LE(params.HeapBytes, ReadBudget) << "parameters-only read";
}

INSTANTIATE_TEST_SUITE_P(EveryReadableFormat, HostileFile, ::testing::ValuesIn(hostile::HostileFiles()), TestName);

// The budget means something only while the count sees what a read takes.
TEST_F(FormatsTest, HeapCountSeesALoadsBitmap)
{
    const std::vector<uint8_t> bytes = hostile::Bmp(1000, 1000, 24, 0, std::vector<uint8_t>(3000 * 1000, 7));
    TBrelvixIO io(nullptr);
    const TRead load = Measured(io, [&] { io.LoadFromBuffer(bytes.data(), int64_t(bytes.size()), ioBMP); });
    EXPECT_FALSE(load.Refused);
    EXPECT_GE(load.HeapBytes, 3000 * 1000);
}
