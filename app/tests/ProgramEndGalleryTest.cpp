// A program whose forms hold the gallery's controls, on the in-memory desktop, ends in each way a
// program may end with the status it asked for, its standard output written.

#include "app/tests/GalleryProgramEnds.h"
#include "platform/backend/HeadlessBackend.h"

namespace gallery_program_end {

using program_ends::TProgramEnd;

class GalleryProgramEnd : public ::testing::TestWithParam<TProgramEnd> {};

TEST_P(GalleryProgramEnd, AProgramWithFormsOfTheGallerysControlsEndsWithItsStatusAndOutput)
{
    program_ends::ExpectTheProgramToEndInOrder<THeadlessBackend>(GetParam(), gallery_program_ends::FillWithTheGallery);
}

INSTANTIATE_TEST_SUITE_P(Ends, GalleryProgramEnd, ::testing::ValuesIn(program_ends::AllProgramEnds()),
                         program_ends::ProgramEndName);

} // namespace gallery_program_end
