/*
 * Declares the exceptions the PNG codec throws and the texts they carry. A macro generates one
 * Exception subclass per name. Its default constructor uses the extern text whose name is the
 * class name plus "Text", and a second constructor takes any other text. The texts are only
 * declared here, so each must be defined once in some translation unit. EPngError and
 * EPNGZLIBError are written out by hand because neither has one fixed default text.
 */
#pragma once
// The exceptions of the PNG codec and the PNG picture class, each with its own text.

#include "platform/core/Exceptions.h"

#include <string>

// Each class generated below needs the declaration whose name matches it plus "Text", or its
// default constructor does not compile.
extern const char* const EPNGNoImageDataText;
extern const char* const EPngCannotResizeText;
extern const char* const EPngNoPaletteEntryText;
extern const char* const EPngIncompatibleChunksText;
extern const char* const EPNGOutMemoryText;
extern const char* const EPNGHeaderNotPresentText;
extern const char* const EPngInvalidCRCText;
extern const char* const EPngInvalidIHDRText;
extern const char* const EPNGMissingMultipleIDATText;
extern const char* const EPNGZLIBErrorText;
extern const char* const EPNGInvalidPaletteText;
extern const char* const EPNGInvalidFileHeaderText;
extern const char* const EPNGIHDRNotFirstText;
extern const char* const EPNGSizeExceedsText;
extern const char* const EPNGUnknownCriticalChunkText;
extern const char* const EPNGUnknownCompressionText;
extern const char* const EPNGUnknownInterlaceText;
extern const char* const EPngUnexpectedEndText;

// Name##Text pastes the suffix onto the class name, so PNG_DECLARE_EXCEPTION(EPNGOutMemory) builds
// its default message from EPNGOutMemoryText.
#define PNG_DECLARE_EXCEPTION(Name)                                                                                    \
    class Name : public Exception {                                                                                    \
    public:                                                                                                            \
        Name() : Exception(Name##Text) {}                                                                              \
        explicit Name(const std::string& text) : Exception(text) {}                                                    \
    }

// The semicolon written after each use closes the class definition that the macro opens.
PNG_DECLARE_EXCEPTION(EPNGNoImageData);
PNG_DECLARE_EXCEPTION(EPNGOutMemory);
PNG_DECLARE_EXCEPTION(EPNGHeaderNotPresent);
PNG_DECLARE_EXCEPTION(EPngInvalidCRC);
PNG_DECLARE_EXCEPTION(EPngInvalidIHDR);
PNG_DECLARE_EXCEPTION(EPNGMissingMultipleIDAT);
PNG_DECLARE_EXCEPTION(EPNGInvalidPalette);
PNG_DECLARE_EXCEPTION(EPNGInvalidFileHeader);
PNG_DECLARE_EXCEPTION(EPNGIHDRNotFirst);
PNG_DECLARE_EXCEPTION(EPNGSizeExceeds);
PNG_DECLARE_EXCEPTION(EPNGUnknownCriticalChunk);
PNG_DECLARE_EXCEPTION(EPNGUnknownCompression);
PNG_DECLARE_EXCEPTION(EPNGUnknownInterlace);
PNG_DECLARE_EXCEPTION(EPngUnexpectedEnd);

#undef PNG_DECLARE_EXCEPTION

// Carries one of three texts: the resize, palette-entry and assignment errors.
class EPngError : public Exception {
public:
    using Exception::Exception;
};

// The decompression failure, with zlib's description appended.
class EPNGZLIBError : public Exception {
public:
    // Explicit, so a plain string cannot be converted into this exception by accident.
    explicit EPNGZLIBError(const std::string& zlibDescription);
};
