// A program whose forms hold the window system's controls, on the in-memory desktop, ends in each
// way a program may end with the status it asked for, its standard output written.

#include "platform/backend/HeadlessBackend.h"
#include "platform/backend/tests/ProgramEnds.h"

namespace headless_program_end {

using program_ends::TProgramEnd;

class ProgramEnd : public ::testing::TestWithParam<TProgramEnd> {};

TEST_P(ProgramEnd, AProgramWithItsFormsOfControlsUpEndsWithItsStatusAndOutput)
{
    program_ends::ExpectTheProgramToEndInOrder<THeadlessBackend>(GetParam(), program_ends::FillWithStandardControls);
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramEnd, ::testing::ValuesIn(program_ends::AllProgramEnds()),
                         program_ends::ProgramEndName);

} // namespace headless_program_end
