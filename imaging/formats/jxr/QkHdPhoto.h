#pragma once
// Microsoft HD Photo ("WDP", "HDP") through jxrlib, over the caller's
// stream: the filter procedures of file type 29 and the codec's presence.

#include <cstdint>

#include "imaging/formats/QkFormatRows.h"

class TStream;

// jxrlib is linked in, so the codec is there; tests clear this to see the
// library without it.
extern bool HdPhotoCodecLinked;
bool IsWICAvailable();

// Decodes frame ImageIndex (files hold one) into the bitmap: the native
// formats as they are (with NativePixelFormat), anything else as qk24RGB;
// the alpha of 32-bit BGRA, 64-bit RGBA and 40-bit CMYK with alpha, planar
// or interleaved, into the alpha channel, their colour as 24-bit BGR,
// 48-bit RGB and CMYK.
// A container whose image lies outside the stream, an unknown pixel format,
// a size past the decode limit or a refused decode set Aborting, and so
// does damaged coded data that crashes or stalls jxrlib, which decodes in a
// child process, and coded data that cannot carry the decoding through a
// sixteenth of the rows, refused before the image is allocated; where it
// gives out later the rows below stay 0. ParamsOnly stops before the pixels.
void ReadHdPhotoImage(TQkReadRequest& request);

// qk1g, qk8g, qk16g, qk24RGB, qkCMYK and qkRGB48 are stored as they are,
// other formats as qk24RGB; lossless with HdpLossless or HdpImageQuality
// >= 1. An image with transparency keeps its alpha in a plane of its own,
// lossless at every quality, as 32-bit BGRA (8-bit samples, gray too),
// 64-bit RGBA (16-bit samples) or 40-bit CMYK with alpha. Without the
// codec, or when the stream refuses bytes, sets Aborting.
void WriteHdPhotoImage(TQkWriteRequest& request);

// The quantizer index for a quality from 0 to 1 (1 or lossless: 1, no
// loss), for samples of `bits` bits: curves fitted to the indexes that
// JxrEncApp's -q picks, so that a quality gives what it gives there.
uint8_t HdPhotoQuantizer(double imageQuality, bool lossless, int32_t bits);
// Below a quality of 0.5 colour is coded 4:2:0 with two levels of overlap,
// as JxrEncApp does.
bool HdPhotoLowQuality(double imageQuality, bool lossless);
