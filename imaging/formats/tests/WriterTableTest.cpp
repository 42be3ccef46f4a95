// A table of images peers wrote in every layout (the rows), each saved
// through every writer (the columns) and read back by the peers and by our
// own reader: what shows keeps its colour, exactly where the format is
// lossless; the alpha stays as far as the format holds it; and every peer
// opens the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "imaging/formats/tests/SavedFilesSupport.h"

namespace {

const TSuiteFolder TableFolder("writer-table");

// A layout, in a file a peer made.
struct TLayoutRow {
    const char* Name;
    const char* File;
    // Loaded in the file's own pixel format: a palette stays one.
    bool Native = false;
    // 16 bits a sample, which peers and readers narrow to 8 with rounding or
    // without, and our loads narrow before the save.
    bool Wide = false;
    // CMYK, which every reader turns into RGB its own way: the peers without
    // a profile, each rounding its own way, ours through the printer
    // profile. A saved file that keeps the inks is held against the reader's
    // own view of the source; one in RGB against ours.
    bool Cmyk = false;
};

const TLayoutRow Rows[] = {
    {"palette1", "pal1.png"},
    {"palette1_native", "pal1.png", true},
    {"palette1_transparent", "pal1t.png"},
    {"palette2", "pal2.png"},
    {"palette2_native", "pal2.png", true},
    {"palette2_transparent", "pal2t.png"},
    {"palette4", "pal4.png"},
    {"palette4_native", "pal4.png", true},
    {"palette4_transparent", "pal4t.png"},
    {"palette8", "pal8.gif"},
    {"palette8_native", "pal8.gif", true},
    {"palette8_transparent", "pal8t.gif"},
    {"palette8_transparent_native", "pal8t.gif", true},
    {"palette8_alphas", "pal8a.png"},
    {"icon16_masked", "icon16.ico"},
    {"bilevel_pbm", "bilevel.pbm"},
    {"bilevel_png", "bilevel.png"},
    {"gray2", "gray2.png"},
    {"gray4", "gray4.png"},
    {"gray8", "gray8.png"},
    {"gray16", "gray16.png", false, true},
    {"gray8_alpha_png", "graya8.png"},
    {"gray8_alpha_tif", "graya8.tif"},
    {"gray16_alpha", "graya16.png", false, true},
    {"rgb8", "rgb8.png"},
    {"rgb8_tif", "rgb8.tif"},
    {"rgba8_png", "rgba8.png"},
    {"rgba8_tif_pillow", "rgba8.tif"},
    {"rgba8_tif_magick", "rgba8-magick.tif"},
    {"rgb16", "rgb16.png", false, true},
    {"rgba16", "rgba16.png", false, true},
    {"cmyk", "cmyk.tif", true, false, true},
    {"one_pixel", "one.png"},
    {"one_row", "row.png"},
    {"one_column", "column.png"},
};

// The commands that make the rows' files in `f`; for each file the red,
// green, blue and alpha bytes ImageMagick and pillow read in it, as
// FILE.rgba and FILE.pillow; and what pillow's own JPEG and GIF of it show,
// as FILE.jpeg.pillow and FILE.gif.pillow.
std::vector<std::string> MakeRows(const std::string& f)
{
    const std::string pillow = "cd " + f + " && /usr/bin/python3 -c 'from PIL import Image; ";
    std::vector<std::string> commands = {
        // Palettes of 2, 4, 16 and 200 colours at 1, 2, 4 and 8 bits, with
        // colours that components of as many bits would not hold, with one
        // transparent entry and without; and twenty entries of as many
        // alphas.
        pillow +
            "image = Image.new(\"P\", (13, 5)); image.putpalette([200, 30, 60, 20, 90, 220]); "
            "image.putdata([i % 3 % 2 for i in range(65)]); "
            "image.save(\"pal1.png\", bits=1); image.save(\"pal1t.png\", bits=1, transparency=0)'",
        pillow +
            "image = Image.new(\"P\", (11, 3)); "
            "image.putpalette([255, 0, 0, 0, 160, 0, 0, 0, 255, 250, 220, 20]); "
            "image.putdata([i % 4 for i in range(33)]); "
            "image.save(\"pal2.png\", bits=2); image.save(\"pal2t.png\", bits=2, transparency=3)'",
        pillow +
            "image = Image.new(\"P\", (9, 5)); "
            "image.putpalette(sum([[i * 16, 255 - i * 16, i * 80 % 256] for i in range(16)], [])); "
            "image.putdata([i % 16 for i in range(45)]); "
            "image.save(\"pal4.png\", bits=4); image.save(\"pal4t.png\", bits=4, transparency=5)'",
        pillow +
            "image = Image.new(\"P\", (20, 10)); "
            "image.putpalette(sum([[i, 255 - i, i * 7 % 256] for i in range(200)], [])); "
            "image.putdata(range(200)); "
            "image.save(\"pal8.gif\", optimize=False); image.save(\"pal8t.gif\", optimize=False, transparency=7)'",
        pillow +
            "image = Image.new(\"P\", (20, 4)); "
            "image.putpalette(sum([[i * 12, 255 - i * 12, 100] for i in range(20)], [])); "
            "image.putdata([i % 20 for i in range(80)]); "
            "image.save(\"pal8a.png\", bits=8, transparency=bytes(i * 13 + 8 for i in range(20)))'",
        // Sixteen colours at 4 bits with a hole through the icon's mask.
        pillow +
            "image = Image.new(\"RGB\", (9, 6)); "
            "image.putdata([(i % 16 * 16, 255 - i % 16 * 16, i % 16 * 80 % 256) for i in range(54)]); "
            "image.save(\"icon16.png\")'",
        "icotool -c -b 4 -o " + f + "icon16.ico " + f + "icon16.png",
        "/usr/bin/python3 " + std::string(TEST_SOURCE_DIR) + "/ico/punch_hole.py " + f + "icon16.ico 2 1 5 2",
        // Black and white, and grays of 2, 4, 8 and 16 bits.
        "pgmramp -diag 13 5 | pamthreshold -simple | pamtopnm > " + f + "bilevel.pbm",
        "pnmtopng " + f + "bilevel.pbm > " + f + "bilevel.png",
        "pgmramp -lr 11 3 | pamdepth 3 | pnmtopng > " + f + "gray2.png",
        "pgmramp -lr 17 3 | pamdepth 15 | pnmtopng > " + f + "gray4.png",
        "pgmramp -diag 17 9 | pnmtopng > " + f + "gray8.png",
        "convert -size 23x3 xc: -fx '(i+j*23)/68' -depth 16 -type grayscale " + f + "gray16.png",
        // Gray and colour with soft alpha, as PNG and TIFF files, of 8 bits
        // and 16.
        pillow +
            "image = Image.new(\"LA\", (13, 5)); "
            "image.putdata([(i * 37 % 256, i * 20 % 256 if i % 5 else 255) for i in range(65)]); "
            "image.save(\"graya8.png\"); image.save(\"graya8.tif\")'",
        "convert -size 11x4 xc: -fx 'i/w' \\( -size 11x4 xc: -fx '1-j/h*i/w' \\) -alpha off "
        "-compose copy-opacity -composite -depth 16 -type GrayscaleAlpha " +
            f + "graya16.png",
        // A photograph of more colours than a palette holds.
        "convert rose: -crop 69x45+0+0 +repage " + f + "rgb8.png",
        "convert " + f + "rgb8.png " + f + "rgb8.tif",
        pillow +
            "image = Image.new(\"RGBA\", (13, 7)); "
            "image.putdata([(i * 41 % 256, i * 13 % 256, 255 - i * 29 % 256, i * 17 % 256 if i % 3 else 255) "
            "for i in range(91)]); "
            "image.save(\"rgba8.png\"); image.save(\"rgba8.tif\")'",
        "convert " + f + "rgba8.png " + f + "rgba8-magick.tif",
        "convert -size 15x9 xc: -channel R -fx 'i/w' -channel G -fx 'j/h' -channel B -fx '(i*j%7)/7' +channel "
        "-depth 16 " +
            f + "rgb16.png",
        "convert " + f +
            "rgb16.png \\( -size 15x9 xc: -fx '(i+j)/22' \\) -alpha off -compose copy-opacity -composite " + f +
            "rgba16.png",
        "convert " + f + "rgb8.png -colorspace cmyk " + f + "cmyk.tif",
        // Odd sizes.
        "convert -size 1x1 xc:'rgba(200,100,50,0.5)' PNG32:" + f + "one.png",
        "convert -size 37x1 xc: -channel R -fx 'i/w' -channel G -fx '1-i/w' +channel -depth 8 " + f + "row.png",
        "convert -size 1x9 xc: -fx 'j/h' -depth 8 " + f + "column.png",
    };
    std::set<std::string> files;
    std::string pillowReads;
    for (const TLayoutRow& row : Rows)
        if (files.insert(row.File).second) {
            const std::string file = f + row.File;
            commands.push_back("convert '" + file + "[0]' -depth 8 rgba:" + file + ".rgba");
            pillowReads += " " + file;
        }
    commands.push_back("/usr/bin/python3 " + std::string(TEST_SOURCE_DIR) + "/pillow_rgba.py --codings" + pillowReads);
    return commands;
}

} // namespace

