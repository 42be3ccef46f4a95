// Runs under a virtual X display: a program on the desktop's own windows, its forms holding the
// window system's controls, ends in each way a program may end while threads send calls to the
// main thread, with the status it asked for and its standard output written.

#include "platform/backend/SdlBackend.h"
#include "platform/backend/tests/ProgramEnds.h"

namespace program_end_display {

using program_ends::TProgramEnd;

class ProgramEndDisplay : public ::testing::TestWithParam<TProgramEnd> {};

TEST_P(ProgramEndDisplay, AProgramWithItsFormsOfControlsUpEndsWithItsStatusAndOutput)
{
    {
        const TSdlBackend probe;
        ASSERT_NE(probe.X11(), nullptr) << "No X server is reachable on this display";
    }
    program_ends::ExpectTheProgramToEndInOrder<TSdlBackend>(GetParam(), program_ends::FillWithStandardControls);
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramEndDisplay, ::testing::ValuesIn(program_ends::AllProgramEnds()),
                         program_ends::ProgramEndName);

} // namespace program_end_display
