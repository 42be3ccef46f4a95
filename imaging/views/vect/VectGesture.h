#pragma once
// What the vector view remembers while the user works with the mouse: what
// is being created, which grip is dragged, where the press and the pointer
// are (screen), and the object being edited in place.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/views/vect/QkVObject.h"

// What an in-place edit may change in its object: the text with its runs,
// and the box that an auto-sized text or memo fits to it.
struct TEditedContent {
    std::optional<std::string> Text;
    std::vector<TQkFormatRunRecord> FontRuns;
    std::optional<std::vector<int32_t>> CharRuns;
    TRect Box;

    static TEditedContent Of(const TQkVObject& record)
    {
        return {record.Text, record.FontRuns, record.CharRuns, {record.X1, record.Y1, record.X2, record.Y2}};
    }
    friend bool operator==(const TEditedContent&, const TEditedContent&) = default;
};

struct TVectGesture {
    // The kind being created, 0 none.
    int32_t CreationKind = 0;
    // A click-built polyline or angle gauge under way.
    int32_t Creating = qkvNoObject;
    // The line being created only measures.
    bool Measuring = false;
    int32_t Grip = 0;
    TPoint Press{};
    TPoint Current{};
    // Bitmap pixels moved since the press.
    TPoint MovedSoFar{};
    // The polyline's last point, screen.
    TPoint LastPoint{};
    int32_t PickedPoint = -1;
    int32_t PickedSegment = -1;
    int32_t Edited = -1;
    // The text as it was when in-place editing started.
    std::string TextBeforeEdit;
    // The edit started by F2 or a double click is a gesture of its own, with
    // an undo snapshot that it takes back when it changes nothing.
    bool EditHasSnapshot = false;
    TEditedContent BeforeEdit;
    int32_t HoveredUser = -1;
    TPoint LastMouse{-1, -1};
    bool DoubleClick = false;
    // The move a double click brings along is not a drag.
    bool SkipMove = false;
    bool LeftDown = false;
    bool PressOnSelected = false;
    bool Moved = false;
    bool BandVisible = false;
    bool HintVisible = false;
    // Where the hint was drawn (view) and what it said.
    TPoint HintAt{};
    std::string HintText;
    double LastMeasured = 0;
};
