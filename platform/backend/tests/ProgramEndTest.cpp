// A program whose forms hold the window system's controls, on the in-memory desktop, ends in each
// way a program may end with the status it asked for, its standard output written.

#include <gtest/gtest.h>

#include <string>

#include "platform/backend/HeadlessBackend.h"
#include "platform/backend/tests/ProgramEnds.h"
#include "testing/TestFolders.h"

namespace headless_program_end {

using program_ends::TProgramEnd;

class ProgramEnd : public ::testing::TestWithParam<TProgramEnd> {};

TEST_P(ProgramEnd, AProgramWithItsFormsOfControlsUpEndsWithItsStatusAndOutput)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TestFolder folder;
    const std::string output = folder.File("output.txt");
    EXPECT_EXIT(program_ends::RunAndEnd<THeadlessBackend>(GetParam(), output, program_ends::FillWithStandardControls),
                ::testing::ExitedWithCode(program_ends::EndStatus), "");
    EXPECT_EQ(program_ends::ReadWhole(output), program_ends::OutputOfAnOrderlyEnd);
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramEnd, ::testing::ValuesIn(program_ends::AllProgramEnds()),
                         [](const ::testing::TestParamInfo<TProgramEnd>& end) {
                             return program_ends::ProgramEndName(end.param);
                         });

} // namespace headless_program_end