// The tools that read the saved files back.
enum class TPeer { Magick, Pillow, JxrDecApp, Netpbm, LibTiff, OpenJpeg, Ffmpeg, Ghostscript, Qpdf, Poppler };

// What a writer keeps of what shows.
enum class TColoursKept {
    Exact,
    // Close to the source: no further than the peer's own coding at the same
    // quality.
    Lossy,
    // Black and white only; a black and white source exactly.
    BlackAndWhite,
    // Only that the file opens: no reader shows its pixels as they are.
    Unchecked,
};

// A writer, with what its format keeps and the peers that read its files
// back: those that show their pixels and those that only have to open them.
struct TWriterColumn {
    const char* Name;
    const char* Extension;
    TColoursKept Colours;
    TAlphaKept Alpha;
    std::vector<TPeer> PixelPeers;
    std::vector<TPeer> OpeningPeers = {};
    uint8_t TiffCompression = 0;
    bool HdpLossless = false;
    // The format holds this many colours at most, transparency's entry
    // included (0: any number); an image of more is held to the peer's own
    // quantisation.
    size_t Palette = 0;
    // pillow's coding ("jpeg" or "gif") that a lossy writer's file is held
    // to: pillow's at the same quality.
    const char* PeerCoding = nullptr;
    // The alpha is kept whole in a 32-bit file, as `Alpha` says otherwise.
    bool WholeAlphaAt32Bits = false;
};

