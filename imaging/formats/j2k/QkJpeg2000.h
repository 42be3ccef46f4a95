#pragma once
// JPEG 2000 through OpenJPEG: the JP2 file format and the bare code stream,
// read and written over the caller's stream.

#include <cstdint>
#include <string>

#include "imaging/formats/QkFormatRows.h"

class TStream;
class TIOParamsVals;

// The JP2 signature box: 12, "jP  ", 0D0A870A.
bool IsJp2Stream(TStream& stream);
// A code stream's start (FF4F) followed by its image and tile size (FF51).
bool IsJ2kStream(TStream& stream);

// The most bytes of samples, or of the bitmap's pixels, that one byte of a
// code stream may stand for (DataCanFill's expansion): a flat page codes
// far below a bit a sample.
constexpr int64_t J2kCodedExpansion = 2048;

// Sets Aborting on data that is neither container, a failed decode, an
// image past the decode limit or a colour space without a mapping to RGB
// (CMYK, e-YCC); an image past a limit is refused with the limit and its
// size as the reason. With NativePixelFormat one component becomes qk8g,
// or qk16g with its levels spread over the 16 bits when deeper than 8. An
// opacity component (the one a JP2 channel definition names, else the one
// after the gray or colour components) becomes the alpha channel.
void ReadJpeg2000Image(TQkReadRequest& request);
// The same, with a gray image deeper than 8 bits keeping its samples as
// stored: a DICOM frame, whose display mapping takes the stored values.
void ReadJpeg2000StoredGray(TQkReadRequest& request);

enum class TJ2kContainer { Jp2, CodeStream };
// Writes qk1g as one-bit gray, everything else as gray or RGB by
// J2000ColorSpace, with an opacity component when some pixel is not fully
// opaque. Samples take BitsPerSample bits where the image's samples sit on
// that depth's levels, else (a palette's colours) 8; sets Aborting when the
// encoder fails or the stream takes fewer bytes than given.
void WriteJpeg2000Image(TQkWriteRequest& request, TJ2kContainer container);

// The encoder's options as one text: "rate=<J2000Rate>" and " prg=lrcp" or
// " prg=rlcp" by J2000Progression.
std::string Jpeg2000EncoderOptions(const TIOParamsVals& params);

// Builds the YCbCr tables; the library's start-up calls it.
void Jpeg2000StaticInit();
