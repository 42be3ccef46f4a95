// Reads one file as the formats tests' hostile-file table does, in a process
// of its own, and prints what the read cost and gave:
//   refused <0|1> peak-growth-kb <n> blank <0|1> size <width> <height>
// The growth is that of the process's peak resident memory across the read
// alone, what /usr/bin/time -f %M sees less the program's start-up: a reader
// may reserve an image's memory as long as only the rows that decode touch
// it. Blank is the table's rule for an image a file could not fill.

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkBitmap.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/formats/QkFormatRows.h"

namespace {

int64_t PeakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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

int Read(const std::vector<uint8_t>& bytes, int32_t fileType, int32_t imageIndex, bool load)
{
    TBrelvixIO io(nullptr);
    io.Params().SetImageIndex(imageIndex);
    const int64_t startKb = PeakResidentKb();
    if (load)
        io.LoadFromBuffer(bytes.data(), int64_t(bytes.size()), fileType);
    else
        io.ParamsFromBuffer(bytes.data(), int64_t(bytes.size()), fileType);
    const int64_t growthKb = PeakResidentKb() - startKb;
    const bool loaded = load && !io.Aborting();
    TQkBitmap* bitmap = io.Bitmap();
    std::printf("refused %d peak-growth-kb %lld blank %d size %d %d\n", io.Aborting() ? 1 : 0,
                static_cast<long long>(growthKb), loaded && IsBlank(*bitmap, bytes.size()) ? 1 : 0,
                loaded ? bitmap->GetWidth() : 0, loaded ? bitmap->GetHeight() : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool load = argc == 5 && std::strcmp(argv[4], "load") == 0;
    if (argc != 5 || (!load && std::strcmp(argv[4], "params") != 0)) {
        std::fprintf(stderr, "usage: hostile_read <file> <file type> <image index> load|params\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "hostile_read: cannot open %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    InstallBrelvixIOStartup();
    LibraryStaticInit();
    const int status = Read(bytes, std::atoi(argv[2]), std::atoi(argv[3]), load);
    LibraryStaticFinal();
    return status;
}
