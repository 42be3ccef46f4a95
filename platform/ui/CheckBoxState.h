#pragma once
// The three states of a check box, shared by every control that shows one.

struct TEnumInfo;

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
// TCheckBoxState's value names, for registering properties of that type.
const TEnumInfo& CheckBoxStateInfo();
