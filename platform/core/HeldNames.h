#pragma once
// Names this process holds on disk with an empty placeholder, so that no
// other writer takes them before the file meant for them is written. A
// placeholder goes with its holder, and those still held go when the process
// is asked to end by a signal or ends by exit(): none outlives the process
// that held it, short of a kill that cannot be caught.

#include <cstdint>
#include <string>

struct THeldNameSlot;

// One name held for as long as the object lives. It only records the name
// and its placeholder (the file's device and inode): the holder makes and
// removes the placeholder itself.
class THeldName {
public:
    THeldName() = default;
    // A name too long for any path holds nothing.
    THeldName(const std::string& path, uint64_t device, uint64_t inode);
    ~THeldName();
    THeldName(THeldName&& other) noexcept;
    THeldName& operator=(THeldName&& other) noexcept;
    THeldName(const THeldName&) = delete;
    THeldName& operator=(const THeldName&) = delete;

    bool Held() const { return slot_ != nullptr; }
    // Stops holding the name, leaving its file as it is.
    void Release() noexcept;

private:
    THeldNameSlot* slot_ = nullptr;
};

// Removes the placeholder of every name still held, where the name still
// leads to it and it is still empty, leaving the names held. Safe in a
// signal handler.
void RemoveHeldNames() noexcept;
