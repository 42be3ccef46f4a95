// Runs under a virtual X display: a program on the desktop's own windows, its forms holding the
// gallery's controls, ends in each way a program may end with the status it asked for and its
// standard output written.

#include <string>

#include <gtest/gtest.h>

#include "app/tests/GalleryProgramEnds.h"
#include "platform/backend/SdlBackend.h"
#include "testing/TestFolders.h"

namespace gallery_program_end_display {

using program_ends::TProgramEnd;

class GalleryProgramEndDisplay : public ::testing::TestWithParam<TProgramEnd> {};

TEST_P(GalleryProgramEndDisplay, AProgramWithFormsOfTheGallerysControlsEndsWithItsStatusAndOutput)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TestFolder folder;
    const std::string output = folder.File("output.txt");
    EXPECT_EXIT(program_ends::RunAndEnd<TSdlBackend>(GetParam(), output, gallery_program_ends::FillWithTheGallery),
                ::testing::ExitedWithCode(program_ends::EndStatus), "");
    EXPECT_EQ(program_ends::ReadWhole(output), program_ends::OutputOfAnOrderlyEnd);
}

INSTANTIATE_TEST_SUITE_P(Ends, GalleryProgramEndDisplay, ::testing::ValuesIn(program_ends::AllProgramEnds()),
                         [](const ::testing::TestParamInfo<TProgramEnd>& end) {
                             return program_ends::ProgramEndName(end.param);
                         });

} // namespace gallery_program_end_display
