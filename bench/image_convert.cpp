// Converts one image through the imaging library's input/output component,
// for comparison with ImageMagick, libvips and the libtiff tools:
//   image_convert <input> <output> [--params] [--index N] [step ...]
//   image_convert <input> --params [--index N]
// The input is loaded as a user's load does it (by content, by extension when
// the content is not recognised), frame or page N when given, and saved in the
// format the output's extension names (.ppm colour, .pgm gray, .pbm bits). --params prints, as name=value lines,
// what a parameters-only read of the input gives: the general fields, then
// every format field whose value differs from its default. Between the load
// and the save the processing steps run in the order given:
//   --resample W H FILTER   the processing component's Resample; FILTER is a
//                           filter's name without "rf", in lower case (none,
//                           triangle, ..., lanczos3, mitchell, bilinear, bicubic)
//   --rotate DEGREES MODE   its Rotate, antialiased, on white; MODE 0 shears,
//                           1 bilinear, 2 bicubic; positive turns counter-clockwise
//   --flip h|v              mirrors left to right (h) or top to bottom (v)
//   --crop X Y W H          its Crop of the W x H rectangle at X, Y
// Anything wrong gives one line on stderr and status 1 (2 for a wrong command
// line), and leaves no output file. Compare with e.g.
//   image_convert photo.bmp out.ppm && compare -metric AE photo.bmp out.ppm null:
//   image_convert scan.tif --params   beside   tiffinfo scan.tif
//   image_convert photo.jpg out.ppm --resample 640 480 lanczos3
//     beside   convert photo.jpg -filter Lanczos -resize 640x480! ref.ppm

#include <array>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/core/BrelvixProc.h"
#include "imaging/core/QkStartup.h"
#include "imaging/core/bitmap/QkBitmapRoutines.h"
#include "imaging/core/metadata/QkIOParams.h"
#include "imaging/core/support/QkTextRoutines.h"
#include "imaging/formats/BrelvixIO.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/QkFormatDetection.h"
#include "platform/core/Strings.h"

