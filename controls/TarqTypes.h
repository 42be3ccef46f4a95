/*
 * Every enumeration is an unscoped enum stored in one byte, so its values start at zero in
 * declaration order and its names sit in the global namespace. TSides is a set over the four
 * sides, and AllSides is a ready-made constant holding all four. The TARQ_ENUM_INFO macro is
 * expanded in source files to define the Info functions declared at the end of the header;
 * registration code passes what they return to its Enum calls.
 */
#pragma once
// The enumerations and sets shared by every control of the library, with the
// value names their published properties use in form resources.

#include <cstdint>

#include "controls/aa/TextPlacement.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Set.h"
#include "platform/ui/CheckBoxState.h"

enum TSide : uint8_t { sdLeft, sdTop, sdRight, sdBottom };
using TSides = TSet<TSide>;
// AllSides is the set the track bar passes when it draws a flat frame line on every side of its
// track.
inline constexpr TSides AllSides{sdLeft, sdTop, sdRight, sdBottom};

// Values run from 0 for fsNone to 11 for fsFlatRounded. The name lists in FrameStyleInfo and
// FrameStyleExInfo follow the same order.
enum TFrameStyleEx : uint8_t {
    fsNone,
    fsFlat,
    fsGroove,
    fsBump,
    fsLowered,
    fsButtonDown,
    fsRaised,
    fsButtonUp,
    fsStatus,
    fsPopup,
    fsFlatBold,
    fsFlatRounded
};
// The frame styles without fsFlatRounded.
using TFrameStyle = TFrameStyleEx;

enum TGradientDirection : uint8_t {
    gdDiagonalUp,
    gdDiagonalDown,
    gdHorizontalEnd,
    gdHorizontalCenter,
    gdHorizontalBox,
    gdVerticalEnd,
    gdVerticalCenter,
    gdVerticalBox,
    gdSquareBox,
    gdBigSquareBox
};

// orHorizontal is value 0, and it is the default the track bar registers for Orientation.
enum TOrientation : uint8_t { orHorizontal, orVertical };
enum TBarStyle : uint8_t { bsTraditional, bsLED, bsGradient };
enum TAlignmentVertical : uint8_t { avTop, avCenter, avBottom };
enum TTextStyle : uint8_t { tsNormal, tsRaised, tsRecessed, tsShadow };
enum TFramingPreference : uint8_t { fpCustomFraming, fpXPThemes };
enum TTarqVisualStyle : uint8_t { vsClassic, vsWinXP, vsGradient };
enum TTarqGradientColorStyle : uint8_t { gcsSystem, gcsMSOffice, gcsCustom };
// htctActual is value 1; the track bar registers it as the default for HotTrackColorType.
enum TTarqHotTrackColorType : uint8_t { htctComplement, htctActual };
enum TTarqButtonHotTrackStyle : uint8_t { htsInterior, htsFrame };

// Defines `function`, returning the value names of the enumeration
// `typeName` for registering published properties.
#define TARQ_ENUM_INFO(function, typeName, ...)                                                                        \
    const TEnumInfo& function()                                                                                        \
    {                                                                                                                  \
        static const TEnumInfo info{typeName, {__VA_ARGS__}};                                                          \
        return info;                                                                                                   \
    }

// Value names for registering published properties.
const TEnumInfo& SideInfo();
const TEnumInfo& FrameStyleInfo(); // fsNone .. fsFlatBold
const TEnumInfo& FrameStyleExInfo(); // fsNone .. fsFlatRounded
const TEnumInfo& GradientDirectionInfo();
const TEnumInfo& OrientationInfo();
const TEnumInfo& BarStyleInfo();
const TEnumInfo& AlignmentVerticalInfo();
const TEnumInfo& TextStyleInfo();
const TEnumInfo& FramingPreferenceInfo();
const TEnumInfo& VisualStyleInfo();
const TEnumInfo& GradientColorStyleInfo();
const TEnumInfo& HotTrackColorTypeInfo();
const TEnumInfo& ButtonHotTrackStyleInfo();
const TEnumInfo& TextLayoutInfo();