// Test names and failures name the writer.
void PrintTo(const TWriterColumn& column, std::ostream* out) { *out << column.Name; }

namespace {

using enum TPeer;
using enum TColoursKept;

// A fax coding holds black and white only: the writer stores other images,
// and those with transparency, uncompressed, alpha and all.
const TWriterColumn Columns[] = {
    {.Name = "png", .Extension = "png", .Colours = Exact, .Alpha = TAlphaKept::Whole, .PixelPeers = {Magick, Pillow}},
    {"tif_none", "tif", Exact, TAlphaKept::Whole, {Magick, Pillow, LibTiff}, {}, 0},
    {"tif_huffman", "tif", Exact, TAlphaKept::Whole, {Magick, Pillow, LibTiff}, {}, 1},
    {"tif_fax3", "tif", Exact, TAlphaKept::Whole, {Magick, Pillow, LibTiff}, {}, 2},
    {"tif_fax3_2d", "tif", Exact, TAlphaKept::Whole, {Magick, Pillow, LibTiff}, {}, 3},
    {"tif_fax4", "tif", Exact, TAlphaKept::Whole, {Magick, Pillow, LibTiff}, {}, 4},
    {"tif_lzw", "tif", Exact, TAlphaKept::Whole, {Magick, Pillow, LibTiff}, {}, 5},
    // JPEG codes no alpha: an image with transparency is stored
    // uncompressed. ImageMagick shows the colours of an old-style JPEG TIFF
    // wrongly, those of a stream that alone it decodes right.
    {.Name = "tif_old_jpeg",
     .Extension = "tif",
     .Colours = Lossy,
     .Alpha = TAlphaKept::Whole,
     .PixelPeers = {Pillow, LibTiff},
     .OpeningPeers = {Magick},
     .TiffCompression = 6,
     .PeerCoding = "jpeg"},
    {.Name = "tif_jpeg",
     .Extension = "tif",
     .Colours = Lossy,
     .Alpha = TAlphaKept::Whole,
     .PixelPeers = {Magick, Pillow, LibTiff},
     .TiffCompression = 7,
     .PeerCoding = "jpeg"},
    {"tif_packbits", "tif", Exact, TAlphaKept::Whole, {Magick, Pillow, LibTiff}, {}, 8},
    {"tif_deflate", "tif", Exact, TAlphaKept::Whole, {Magick, Pillow, LibTiff}, {}, 9},
    {"tif_adobe_deflate", "tif", Exact, TAlphaKept::Whole, {Magick, Pillow, LibTiff}, {}, 10},
    {.Name = "gif",
     .Extension = "gif",
     .Colours = Exact,
     .Alpha = TAlphaKept::Index,
     .PixelPeers = {Magick, Pillow},
     .Palette = 256,
     .PeerCoding = "gif"},
    {.Name = "jpeg",
     .Extension = "jpg",
     .Colours = Lossy,
     .Alpha = TAlphaKept::None,
     .PixelPeers = {Magick, Pillow},
     .PeerCoding = "jpeg"},
    // BMP keeps alpha only when asked to.
    {.Name = "bmp", .Extension = "bmp", .Colours = Exact, .Alpha = TAlphaKept::None, .PixelPeers = {Magick, Pillow}},
    // ImageMagick shows a one-bit PCX file's black as white and its white
    // as black; pillow misreads a colour line padded to an even length when
    // the width divides the padded planes (a 1-pixel row), and every
    // 8-bit page of a DCX file, whose palette it looks for at the start of
    // the file.
    {.Name = "pcx",
     .Extension = "pcx",
     .Colours = Exact,
     .Alpha = TAlphaKept::None,
     .PixelPeers = {Netpbm},
     .OpeningPeers = {Magick, Pillow}},
    {.Name = "dcx",
     .Extension = "dcx",
     .Colours = Exact,
     .Alpha = TAlphaKept::None,
     .PixelPeers = {},
     .OpeningPeers = {Magick, Pillow}},
    // An icon holds alpha at 32 bits, and else a mask that shows the pixels
    // at least half opaque.
    {.Name = "ico",
     .Extension = "ico",
     .Colours = Exact,
     .Alpha = TAlphaKept::Index,
     .PixelPeers = {Magick, Pillow},
     .WholeAlphaAt32Bits = true},
    {.Name = "tga",
     .Extension = "tga",
     .Colours = Exact,
     .Alpha = TAlphaKept::Whole,
     .PixelPeers = {Magick, Pillow},
     .OpeningPeers = {Netpbm, Ffmpeg}},
    {.Name = "pnm",
     .Extension = "ppm",
     .Colours = Exact,
     .Alpha = TAlphaKept::None,
     .PixelPeers = {Magick, Pillow},
     .OpeningPeers = {Netpbm}},
    // A wireless bitmap is black and white.
    {.Name = "wbmp",
     .Extension = "wbmp",
     .Colours = BlackAndWhite,
     .Alpha = TAlphaKept::None,
     .PixelPeers = {Magick},
     .OpeningPeers = {Netpbm}},
    // pillow shifts a JPEG 2000 component of fewer than 8 bits into the
    // high bits rather than scaling it.
    {.Name = "jp2",
     .Extension = "jp2",
     .Colours = Exact,
     .Alpha = TAlphaKept::Whole,
     .PixelPeers = {Magick},
     .OpeningPeers = {Pillow, OpenJpeg}},
    {.Name = "j2k",
     .Extension = "j2k",
     .Colours = Exact,
     .Alpha = TAlphaKept::Whole,
     .PixelPeers = {Magick},
     .OpeningPeers = {Pillow, OpenJpeg}},
    {.Name = "psd", .Extension = "psd", .Colours = Exact, .Alpha = TAlphaKept::Whole, .PixelPeers = {Magick, Pillow}},
    // Lossless, so that every layout shows exactly: the lossy coding is held
    // to JxrEncApp's at the same quality by the HD Photo tests.
    {.Name = "hdp",
     .Extension = "wdp",
     .Colours = Exact,
     .Alpha = TAlphaKept::Whole,
     .PixelPeers = {JxrDecApp},
     .HdpLossless = true},
    // No peer shows a page's pixels as they are, and our reader reads no
    // page description.
    {.Name = "ps",
     .Extension = "ps",
     .Colours = Unchecked,
     .Alpha = TAlphaKept::None,
     .PixelPeers = {},
     .OpeningPeers = {Ghostscript}},
    {.Name = "pdf",
     .Extension = "pdf",
     .Colours = Unchecked,
     .Alpha = TAlphaKept::None,
     .PixelPeers = {},
     .OpeningPeers = {Qpdf, Poppler}},
};

const char* PeerName(TPeer peer)
{
    static const char* const names[] = {"ImageMagick", "pillow", "JxrDecApp",   "netpbm", "libtiff",
                                        "OpenJPEG",    "ffmpeg", "Ghostscript", "qpdf",   "poppler"};
    return names[static_cast<int>(peer)];
}

// What a reader made of a file: its pixels, or what it said when it could
// not read it.
struct TRead {
    bool Opened = false;
    std::string Rgba;
    std::string Complaint;
};

using TReads = std::map<std::string, TRead>;

std::string Quoted(const std::vector<std::string>& paths, const std::string& suffix = "")
{
    std::string words;
    for (const std::string& path : paths)
        words += " '" + path + suffix + "'";
    return words;
}

// pillow reads every file in one process (starting it costs more than
// reading a small file), leaving each one's pixels in FILE.pillow; what it
// says of the files it cannot read.
std::string PillowDecode(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        std::filesystem::remove(path + ".pillow");
    return ShellOutput("/usr/bin/python3 " + std::string(TEST_SOURCE_DIR) + "/pillow_rgba.py" + Quoted(paths));
}

TReads PillowReads(const std::vector<std::string>& paths)
{
    const std::string complaints = PillowDecode(paths);
    TReads reads;
    for (const std::string& path : paths) {
        TRead& read = reads[path];
        read.Opened = std::filesystem::exists(path + ".pillow");
        read.Rgba = FileContent(path + ".pillow");
        const size_t said = complaints.find(path + ": ");
        if (said != std::string::npos)
            read.Complaint = complaints.substr(said, complaints.find('\n', said) - said);
    }
    return reads;
}

// One shell runs `command` for every file as "$f"; what the command says
// of a file it fails on is the complaint.
TReads RunOnEach(const std::string& command, const std::vector<std::string>& paths)
{
    ShellOutput("sh -c 'for f; do if (" + command + ") 2>\"$f.complaint\"; then rm \"$f.complaint\"; fi; done' sh" +
                Quoted(paths));
    TReads reads;
    for (const std::string& path : paths) {
        TRead& read = reads[path];
        read.Opened = !std::filesystem::exists(path + ".complaint");
        read.Complaint = read.Opened ? "" : FileContent(path + ".complaint");
    }
    return reads;
}

// The command by which a peer reads "$f", failing when it cannot. A peer
// that shows pixels leaves them in "$f.magick" as red, green, blue and alpha
// bytes, or in "$f.decoded" in a layout pillow reads exactly.
std::string CommandForEach(TPeer peer, const std::string& extension)
{
    const std::map<std::string, std::string> netpbm = {{"pcx", "pcxtoppm"},
                                                       {"tga", "tgatoppm"},
                                                       {"ppm", "pnmtopnm"},
                                                       {"wbmp", "wbmptopbm"}};
    switch (peer) {
    case Magick: return "convert \"$f" + MagickFrame(extension) + "\" -depth 8 rgba:\"$f.magick\"";
    case JxrDecApp:
        return "JxrDecApp -i \"$f\" -o \"$f.decoded.tif\" >/dev/null && mv \"$f.decoded.tif\" \"$f.decoded\"";
    case Netpbm: return netpbm.at(extension) + " \"$f\" >\"$f.decoded\"";
    case LibTiff: return "tiff2rgba \"$f\" \"$f.decoded\"";
    case OpenJpeg:
        return "opj_decompress -quiet -i \"$f\" -o \"$f.decoded.png\" >/dev/null && mv \"$f.decoded.png\" "
               "\"$f.decoded\"";
    case Ffmpeg: return "ffmpeg -v error -i \"$f\" -f null -";
    case Ghostscript: return "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage \"$f\"";
    case Qpdf: return "qpdf --check \"$f\" >/dev/null";
    case Poppler: return "pdftoppm -r 10 \"$f\" >/dev/null";
    default: return {};
    }
}

// The command by which a peer that starts slowly reads every file in one
// process, ImageMagick leaving the pixels of the i-th in "magick-i" beside
// the files; empty for the others.
std::string CommandForAll(TPeer peer, const std::string& extension, const std::vector<std::string>& paths)
{
    switch (peer) {
    case Magick:
        return "convert" + Quoted(paths, MagickFrame(extension)) + " -depth 8 +adjoin rgba:'" +
            (std::filesystem::path(paths.front()).parent_path() / "magick-%d").string() + "'";
    case Ffmpeg: {
        std::string command = "ffmpeg -v error";
        for (const std::string& path : paths)
            command += " -i '" + path + "'";
        for (size_t i = 0; i < paths.size(); ++i)
            command += " -map " + std::to_string(i) + " -f null -";
        return command;
    }
    case Ghostscript: return "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage" + Quoted(paths);
    default: return {};
    }
}

// The peer reads every file: all in one process where it can, and when
// that fails each half in turn, down to the files it cannot read, which it
// reads alone to say why.
void RunPeer(TPeer peer, const std::string& extension, const std::vector<std::string>& paths, TReads& reads)
{
    const std::string all = CommandForAll(peer, extension, paths);
    if (all.empty() || (paths.size() == 1 && !RunTool(all))) {
        reads.merge(RunOnEach(CommandForEach(peer, extension), paths));
    } else if (RunTool(all)) {
        for (size_t i = 0; i < paths.size(); ++i) {
            reads[paths[i]].Opened = true;
            if (peer == Magick)
                std::filesystem::rename(std::filesystem::path(paths[i]).parent_path() / ("magick-" + std::to_string(i)),
                                        paths[i] + ".magick");
        }
    } else {
        const auto half = paths.begin() + std::ptrdiff_t(paths.size() / 2);
        RunPeer(peer, extension, {paths.begin(), half}, reads);
        RunPeer(peer, extension, {half, paths.end()}, reads);
    }
}

TReads PeerReads(TPeer peer, bool pixels, const std::string& extension, const std::vector<std::string>& paths)
{
    if (paths.empty())
        return {};
    if (peer == Pillow)
        return PillowReads(paths);
    TReads reads;
    RunPeer(peer, extension, paths, reads);
    if (!pixels)
        return reads;
    std::vector<std::string> decoded;
    for (const std::string& path : paths)
        decoded.push_back(path + ".decoded");
    if (peer != Magick)
        PillowDecode(decoded);
    for (auto& [path, read] : reads)
        read.Rgba = FileContent(path + (peer == Magick ? ".magick" : ".decoded.pillow"));
    return reads;
}

// The lossy writers' default quality keeps at least this peak
// signal-to-noise ratio, or comes within a decibel of the peer's own coding.
constexpr double GoodPsnr = 30;
constexpr double PsnrMargin = 1;

// The peak signal-to-noise ratio of the colours of the pixels that show.
double ColourPsnr(const std::string& source, const std::string& read, TAlphaKept kept)
{
    if (read.size() != source.size())
        return 0;
    double squares = 0;
    size_t samples = 0;
    for (size_t at = 0; at < source.size(); at += 4) {
        if (!Shows(uint8_t(source[at + 3]), kept))
            continue;
        for (size_t c = 0; c < 3; ++c) {
            const double error = double(uint8_t(read[at + c])) - double(uint8_t(source[at + c]));
            squares += error * error;
        }
        samples += 3;
    }
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(samples) / squares);
}

