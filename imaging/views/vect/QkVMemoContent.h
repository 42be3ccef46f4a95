#pragma once
// A memo's text with its format runs, handed to a text control (which lays
// it out, paints or edits it) and taken back from it.

#include "imaging/views/textedit/QkTextControl.h"
#include "imaging/views/vect/QkVObject.h"

TQkTextContent MemoContentOf(const TQkVObject& record);
// The runs come back; the text stays the record's.
void GiveMemoContentBack(TQkVObject& record, TQkTextContent content);
// The memo's margins, font, colours, alignment, frame and spacing at a zoom
// (1.0 = 100 %); the alpha pass paints in one colour.
void StyleMemoControl(TQkTextControl& control, const TQkVObject& record, double zoom, bool alphaPass);