namespace {

// A failure of the harness's inputs or of the library, reported as one line.
class EHarnessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One processing step, as the command line names it, and how it runs on the
// loaded image.
struct TStep {
    std::string Text;
    std::function<bool(TBrelvixProc&, std::string& error)> Run;
};

struct TCommandLine {
    std::string Input;
    std::string Output;
    bool PrintParams = false;
    std::optional<int32_t> Index;
    std::vector<TStep> Steps;
};

// The filters by the names the command line takes: the enumeration's names
// without "rf", in lower case, in its order.
constexpr std::array<const char*, 14> FilterNames = {"none",     "triangle", "hermite",   "bell",     "bspline",
                                                     "lanczos3", "mitchell", "nearest",   "linear",   "fastlinear",
                                                     "bilinear", "bicubic",  "projectbw", "projectwb"};

std::optional<TResampleFilter> ParseFilter(const std::string& name)
{
    for (size_t i = 0; i < FilterNames.size(); ++i)
        if (name == FilterNames[i])
            return static_cast<TResampleFilter>(i);
    return std::nullopt;
}

// Any number the C library reads, "nan" and "inf" included, so that the
// library's own refusal of such angles can be seen.
std::optional<double> ParseDegrees(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

std::optional<int32_t> ParseInt(const std::string& text)
{
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        return std::nullopt;
    return value;
}

// A component operation as a step: its failure is the component's reason.
TStep OperationStep(std::string text, std::function<bool(TBrelvixProc&)> operation)
{
    return {std::move(text), [operation](TBrelvixProc& proc, std::string& error) {
                if (operation(proc))
                    return true;
                error = proc.LastError();
                return false;
            }};
}

// The step whose name stands at argv[i], its arguments after it; i ends on
// the step's last argument. No step when the name or an argument is wrong.
std::optional<TStep> ParseStep(int argc, char** argv, int& i)
{
    const std::string name = argv[i];
    const auto argument = [&](int n) { return i + n < argc ? std::string(argv[i + n]) : std::string(); };
    const std::string text = name.substr(2);
    if (name == "--resample") {
        const std::optional<int32_t> width = ParseInt(argument(1));
        const std::optional<int32_t> height = ParseInt(argument(2));
        const std::optional<TResampleFilter> filter = ParseFilter(argument(3));
        if (!width || !height || !filter)
            return std::nullopt;
        i += 3;
        return OperationStep(text, [=](TBrelvixProc& p) { return p.Resample(*width, *height, *filter); });
    }
    if (name == "--rotate") {
        const std::optional<double> degrees = ParseDegrees(argument(1));
        const std::optional<int32_t> mode = ParseInt(argument(2));
        if (!degrees || !mode || *mode < 0 || *mode > 2)
            return std::nullopt;
        i += 2;
        return OperationStep(
            text, [=](TBrelvixProc& p) { return p.Rotate(*degrees, true, static_cast<uint8_t>(*mode), clWhite); });
    }
    if (name == "--flip") {
        const std::string direction = argument(1);
        if (direction != "h" && direction != "v")
            return std::nullopt;
        i += 1;
        const TQkFlipDirection flip = direction == "h" ? qkFlipHorizontal : qkFlipVertical;
        return TStep{text, [=](TBrelvixProc& p, std::string& error) {
                         if (FlipBitmap(*p.Bitmap(), flip))
                             return true;
                         error = "there is not enough memory for the mirrored image";
                         return false;
                     }};
    }
    if (name == "--crop") {
        const std::optional<int32_t> x = ParseInt(argument(1));
        const std::optional<int32_t> y = ParseInt(argument(2));
        const std::optional<int32_t> width = ParseInt(argument(3));
        const std::optional<int32_t> height = ParseInt(argument(4));
        if (!x || !y || !width || !height)
            return std::nullopt;
        i += 4;
        // The far corner in 64 bits: the component takes 32-bit corners.
        const int64_t x2 = int64_t(*x) + *width - 1;
        const int64_t y2 = int64_t(*y) + *height - 1;
        return TStep{text, [=](TBrelvixProc& p, std::string& error) {
                         if (x2 > INT32_MAX || y2 > INT32_MAX || x2 < INT32_MIN || y2 < INT32_MIN) {
                             error = "the rectangle's far corner lies outside the 32-bit range";
                             return false;
                         }
                         if (p.Crop(*x, *y, static_cast<int32_t>(x2), static_cast<int32_t>(y2)))
                             return true;
                         error = p.LastError();
                         return false;
                     }};
    }
    return std::nullopt;
}

std::optional<TCommandLine> ParseCommandLine(int argc, char** argv)
{
    TCommandLine line;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--params")
            line.PrintParams = true;
        else if (argument == "--index" && i + 1 < argc) {
            int32_t index = -1;
            if (!TryStrToInt(argv[++i], index) || index < 0)
                return std::nullopt;
            line.Index = index;
        } else if (argument.starts_with("--")) {
            std::optional<TStep> step = ParseStep(argc, argv, i);
            if (!step)
                return std::nullopt;
            line.Steps.push_back(std::move(*step));
        } else
            names.push_back(argument);
    }
    if (names.empty() || names.size() > 2 || (names.size() == 1 && (!line.PrintParams || !line.Steps.empty())))
        return std::nullopt;
    line.Input = names[0];
    if (names.size() == 2)
        line.Output = names[1];
    return line;
}

std::string FieldText(int32_t value) { return IntToStr(value); }
std::string FieldText(uint8_t value) { return IntToStr(value); }
std::string FieldText(bool value) { return value ? "true" : "false"; }
std::string FieldText(const std::string& value) { return value; }
std::string FieldText(const TRGBPixel& pixel)
{
    return IntToStr(pixel.r) + "," + IntToStr(pixel.g) + "," + IntToStr(pixel.b);
}
std::string FieldText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}
std::string ListText(const TStrings& list)
{
    std::string text;
    for (int32_t i = 0; i < list.Count(); ++i)
        text += (i > 0 ? "|" : "") + list[i];
    return text;
}

struct TParamField {
    const char* Name;
    std::function<std::string(const TIOParamsVals&)> Text;
};

template <typename Owner, typename T>
TParamField Field(const char* name, T Owner::*member)
{
    return {name, [member](const TIOParamsVals& params) { return FieldText(params.*member); }};
}

// Always printed: what identify's first lines and tiffinfo's header show.
const std::vector<TParamField>& GeneralFields()
{
    static const std::vector<TParamField> fields{
        Field("Width", &TIOParamsVals::Width),
        Field("Height", &TIOParamsVals::Height),
        Field("BitsPerSample", &TIOParamsVals::BitsPerSample),
        Field("SamplesPerPixel", &TIOParamsVals::SamplesPerPixel),
        Field("FileType", &TIOParamsVals::FileType),
        Field("DpiX", &TIOParamsVals::DpiX),
        Field("DpiY", &TIOParamsVals::DpiY),
        Field("ImageIndex", &TIOParamsVals::ImageIndex),
        Field("ImageCount", &TIOParamsVals::ImageCount),
    };
    return fields;
}