// The distinct colours of the pixels that show, and one entry for the
// others.
size_t ColourCount(const std::string& rgba, TAlphaKept kept)
{
    std::set<std::string> colours;
    for (size_t at = 0; at < rgba.size(); at += 4)
        colours.insert(Shows(uint8_t(rgba[at + 3]), kept) ? rgba.substr(at, 3) : "hidden");
    return colours.size();
}

bool BlackAndWhiteOnly(const std::string& rgba)
{
    for (size_t at = 0; at < rgba.size(); at += 4)
        for (size_t c = 0; c < 3; ++c)
            if (rgba[at + c] != rgba[at] || (uint8_t(rgba[at]) != 0 && uint8_t(rgba[at]) != 255))
                return false;
    return true;
}

std::string ColourText(const std::string& rgba, size_t at)
{
    return std::to_string(uint8_t(rgba[at])) + "," + std::to_string(uint8_t(rgba[at + 1])) + "," +
        std::to_string(uint8_t(rgba[at + 2]));
}

// What a saved file must show: the source's pixels, what the writer keeps
// of them, and how close the colours must come.
struct TExpected {
    std::string Source;
    TColoursKept Colours;
    TAlphaKept Alpha;
    // How far a sample may stray in an exact writer.
    int Tolerance = 0;
    // The reader shows colours multiplied by their alpha and divided again,
    // which keeps a colour of alpha a only within 255 / a.
    bool Premultiplied = false;
    // The peer's own coding of the source, for a lossy writer.
    double PeerPsnr = GoodPsnr;

