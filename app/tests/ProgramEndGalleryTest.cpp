// A program whose forms hold the gallery's controls, on the in-memory desktop, ends in each way a
// program may end with the status it asked for, its standard output written.

#include <gtest/gtest.h>

#include <string>

#include "app/tests/GalleryProgramEnds.h"
#include "platform/backend/HeadlessBackend.h"
#include "testing/TestFolders.h"

namespace gallery_program_end {

using program_ends::TProgramEnd;

class GalleryProgramEnd : public ::testing::TestWithParam<TProgramEnd> {};

TEST_P(GalleryProgramEnd, AProgramWithFormsOfTheGallerysControlsEndsWithItsStatusAndOutput)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TestFolder folder;
    const std::string output = folder.File("output.txt");
    EXPECT_EXIT(program_ends::RunAndEnd<THeadlessBackend>(GetParam(), output, gallery_program_ends::FillWithTheGallery),
                ::testing::ExitedWithCode(program_ends::EndStatus), "");
    EXPECT_EQ(program_ends::ReadWhole(output), program_ends::OutputOfAnOrderlyEnd);
}

INSTANTIATE_TEST_SUITE_P(Ends, GalleryProgramEnd, ::testing::ValuesIn(program_ends::AllProgramEnds()),
                         [](const ::testing::TestParamInfo<TProgramEnd>& end) {
                             return program_ends::ProgramEndName(end.param);
                         });

} // namespace gallery_program_end