// Printed when a read set them to something other than their default.
const std::vector<TParamField>& FormatFields()
{
    static const std::vector<TParamField> fields{
        // TIFF.
        Field("TiffCompression", &TIOParamsVals::TiffCompression),
        Field("TiffPhotometric", &TIOParamsVals::TiffPhotometric),
        Field("TiffPlanarConfig", &TIOParamsVals::TiffPlanarConfig),
        Field("TiffXPos", &TIOParamsVals::TiffXPos),
        Field("TiffYPos", &TIOParamsVals::TiffYPos),
        Field("TiffDocumentName", &TIOParamsVals::TiffDocumentName),
        Field("TiffImageDescription", &TIOParamsVals::TiffImageDescription),
        Field("TiffPageName", &TIOParamsVals::TiffPageName),
        Field("TiffPageNumber", &TIOParamsVals::TiffPageNumber),
        Field("TiffPageCount", &TIOParamsVals::TiffPageCount),
        Field("TiffOrientation", &TIOParamsVals::TiffOrientation),
        Field("TiffImageCount", &TIOParamsVals::TiffImageCount),
        Field("TiffFillOrder", &TIOParamsVals::TiffFillOrder),
        Field("TiffByteOrder", &TIOParamsVals::TiffByteOrder),
        Field("TiffJpegQuality", &TIOParamsVals::TiffJpegQuality),
        Field("TiffZipCompression", &TIOParamsVals::TiffZipCompression),
        // GIF.
        Field("GifVersion", &TIOParamsVals::GifVersion),
        Field("GifXPos", &TIOParamsVals::GifXPos),
        Field("GifYPos", &TIOParamsVals::GifYPos),
        Field("GifDelayTime", &TIOParamsVals::GifDelayTime),
        Field("GifTransparent", &TIOParamsVals::GifTransparent),
        Field("GifTranspColor", &TIOParamsVals::GifTranspColor),
        Field("GifInterlaced", &TIOParamsVals::GifInterlaced),
        Field("GifScreenWidth", &TIOParamsVals::GifScreenWidth),
        Field("GifScreenHeight", &TIOParamsVals::GifScreenHeight),
        Field("GifBackground", &TIOParamsVals::GifBackground),
        Field("GifPixelAspect", &TIOParamsVals::GifPixelAspect),
        Field("GifDisposal", &TIOParamsVals::GifDisposal),
        Field("GifImageCount", &TIOParamsVals::GifImageCount),
        TParamField{"GifComments", [](const TIOParamsVals& p) { return ListText(p.GifComments); }},
        // JPEG and JPEG 2000.
        Field("JpegColorSpace", &TIOParamsVals::JpegColorSpace),
        Field("JpegQuality", &TIOParamsVals::JpegQuality),
        Field("JpegProgressive", &TIOParamsVals::JpegProgressive),
        Field("JpegScaleUsed", &TIOParamsVals::JpegScaleUsed),
        Field("JpegWarningCount", &TIOParamsVals::JpegWarningCount),
        Field("JpegLastWarningCode", &TIOParamsVals::JpegLastWarningCode),
        Field("J2000ColorSpace", &TIOParamsVals::J2000ColorSpace),
        // PCX, BMP, icons, cursors and PNG.
        Field("PcxVersion", &TIOParamsVals::PcxVersion),
        Field("PcxCompression", &TIOParamsVals::PcxCompression),
        Field("BmpVersion", &TIOParamsVals::BmpVersion),
        Field("BmpCompression", &TIOParamsVals::BmpCompression),
        Field("BmpAlpha", &TIOParamsVals::BmpAlpha),
        Field("CurXHotSpot", &TIOParamsVals::CurXHotSpot),
        Field("CurYHotSpot", &TIOParamsVals::CurYHotSpot),
        Field("PngInterlaced", &TIOParamsVals::PngInterlaced),
        Field("PngBackground", &TIOParamsVals::PngBackground),
        Field("PngFilter", &TIOParamsVals::PngFilter),
        TParamField{"PngTextKeys", [](const TIOParamsVals& p) { return ListText(p.PngTextKeys); }},
        TParamField{"PngTextValues", [](const TIOParamsVals& p) { return ListText(p.PngTextValues); }},
        TParamField{"PxmComments", [](const TIOParamsVals& p) { return ListText(p.PxmComments); }},
        // Targa.
        Field("TgaXPos", &TIOParamsVals::TgaXPos),
        Field("TgaYPos", &TIOParamsVals::TgaYPos),
        Field("TgaCompressed", &TIOParamsVals::TgaCompressed),
        Field("TgaImageId", &TIOParamsVals::TgaImageId),
        Field("TgaAuthor", &TIOParamsVals::TgaAuthor),
        Field("TgaJobName", &TIOParamsVals::TgaJobName),
        Field("TgaBackground", &TIOParamsVals::TgaBackground),
        Field("TgaAspectRatio", &TIOParamsVals::TgaAspectRatio),
        Field("TgaGamma", &TIOParamsVals::TgaGamma),
        // Video frames, camera raw, PSD.
        Field("AviFrameCount", &TIOParamsVals::AviFrameCount),
        Field("AviFrameDelayTime", &TIOParamsVals::AviFrameDelayTime),
        Field("RawCamera", &TIOParamsVals::RawCamera),
        // EXIF and GPS.
        Field("ExifHasExifData", &TIOParamsVals::ExifHasExifData),
        Field("ExifOrientation", &TIOParamsVals::ExifOrientation),
        Field("ExifImageDescription", &TIOParamsVals::ExifImageDescription),
        Field("ExifMake", &TIOParamsVals::ExifMake),
        Field("ExifModel", &TIOParamsVals::ExifModel),
        Field("ExifXResolution", &TIOParamsVals::ExifXResolution),
        Field("ExifYResolution", &TIOParamsVals::ExifYResolution),
        Field("ExifResolutionUnit", &TIOParamsVals::ExifResolutionUnit),
        Field("ExifSoftware", &TIOParamsVals::ExifSoftware),
        Field("ExifArtist", &TIOParamsVals::ExifArtist),
        Field("ExifDateTime", &TIOParamsVals::ExifDateTime),
        Field("ExifDateTimeOriginal", &TIOParamsVals::ExifDateTimeOriginal),
        Field("ExifExposureTime", &TIOParamsVals::ExifExposureTime),
        Field("ExifFNumber", &TIOParamsVals::ExifFNumber),
        Field("ExifFocalLength", &TIOParamsVals::ExifFocalLength),
        Field("ExifFlash", &TIOParamsVals::ExifFlash),
        Field("ExifColorSpace", &TIOParamsVals::ExifColorSpace),
        Field("ExifPixelXDimension", &TIOParamsVals::ExifPixelXDimension),
        Field("ExifPixelYDimension", &TIOParamsVals::ExifPixelYDimension),
        Field("ExifGPSLatitudeRef", &TIOParamsVals::ExifGPSLatitudeRef),
        Field("ExifGPSLatitudeDegrees", &TIOParamsVals::ExifGPSLatitudeDegrees),
        Field("ExifGPSLatitudeMinutes", &TIOParamsVals::ExifGPSLatitudeMinutes),
        Field("ExifGPSLatitudeSeconds", &TIOParamsVals::ExifGPSLatitudeSeconds),
        Field("ExifGPSLongitudeRef", &TIOParamsVals::ExifGPSLongitudeRef),
        Field("ExifGPSLongitudeDegrees", &TIOParamsVals::ExifGPSLongitudeDegrees),
        Field("ExifGPSLongitudeMinutes", &TIOParamsVals::ExifGPSLongitudeMinutes),
        Field("ExifGPSLongitudeSeconds", &TIOParamsVals::ExifGPSLongitudeSeconds),
        // Other metadata, by size.
        TParamField{"XmpInfoBytes", [](const TIOParamsVals& p) { return IntToStr(int32_t(p.XmpInfo.size())); }},
        TParamField{"IptcItems", [](const TIOParamsVals& p) { return IntToStr(p.IptcInfo.GetCount()); }},
        TParamField{"DicomTags", [](const TIOParamsVals& p) { return IntToStr(p.DicomTags.Count()); }},
        Field("ColorMapCount", &TIOParamsVals::ColorMapCount),
    };
    return fields;
}

