#pragma once
// The numbers of the image-directory tags that more than one part of the
// TIFF reader, writer and probes names, held once so that all of them mean
// the same field.

#include <cstdint>

constexpr uint16_t ImageWidthTag = 256;
constexpr uint16_t ImageLengthTag = 257;
constexpr uint16_t PhotometricTag = 262;
constexpr uint16_t DocumentNameTag = 269;
constexpr uint16_t ImageDescriptionTag = 270;
constexpr uint16_t XResolutionTag = 282;
constexpr uint16_t YResolutionTag = 283;
constexpr uint16_t PageNameTag = 285;
constexpr uint16_t ResolutionUnitTag = 296;
constexpr uint16_t PageNumberTag = 297;
constexpr uint16_t SubIfdsTag = 330;
constexpr uint16_t XmpTag = 700;
constexpr uint16_t ImagingAnnotTag = 32932;
constexpr uint16_t IptcTag = 33723;
constexpr uint16_t IccProfileTag = 34675;
