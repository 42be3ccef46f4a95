#include "platform/core/HeldNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

// A slot is never freed once made, since a signal handler may read it at any
// moment; a slot let go is taken again by the next name held. Its name
// changes only while no name is held in it, between two steps of `Sequence`,
// so that a reader that finds the count moved or odd leaves it alone.
struct THeldNameSlot {
    std::atomic<bool> Taken{false};
    std::atomic<bool> Held{false};
    std::atomic<uint32_t> Sequence{0};
    uint64_t Device = 0;
    uint64_t Inode = 0;
    char Path[PATH_MAX] = {};
    THeldNameSlot* Next = nullptr;
};

namespace {

std::atomic<THeldNameSlot*> firstSlot{nullptr};

THeldNameSlot* TakeSlot()
{
    for (THeldNameSlot* slot = firstSlot.load(); slot; slot = slot->Next) {
        bool taken = false;
        if (slot->Taken.compare_exchange_strong(taken, true))
            return slot;
    }
    auto* slot = new THeldNameSlot;
    slot->Taken = true;
    slot->Next = firstSlot.load();
    while (!firstSlot.compare_exchange_weak(slot->Next, slot)) {}
    return slot;
}

// A placeholder goes as the process ends by exit() too, with whatever still
// holds it never destroyed.
void RemoveHeldNamesAtExit() { RemoveHeldNames(); }

void RemoveAtExitOnce()
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(RemoveHeldNamesAtExit); });
}

bool IsPlaceholder(const char* path, uint64_t device, uint64_t inode)
{
    struct stat info {};
    return ::lstat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0 &&
        static_cast<uint64_t>(info.st_dev) == device && static_cast<uint64_t>(info.st_ino) == inode;
}

void RemovePlaceholderOf(const THeldNameSlot& slot)
{
    const uint32_t before = slot.Sequence.load();
    if (before % 2 != 0 || !slot.Held.load())
        return;
    char path[PATH_MAX];
    std::memcpy(path, slot.Path, sizeof path);
    const uint64_t device = slot.Device;
    const uint64_t inode = slot.Inode;
    if (slot.Sequence.load() != before)
        return;
    if (IsPlaceholder(path, device, inode))
        ::unlink(path);
}

} // namespace

THeldName::THeldName(const std::string& path, uint64_t device, uint64_t inode)
{
    if (path.size() >= PATH_MAX)
        return;
    RemoveAtExitOnce();
    slot_ = TakeSlot();
    slot_->Sequence.fetch_add(1);
    std::memcpy(slot_->Path, path.c_str(), path.size() + 1);
    slot_->Device = device;
    slot_->Inode = inode;
    slot_->Sequence.fetch_add(1);
    slot_->Held = true;
}

THeldName::~THeldName() { Release(); }

THeldName::THeldName(THeldName&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}

THeldName& THeldName::operator=(THeldName&& other) noexcept
{
    if (this != &other) {
        Release();
        slot_ = std::exchange(other.slot_, nullptr);
    }
    return *this;
}

void THeldName::Release() noexcept
{
    if (!slot_)
        return;
    slot_->Held = false;
    slot_->Taken = false;
    slot_ = nullptr;
}

void RemoveHeldNames() noexcept
{
    for (const THeldNameSlot* slot = firstSlot.load(); slot; slot = slot->Next)
        RemovePlaceholderOf(*slot);
}
