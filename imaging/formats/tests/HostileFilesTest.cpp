#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/formats/QkFileFormats.h"
#include "imaging/formats/tests/FormatsTestSupport.h"
#include "imaging/formats/tests/HostileFiles.h"
#include "testing/Commands.h"
#include "testing/Files.h"
#include "testing/TestFolders.h"

using hostile::THostileFile;

namespace {

// What reading a small file may take, whatever image it announces: the
// growth of the reading process's peak resident memory.
constexpr int64_t ReadBudget = int64_t(100) << 20;

// Under the sanitizers resident memory is the allocator's shadow and
// quarantine as well as the image (AddressSanitizer's shadow of an image
// reserved and never touched is an eighth of it), so the budget holds in
// the plain build; refusals and blank images are judged in every build.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HOSTILE_READS_SANITIZED 1
#endif
#endif
#ifdef HOSTILE_READS_SANITIZED
constexpr bool MemoryIsMeasured = false;
#else
constexpr bool MemoryIsMeasured = true;
#endif

int64_t BudgetOf(const THostileFile& file) { return file.LoadBudget != 0 ? file.LoadBudget : ReadBudget; }

struct TRead {
    bool Refused = false;
    int64_t PeakGrowthBytes = 0;
    bool Blank = false;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Reads the file in a process of its own (tools/HostileRead.cpp), whose
// peak memory is the read's alone, not what this program's other tests and
// threads left resident.
TRead ReadInItsOwnProcess(const std::string& path, int32_t fileType, int32_t imageIndex, const char* mode)
{
    std::istringstream report(CommandOutput(std::string(HOSTILE_READ_PROGRAM) + " " + path + " " +
                                            std::to_string(fileType) + " " + std::to_string(imageIndex) + " " + mode));
    std::string label;
    int refused = 1;
    int64_t growthKb = 0;
    int blank = 0;
    TRead read;
    report >> label >> refused >> label >> growthKb >> label >> blank >> label >> read.Width >> read.Height;
    EXPECT_FALSE(report.fail()) << mode << ": no report from " << HOSTILE_READ_PROGRAM;
    read.Refused = refused != 0;
    read.PeakGrowthBytes = growthKb << 10;
    read.Blank = blank != 0;
    return read;
}

std::ostream& operator<<(std::ostream& out, const TRead& read)
{
    out << (read.Refused ? "refused" : "read") << ", peak memory grew by " << (read.PeakGrowthBytes >> 20) << " MB";
    if (read.Width > 0)
        out << ", " << read.Width << " x " << read.Height;
    return out;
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
    const TestFolder folder;
    const std::string path = folder.File(file.Name);
    WriteFileBytes(path, file.Build());

    const TRead load = ReadInItsOwnProcess(path, file.FileType, file.ImageIndex, "load");
    if (MemoryIsMeasured) {
        EXPECT_LE(load.PeakGrowthBytes, BudgetOf(file)) << "load: " << load;
    }
    EXPECT_FALSE(load.Blank) << "load: " << load;

    const TRead params = ReadInItsOwnProcess(path, file.FileType, file.ImageIndex, "params");
    if (MemoryIsMeasured) {
        EXPECT_LE(params.PeakGrowthBytes, ReadBudget) << "parameters-only read: " << params;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryReadableFormat, HostileFile, ::testing::ValuesIn(hostile::HostileFiles()), TestName);

// The budget means something only while the measure sees what a load takes:
// most of the image, as the process may reuse some memory its start-up freed.
TEST_F(FormatsTest, PeakMemoryGrowthSeesALoadsBitmap)
{
    constexpr int32_t side = 2000;
    const TestFolder folder;
    const std::string path = folder.File("honest.bmp");
    WriteFileBytes(path, hostile::Bmp(side, side, 24, 0, std::vector<uint8_t>(size_t(3) * side * side, 7)));
    const TRead load = ReadInItsOwnProcess(path, ioBMP, 0, "load");
    EXPECT_FALSE(load.Refused);
    EXPECT_FALSE(load.Blank);
    EXPECT_GE(load.PeakGrowthBytes, int64_t(3) * side * side / 2) << load;
}

// A colour DICOM frame of JPEG data decodes into the image itself and takes
// its memory once; a grey one is read row by row from its decoded samples
// through the display mapping, and takes two images of a byte a pixel. They
// took two and six times the image. Arithmetic coding codes these blank
// frames in a few hundred bytes.
TEST_F(FormatsTest, ADicomJpegFrameTakesNoCopiesOfItsImage)
{
    constexpr uint16_t side = 4096;
    const TestFolder folder;
    const std::string ppm = folder.File("white.ppm");
    CommandOutput("ppmmake white " + std::to_string(side) + " " + std::to_string(side) + " > " + ppm);
    for (const uint16_t samples : {3, 1}) {
        SCOPED_TRACE(samples);
        const std::string jpeg = folder.File("frame.jpg");
        CommandOutput(std::string("cjpeg -arithmetic ") + (samples == 1 ? "-grayscale " : "") + "-outfile " + jpeg +
                      " " + ppm);
        const std::string path = folder.File("frame.dcm");
        WriteFileBytes(path, hostile::DicomEncapsulated("1.2.840.10008.1.2.4.50", FileBytes(jpeg), side, samples));
        const TRead load = ReadInItsOwnProcess(path, ioDICOM, 0, "load");
        ASSERT_FALSE(load.Refused);
        EXPECT_EQ(load.Width, side);
        const int64_t image = int64_t(side) * side * samples;
        if (MemoryIsMeasured) {
            const int64_t budget = samples == 1 ? 3 * image : image * 3 / 2;
            EXPECT_LT(load.PeakGrowthBytes, budget + (int64_t(8) << 20)) << load;
        }
    }
}