    // Empty when `read` shows what the writer keeps of the source, else the
    // first difference.
    std::string Difference(const std::string& read) const
    {
        if (read.size() != Source.size())
            return std::to_string(read.size() / 4) + " pixels, not " + std::to_string(Source.size() / 4);
        if (Colours == BlackAndWhite && !BlackAndWhiteOnly(read))
            return "colours besides black and white";
        for (size_t at = 0; at < Source.size(); at += 4) {
            const auto alpha = uint8_t(Source[at + 3]);
            const uint8_t kept = KeptAlpha(alpha, Alpha);
            if (std::abs(int(uint8_t(read[at + 3])) - kept) > Tolerance)
                return "pixel " + std::to_string(at / 4) + " alpha " + std::to_string(uint8_t(read[at + 3])) +
                    ", not " + std::to_string(kept);
            const bool exact = Colours == Exact || (Colours == BlackAndWhite && BlackAndWhiteOnly(Source));
            const int tolerance = Tolerance + (Premultiplied && kept > 0 ? 255 / kept : 0);
            if (exact && Shows(alpha, Alpha) && LargestDifference(read.substr(at, 3), Source.substr(at, 3)) > tolerance)
                return "pixel " + std::to_string(at / 4) + " colour " + ColourText(read, at) + ", not " +
                    ColourText(Source, at);
        }
        const double psnr = ColourPsnr(Source, read, Alpha);
        if (Colours == Lossy && psnr < std::min(GoodPsnr, PeerPsnr - PsnrMargin))
            return "colours at " + std::to_string(psnr) + " dB, the peer's at " + std::to_string(PeerPsnr);
        return {};
    }
};

