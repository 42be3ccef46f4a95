/*
 * Keeps the process-wide CMYK profile pair and the list of plug-ins. LoadCmykProfile builds the
 * pair once under a lock: it loads the file named by CmykProfileFileName and pairs it with
 * standard sRGB. An atomic state records the outcome, so later calls return without locking until
 * FreeCmykProfiles resets it. ReleaseIOPlugins undoes each plug-in's registration.
 */
#include "imaging/formats/QkIOSupport.h"

#include <atomic>
#include <mutex>

#include "imaging/formats/QkFileFormats.h"
#include "platform/core/Files.h"
#include "platform/core/Streams.h"

bool CmykProfileConversion = true;
// Never destroyed: workers convert CMYK pictures and reach the plug-ins while the process ends.
std::string& CmykProfileFileName = *new std::string;
std::unique_ptr<TQkICC>& CmykProfile = *new std::unique_ptr<TQkICC>;
std::unique_ptr<TQkICC>& CmykRgbProfile = *new std::unique_ptr<TQkICC>;
std::vector<TQkIOPlugin>& IOPlugins = *new std::vector<TQkIOPlugin>;

namespace {

enum class TCmykProfileState { NotTried, Ready, Failed };

// The first CMYK conversions of several loads may come at once: the
// profiles are made under the lock, and the state published after them.
std::mutex cmykProfileLock;
std::atomic<TCmykProfileState> cmykProfileState{TCmykProfileState::NotTried};

// Any exception while opening or reading gives an empty buffer, which LoadFromBuffer receives like
// any other.
std::string ReadProfileBytes()
{
    try {
        TFileStream file(CmykProfileFileName, fmOpenRead);
        std::string bytes(static_cast<size_t>(file.Size()), '\0');
        file.ReadBuffer(bytes.data(), file.Size());
        return bytes;
    } catch (const std::exception&) {
        return {};
    }
}

// On failure the profiles may be left partly made; LoadCmykProfile resets both.
bool OpenCmykProfiles()
{
    const std::string bytes = ReadProfileBytes();
    CmykProfile = std::make_unique<TQkICC>();
    CmykProfile->LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (!CmykProfile->IsValid())
        return false;
    CmykRgbProfile = std::make_unique<TQkICC>();
    CmykRgbProfile->LoadStandardSRGB();
    // Each profile keeps the transform of its direction for the pixel calls.
    const TCMYKPixel cmyk{};
    TRGBPixel rgb{};
    TCMYKPixel back{};
    return CmykProfile->TransformPixels(*CmykRgbProfile, icCMYK, icBGR, 0, 0, &cmyk, &rgb, 1) &&
        CmykRgbProfile->TransformPixels(*CmykProfile, icBGR, icCMYK, 0, 0, &rgb, &back, 1);
}

} // namespace

bool LoadCmykProfile()
{
    // This acquire pairs with the release store below, so a thread that sees Ready also sees both
    // profiles fully made.
    const TCmykProfileState state = cmykProfileState.load(std::memory_order_acquire);
    if (state != TCmykProfileState::NotTried)
        return state == TCmykProfileState::Ready;
    const std::lock_guard<std::mutex> guard(cmykProfileLock);
    // Checks again under the lock, because another thread may have finished between the first load
    // and taking the lock.
    if (cmykProfileState.load(std::memory_order_relaxed) == TCmykProfileState::NotTried) {
        // An empty file name fails without touching the file system.
        const bool ready = !CmykProfileFileName.empty() && OpenCmykProfiles();
        if (!ready) {
            CmykProfile.reset();
            CmykRgbProfile.reset();
        }
        // Stored only after the profiles are set. A Failed state stops any further attempts.
        cmykProfileState.store(ready ? TCmykProfileState::Ready : TCmykProfileState::Failed, std::memory_order_release);
    }
    return cmykProfileState.load(std::memory_order_relaxed) == TCmykProfileState::Ready;
}

void FreeCmykProfiles()
{
    const std::lock_guard<std::mutex> guard(cmykProfileLock);
    // Back to NotTried, so the next LoadCmykProfile tries again, for example after
    // CmykProfileFileName changes.
    cmykProfileState.store(TCmykProfileState::NotTried, std::memory_order_relaxed);
    CmykProfile.reset();
    CmykRgbProfile.reset();
}

TQkCmykProfiles CurrentCmykProfiles()
{
    // With conversion off, the pair is empty and no load is attempted.
    if (!CmykProfileConversion || !LoadCmykProfile())
        return {};
    return {CmykProfile.get(), CmykRgbProfile.get()};
}

int32_t FileTypeOfExtension(const std::string& extension)
{
    const TQkFileFormatInfo* format = FindFileFormatByExtension(extension);
    return format != nullptr ? format->FileType : 0;
}

void ReleaseIOPlugins()
{
    // Each entry is unregistered before its library is freed. A plug-in without a module only
    // loses its entry.
    for (const TQkIOPlugin& plugin : IOPlugins) {
        UnregisterFileFormat(plugin.FileType);
        if (plugin.Module != nullptr)
            FreeDynamicLibrary(plugin.Module);
    }
    IOPlugins.clear();
}
