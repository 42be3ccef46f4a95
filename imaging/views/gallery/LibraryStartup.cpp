// The imaging library as the gallery's pages need it: the formats, the
// views with their text control and vector layer, and the word table,
// started before the first page as the program starts the library, and
// finished after the last.

#include "imaging/core/QkStartup.h"
#include "imaging/formats/BrelvixIOStartup.h"
#include "imaging/views/BrelvixViewStartup.h"
#include "imaging/views/words/QkLanguageWords.h"
#include "platform/backend/Gallery.h"

namespace {

void StartImagingForGallery()
{
    InstallBrelvixIOStartup();
    InstallBrelvixViewStartup();
    InstallLanguageWords();
    LibraryStaticInit();
}

void FinishImagingForGallery() { LibraryStaticFinal(); }

const bool imagingGalleryStartupRegistered = RegisterGalleryStartup({StartImagingForGallery, FinishImagingForGallery});

} // namespace