std::string FormatName(int32_t fileType)
{
    const TQkFileFormatInfo* format = FindFileFormat(fileType);
    return format != nullptr ? format->FullName : "unknown";
}

// As LoadFromFileAuto chooses: by content, else by the extension's entry.
int32_t FormatOfLoad(const std::string& fileName)
{
    if (const int32_t detected = DetectFileFormat(fileName, false); detected != 0)
        return detected;
    const TQkFileFormatInfo* format = FindFileFormatByExtension(ExtractFileExtLower(fileName, false));
    return format != nullptr ? format->FileType : 0;
}

void PrintParams(const std::string& input, std::optional<int32_t> index)
{
    TBrelvixIO io(nullptr);
    if (index)
        io.Params().SetImageIndex(*index);
    io.ParamsFromFileFormat(input, FormatOfLoad(input));
    const TIOParamsVals& params = io.Params();
    if (params.FileType == 0)
        throw EHarnessError("cannot read the parameters of " + input + ": not a format the library reads, or damaged");
    std::printf("FileTypeName=%s\n", FormatName(params.FileType).c_str());
    for (const TParamField& field : GeneralFields())
        std::printf("%s=%s\n", field.Name, field.Text(params).c_str());
    const TIOParamsVals defaults(nullptr);
    for (const TParamField& field : FormatFields()) {
        const std::string text = field.Text(params);
        if (text != field.Text(defaults))
            std::printf("%s=%s\n", field.Name, text.c_str());
    }
}

