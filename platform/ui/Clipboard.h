#pragma once
// The clipboard: text goes to the desktop's clipboard through the backend;
// other formats (bitmaps, CF_BITMAP, and the names registered in the process)
// keep their data in the process, a block of bytes per format. They belong to
// the program's last copy: once another program copies, they are gone and the
// clipboard holds that program's text alone.

#include "platform/gfx/Graphic.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The id of a named format; the same name always gives the same id. Ids
// start above the range of predefined formats; an empty name gives 0.
TClipFormat RegisterClipboardFormat(const std::string& name);

class TClipboard {
public:
    std::string AsText() const;
    // The text when it holds no more than `maxBytes` bytes; nothing when it holds more, which is
    // then not read whole.
    std::optional<std::string> AsTextUpTo(size_t maxBytes) const;
    // Replaces the whole clipboard: the in-process formats are emptied too.
    void SetAsText(const std::string& text);
    bool HasText() const { return !AsText().empty(); }

    // In-process formats; an id that is neither CF_BITMAP nor registered is refused.
    // Setting one while another program's copy is on the desktop's clipboard
    // replaces that copy, its text included.
    bool HasFormat(TClipFormat format) const;
    bool SetFormatData(TClipFormat format, std::vector<uint8_t> data);
    // Empty when the format holds nothing.
    std::vector<uint8_t> FormatData(TClipFormat format) const;
    // Empties every in-process format.
    void ClearFormats();
};

TClipboard* Clipboard();
