#include "platform/ui/Clipboard.h"

#include "platform/ui/WindowSystem.h"

#include <map>
#include <mutex>

namespace {

// The first id of a named format, as the desktop clipboards number them.
constexpr TClipFormat FirstNamedFormat = 0xC000;

// Format names and data, shared by every thread of the process; never destroyed, as a thread may
// still reach them while the process ends.
struct TClipStore {
    std::mutex Lock;
    std::map<std::string, TClipFormat> Names;
    std::map<TClipFormat, std::vector<uint8_t>> Data;
};

TClipStore& Store()
{
    static auto& store = *new TClipStore;
    return store;
}

bool IsKnown(TClipStore& store, TClipFormat format)
{
    return format == CF_BITMAP || (format >= FirstNamedFormat && format < FirstNamedFormat + store.Names.size());
}

// The program's own formats belong to the copy that also put the desktop's clipboard in the
// program's hands; without a desktop (no window system) they stand alone.
bool DesktopHoldsOurCopy() { return !WindowSystemInstalled() || WindowSystem().Backend().ClipboardOwned(); }

// A copy made in another program since replaces the program's own formats, as it replaced its text.
void DropFormatsOfAnEarlierCopy()
{
    if (!DesktopHoldsOurCopy())
        Clipboard()->ClearFormats();
}

} // namespace

TClipFormat RegisterClipboardFormat(const std::string& name)
{
    if (name.empty())
        return 0;
    TClipStore& store = Store();
    const std::lock_guard<std::mutex> guard(store.Lock);
    const auto next = FirstNamedFormat + static_cast<TClipFormat>(store.Names.size());
    return store.Names.emplace(name, next).first->second;
}

TClipboard* Clipboard()
{
    static TClipboard clipboard;
    return &clipboard;
}

std::string TClipboard::AsText() const { return AsTextUpTo(SIZE_MAX).value_or(""); }

std::optional<std::string> TClipboard::AsTextUpTo(size_t maxBytes) const
{
    return WindowSystem().Backend().ClipboardText(maxBytes);
}

void TClipboard::SetAsText(const std::string& text)
{
    WindowSystem().Backend().SetClipboardText(text);
    // Each copy replaces the whole clipboard; a caller that copies more formats sets them after.
    ClearFormats();
}

bool TClipboard::HasFormat(TClipFormat format) const
{
    DropFormatsOfAnEarlierCopy();
    TClipStore& store = Store();
    const std::lock_guard<std::mutex> guard(store.Lock);
    return store.Data.count(format) != 0;
}

bool TClipboard::SetFormatData(TClipFormat format, std::vector<uint8_t> data)
{
    TClipStore& store = Store();
    {
        const std::lock_guard<std::mutex> guard(store.Lock);
        if (!IsKnown(store, format))
            return false;
    }
    // A copy of the program's own kind takes the desktop's clipboard from the program that copied
    // last, which then pastes no text of its own.
    if (!DesktopHoldsOurCopy())
        SetAsText("");
    const std::lock_guard<std::mutex> guard(store.Lock);
    store.Data[format] = std::move(data);
    return true;
}

std::vector<uint8_t> TClipboard::FormatData(TClipFormat format) const
{
    DropFormatsOfAnEarlierCopy();
    TClipStore& store = Store();
    const std::lock_guard<std::mutex> guard(store.Lock);
    const auto found = store.Data.find(format);
    return found == store.Data.end() ? std::vector<uint8_t>() : found->second;
}

void TClipboard::ClearFormats()
{
    TClipStore& store = Store();
    const std::lock_guard<std::mutex> guard(store.Lock);
    store.Data.clear();
}
