// Runs under a virtual X display: a program on the desktop's own windows, its forms holding the
// window system's controls, ends in each way a program may end while threads send calls to the
// main thread, with the status it asked for and its standard output written.

#include <string>

#include <gtest/gtest.h>

#include "platform/backend/SdlBackend.h"
#include "platform/backend/tests/ProgramEnds.h"
#include "testing/TestFolders.h"

namespace program_end_display {

using program_ends::TProgramEnd;

class ProgramEndDisplay : public ::testing::TestWithParam<TProgramEnd> {};

TEST_P(ProgramEndDisplay, AProgramWithItsFormsOfControlsUpEndsWithItsStatusAndOutput)
{
    {
        const TSdlBackend probe;
        ASSERT_NE(probe.X11(), nullptr) << "No X server is reachable on this display";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TestFolder folder;
    const std::string output = folder.File("output.txt");
    EXPECT_EXIT(program_ends::RunAndEnd<TSdlBackend>(GetParam(), output, program_ends::FillWithStandardControls),
                ::testing::ExitedWithCode(program_ends::EndStatus), "");
    EXPECT_EQ(program_ends::ReadWhole(output), program_ends::OutputOfAnOrderlyEnd);
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramEndDisplay, ::testing::ValuesIn(program_ends::AllProgramEnds()),
                         [](const ::testing::TestParamInfo<TProgramEnd>& end) {
                             return program_ends::ProgramEndName(end.param);
                         });

} // namespace program_end_display
