// Runs under a virtual X display: a program on the desktop's own windows, its forms holding the
// gallery's controls, ends in each way a program may end with the status it asked for and its
// standard output written.

#include "app/tests/GalleryProgramEnds.h"
#include "platform/backend/SdlBackend.h"

namespace gallery_program_end_display {

using program_ends::TProgramEnd;

class GalleryProgramEndDisplay : public ::testing::TestWithParam<TProgramEnd> {};

TEST_P(GalleryProgramEndDisplay, AProgramWithFormsOfTheGallerysControlsEndsWithItsStatusAndOutput)
{
    program_ends::ExpectTheProgramToEndInOrder<TSdlBackend>(GetParam(), gallery_program_ends::FillWithTheGallery);
}

INSTANTIATE_TEST_SUITE_P(Ends, GalleryProgramEndDisplay, ::testing::ValuesIn(program_ends::AllProgramEnds()),
                         program_ends::ProgramEndName);

} // namespace gallery_program_end_display