// The portable-map writer takes its variant from the parameters, which after a
// load describe the image read. The output's extension names the variant asked
// for here, at 16 bits a sample where the image holds them (a DICOM image
// does); the writer still widens it where the image's colours need more.
void ChoosePortableMapVariant(TIOParamsVals& params, TQkBitmap& bitmap, const std::string& output)
{
    const std::string extension = ExtractFileExtLower(output, false);
    const TQkPixelFormat format = bitmap.GetPixelFormat();
    const bool sixteenBits = format == qk16g || format == qkRGB48;
    if (extension == "ppm") {
        params.BitsPerSample = sixteenBits || (params.BitsPerSample == 16 && params.SamplesPerPixel == 3) ? 16 : 8;
        params.SamplesPerPixel = 3;
    } else if (extension == "pgm") {
        params.BitsPerSample = sixteenBits ? 16 : 8;
        params.SamplesPerPixel = 1;
    } else if (extension == "pbm") {
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
    }
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// Runs the steps on the loaded image in order; the first that fails ends the
// run with its reason.
void RunSteps(TBrelvixIO& io, const std::vector<TStep>& steps)
{
    TBrelvixProc proc(nullptr);
    proc.AttachBitmap(io.Bitmap());
    for (const TStep& step : steps) {
        std::string error;
        if (!step.Run(proc, error))
            throw EHarnessError(step.Text + ": " + error);
    }
}

void Convert(const TCommandLine& line)
{
    const std::string& input = line.Input;
    const std::string& output = line.Output;
    if (SameFile(input, output))
        throw EHarnessError("the output " + output + " is the input; choose another name");
    TBrelvixIO io(nullptr);
    if (line.Index)
        io.Params().SetImageIndex(*line.Index);
    io.LoadFromFileAuto(input);
    if (io.Aborting() && !io.LoadLastError().empty())
        throw EHarnessError("cannot read " + input + ": " + io.LoadLastError());
    if (io.Aborting())
        throw EHarnessError("cannot read " + input + ": not a format the library reads, or damaged");
    RunSteps(io, line.Steps);
    ChoosePortableMapVariant(io.Params(), *io.Bitmap(), output);
    // A save that fails leaves an existing output as it was and creates none.
    io.SaveToFile(output);
    if (io.Aborting() && !io.SaveLastError().empty())
        throw EHarnessError("cannot write " + output + ": " + io.SaveLastError());
    if (io.Aborting())
        throw EHarnessError("cannot write " + output +
                            ": the library has no writer for its extension, or the write failed");
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<TCommandLine> line = ParseCommandLine(argc, argv);
    if (!line) {
        std::fprintf(stderr,
                     "usage: image_convert <input> <output> [--params] [--index N] [step ...]\n"
                     "       image_convert <input> --params [--index N]\n"
                     "steps: --resample W H FILTER, --rotate DEGREES MODE, --flip h|v, --crop X Y W H\n");
        return 2;
    }
    InstallBrelvixIOStartup();
    LibraryStaticInit();
    int status = 0;
    try {
        if (!line->Output.empty())
            Convert(*line);
        if (line->PrintParams)
            PrintParams(line->Input, line->Index);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "image_convert: %s\n", error.what());
        status = 1;
    }
    LibraryStaticFinal();
    return status;
}