// A row saved by a writer, and what our reader made of the file.
struct TSavedCell {
    const TLayoutRow& Row;
    std::string Path;
    TExpected Expected;
    // Our reader's view of the source.
    std::string OurSource;
    // The saved file keeps the source's CMYK inks.
    bool KeepsCmyk = false;
    // The saved file's samples a pixel and bits a sample, as a
    // parameters-only read of ours gives them.
    int32_t Samples = 0;
    int32_t Bits = 0;
    TRead Ours;
};

// How far a peer reads a saved file's layout.
enum class TPeerReading { Nothing, Opening, Pixels };

// ImageMagick reads no indexed Photoshop document, its own included;
// pillow shows a bitmap-mode one's black as white; and libtiff's RGBA view
// of gray with alpha takes the gray for already multiplied by the alpha.
TPeerReading PeerReading(TPeer peer, const TSavedCell& cell)
{
    const std::string psdMode = cell.Path.ends_with(".psd") ? FileContent(cell.Path).substr(24, 2) : "";
    if (peer == Magick && psdMode == std::string("\0\2", 2))
        return TPeerReading::Nothing;
    const bool grayWithAlpha = cell.Path.ends_with(".tif") && cell.Samples == 2;
    if ((peer == Pillow && psdMode == std::string(2, '\0')) || (peer == LibTiff && grayWithAlpha))
        return TPeerReading::Opening;
    return TPeerReading::Pixels;
}

} // namespace

