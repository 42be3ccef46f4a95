#pragma once
// Horizontal text alignment, shared by the controls that place text, and
// where a control sits in its parent.

struct TEnumInfo;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// TAlignment's value names, for registering properties of that type.
const TEnumInfo& AlignmentInfo();
// The names of taLeftJustify and taRightJustify alone, for properties that
// take only those two.
const TEnumInfo& LeftRightInfo();

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
