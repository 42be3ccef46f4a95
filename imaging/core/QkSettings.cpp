/*
 * Defines the process-wide settings that the header declares, with their start-up values, and the
 * size checks that readers and bitmap allocation use to refuse oversized images. Both checks share
 * one test that divides instead of multiplying, and the message builders turn the same limits into
 * sentences for the user. Settings that hold memory are heap objects reached through references.
 * BuildCosineTable must run before anything reads CosineTable; InitHyqkutils calls it on each
 * start.
 */
#include "imaging/core/QkSettings.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Types.h"

int32_t GrayWeightRed = 21;
int32_t GrayWeightGreen = 71;
int32_t GrayWeightBlue = 8;
uint8_t DialogsBackgroundStyle = 0;

uint8_t WindowsVersionCode = 9;
bool UnicodeFileNames = true;
std::atomic<int32_t> ProcessorCoreCountCache = -1;
int64_t MemoryThresholdOverride = -1;
bool FileFallbackOnMemoryFailure = true;
bool RowBlocksAllowed = true;
TLibraryHandle ColorManagementLibrary = nullptr;
std::array<int32_t, 256> CosineTable{};

int32_t QuantizerMethod = -1;
int32_t QuantizerQuality = -1;
// The settings that hold memory are never destroyed: workers read them while the process ends.
std::string& TemporaryDirectory = *new std::string;
bool FileExistsCompatibility = false;
bool ColorManagementEnabled = false;
std::string& DebugLogFileName = *new std::string;

TGifLzwDecoder& GifLzwDecoderHook = *new TGifLzwDecoder;
TGifLzwEncoder& GifLzwEncoderHook = *new TGifLzwEncoder;
TTiffLzwDecoder& TiffLzwDecoderHook = *new TTiffLzwDecoder;
TTiffLzwEncoder& TiffLzwEncoderHook = *new TTiffLzwEncoder;
int64_t DecodePixelLimit = DefaultDecodePixelLimit;

namespace {

bool WithinPixelLimit(int64_t width, int64_t height, int64_t limit)
{
    // Tests width * height <= limit as width <= limit / height, so the product is never formed and
    // cannot overflow. For example, with a limit of 2^28 and a height of 16384, widths up to 16384
    // pass. A height of 0 passes any non-negative width, and a negative size fails.
    return width >= 0 && height >= 0 && (height == 0 || width <= limit / height);
}

// Four samples a pixel count as one image, more as several.
int64_t ImagesOfSamples(int64_t samples) { return std::max<int64_t>(1, samples / 4); }

std::string PastLimitMessage(const std::string& image, int64_t limit)
{
    return image + " is larger than the library's limit of " + std::to_string(limit) + " pixels";
}

std::string ImageOfSize(int64_t width, int64_t height)
{
    return "An image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

} // namespace

bool WithinDecodeLimit(int64_t width, int64_t height) { return WithinPixelLimit(width, height, DecodePixelLimit); }

bool WithinDecodeLimitForSamples(int64_t width, int64_t height, int64_t samples)
{
    // The plain size is checked first, then the width multiplied by the image count. For example,
    // 16 samples make 4 images, so a 10000 x 10000 image is checked as 40000 x 10000.
    return WithinDecodeLimit(width, height) && WithinDecodeLimit(width * ImagesOfSamples(samples), height);
}

std::string DecodeLimitMessage(int64_t width, int64_t height, int64_t samples)
{
    std::string image = ImageOfSize(width, height);
    // The clause about samples is added only when the samples make more than one image, so 1 to 7
    // samples read as a single image.
    if (const int64_t images = ImagesOfSamples(samples); images > 1)
        image +=
            " of " + std::to_string(samples) + " samples each, which count as " + std::to_string(images) + " images,";
    return PastLimitMessage(image, DecodePixelLimit);
}

int64_t BitmapPixelLimit = DefaultBitmapPixelLimit;

bool WithinBitmapLimit(int64_t width, int64_t height) { return WithinPixelLimit(width, height, BitmapPixelLimit); }

std::string BitmapLimitMessage(int64_t width, int64_t height)
{
    return PastLimitMessage(ImageOfSize(width, height), BitmapPixelLimit);
}

int32_t DefaultDpiX = 300;
int32_t DefaultDpiY = 300;
int32_t ScreenDpiX = 96;
int32_t ScreenDpiY = 96;

// This always returns 9, so InitHyqkutils always turns UnicodeFileNames on.
uint8_t GetWindowsVersionCode() { return 9; }

void BuildCosineTable()
{
    for (size_t i = 0; i < CosineTable.size(); ++i) {
        // At i = 0 the weight is 64 - 64 = 0, and at i = 255 it is 64 + 64 = 128, because cos(pi)
        // = -1. The weights rise smoothly between those ends, with 64 near the middle.
        const double weight = 64.0 - std::cos(static_cast<double>(i) * M_PI / 255.0) * 64.0;
        CosineTable[i] = static_cast<int32_t>(Round(weight));
    }
}