class WriterTable : public SavedFilesTest, public ::testing::WithParamInterface<TWriterColumn> {
protected:
    WriterTable() : SavedFilesTest(TableFolder) {}

    static void SetUpTestSuite() { MakeFiles(TableFolder.Name, MakeRows(TableFolder.Name + "/")); }
    static void TearDownTestSuite() { std::filesystem::remove_all(TableFolder.Name); }

    std::string PeerView(const TLayoutRow& row, const std::string& peer) const
    {
        return FileContent(TableFolder.Path(std::string(row.File) + "." + peer));
    }

    // Loads the row's file as the row says; our reader's view of it.
    std::string LoadRow(const TLayoutRow& row)
    {
        io.Params().SetDefaultParams();
        io.SetNativePixelFormat(false);
        Load(row.File);
        std::string view = RgbBytes(*io.Bitmap(), true);
        if (row.Native) {
            io.SetNativePixelFormat(true);
            Load(row.File);
        }
        return view;
    }

    // What the column's writer must keep of the row, saved as the cell.
    TExpected Expectation(const TLayoutRow& row, const TWriterColumn& column, const TSavedCell& cell)
    {
        TExpected expected{PeerView(row, "rgba"), column.Colours, column.Alpha};
        expected.Tolerance = row.Wide ? 2 : row.Cmyk ? 1 : 0;
        if (column.WholeAlphaAt32Bits && cell.Bits * cell.Samples == 32)
            expected.Alpha = TAlphaKept::Whole;
        if (column.Palette != 0 && ColourCount(expected.Source, expected.Alpha) > column.Palette)
            expected.Colours = Lossy;
        if (expected.Colours == Lossy)
            expected.PeerPsnr = ColourPsnr(PeerView(row, "pillow"),
                                           PeerView(row, std::string(column.PeerCoding) + ".pillow"), expected.Alpha);
        return expected;
    }

    // Saves the row through the column's writer and reads the file back.
    TSavedCell SaveCell(const TLayoutRow& row, const TWriterColumn& column)
    {
        SCOPED_TRACE(row.Name);
        TSavedCell cell{row, {}, {}, LoadRow(row), false, 0, 0, {}};
        io.Params().TiffCompression = column.TiffCompression;
        io.Params().HdpLossless = column.HdpLossless;
        cell.Path = Save(column.Extension, std::string(column.Name) + "/" + row.Name);
        written.ParamsFromFile(cell.Path);
        if (!written.Aborting()) {
            cell.Samples = written.Params().SamplesPerPixel;
            cell.Bits = written.Params().BitsPerSample;
        }
        cell.Expected = Expectation(row, column, cell);
        if (column.Colours == Unchecked)
            return cell;
        written.Params().SetDefaultParams();
        if (row.Cmyk) {
            written.SetNativePixelFormat(true);
            written.LoadFromFile(cell.Path);
            cell.KeepsCmyk = !written.Aborting() && written.Bitmap()->GetPixelFormat() == qkCMYK;
        }
        written.SetNativePixelFormat(false);
        written.LoadFromFile(cell.Path);
        cell.Ours.Opened = !written.Aborting();
        if (cell.Ours.Opened)
            cell.Ours.Rgba = RgbBytes(*written.Bitmap(), true);
        return cell;
    }

    // Whether the reader opens the file and, when it shows pixels, shows
    // what the writer keeps of the source: a CMYK file against the reader's
    // own view of the source, the source's RGB against ours.
    static void ExpectKept(const TSavedCell& cell, const std::string& reader, const TRead& read, bool pixels,
                           const std::string& ownSource)
    {
        const std::string where = std::string(cell.Row.Name) + " saved as " + cell.Path + ", read by " + reader;
        if (!read.Opened) {
            ADD_FAILURE() << where << ": cannot open it. " << read.Complaint;
            return;
        }
        if (!pixels || cell.Expected.Colours == Unchecked)
            return;
        TExpected expected = cell.Expected;
        expected.Premultiplied = reader == PeerName(LibTiff);
        if (cell.Row.Cmyk)
            expected.Source = cell.KeepsCmyk ? ownSource : cell.OurSource;
        EXPECT_EQ(expected.Difference(read.Rgba), "") << where;
    }
};

// Every layout through the writer: our reader and each peer read the file
// back.
TEST_P(WriterTable, KeepsEveryLayout)
{
    const TWriterColumn& column = GetParam();
    std::filesystem::create_directories(TableFolder.Path(column.Name));
    std::vector<TSavedCell> cells;
    for (const TLayoutRow& row : Rows)
        cells.push_back(SaveCell(row, column));
    if (column.Colours != Unchecked)
        for (const TSavedCell& cell : cells)
            ExpectKept(cell, "ours", cell.Ours, true, cell.OurSource);
    for (const auto& [peers, pixels] : {std::pair{column.PixelPeers, true}, std::pair{column.OpeningPeers, false}})
        for (const TPeer peer : peers) {
            std::vector<std::string> taken;
            for (const TSavedCell& cell : cells)
                if (PeerReading(peer, cell) != TPeerReading::Nothing)
                    taken.push_back(cell.Path);
            const TReads reads = PeerReads(peer, pixels, column.Extension, taken);
            for (const TSavedCell& cell : cells)
                if (reads.contains(cell.Path))
                    ExpectKept(cell, PeerName(peer), reads.at(cell.Path),
                               pixels && PeerReading(peer, cell) == TPeerReading::Pixels,
                               PeerView(cell.Row, peer == Pillow ? "pillow" : "rgba"));
        }
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, WriterTable, ::testing::ValuesIn(Columns),
                         [](const ::testing::TestParamInfo<TWriterColumn>& column) {
                             return std::string(column.param.Name);
                         });
