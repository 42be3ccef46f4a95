/*
 * Starts and stops the library's units with a use count. The first LibraryStaticInit runs every
 * hook's init in table order. The matching last LibraryStaticFinal runs the finals in reverse
 * order, clears the sentinel and then drops the lock. A string sentinel records whether start-up
 * state exists, because the mutex itself is only created on the first start. The init hooks reset
 * the shared settings to their start values, so a restart after a full stop begins from the same
 * state.
 */
#include "imaging/core/QkStartup.h"

#include <memory>
#include <mutex>
#include <string>

#include "imaging/core/BrelvixProcHooks.h"
#include "imaging/core/QkSettings.h"
#include "imaging/core/dialogs/QkPresetImages.h"
#include "imaging/core/dialogs/QkWordTable.h"
#include "imaging/core/render/QkCanvas.h"
#include "platform/gfx/Font.h"

namespace {

// Units whose start-up work comes with their own code: their slots hold
// hooks that do nothing yet.
void NothingToDo() {}

} // namespace

// Runs on every first start, so LZW codecs that were plugged in before it are cleared and must be
// plugged in again afterwards.
void BrelvixIOSettingsInit()
{
    QuantizerMethod = -1;
    QuantizerQuality = -1;
    TemporaryDirectory.clear();
    FileExistsCompatibility = false;
    ColorManagementEnabled = false;
    GifLzwDecoderHook = nullptr;
    GifLzwEncoderHook = nullptr;
    TiffLzwDecoderHook = nullptr;
    TiffLzwEncoderHook = nullptr;
    DebugLogFileName.clear();
}

void BrelvixViewSettingsInit()
{
    ScreenDpiX = ScreenPixelsPerInch;
    ScreenDpiY = ScreenPixelsPerInch;
    DefaultDpiX = 300;
    DefaultDpiY = 300;
}

namespace {

TLibraryHookTable DefaultHooks()
{
    // Order matters: inits run from top to bottom and finals from bottom to top, so Canvas starts
    // first and stops last.
    return {{
        {"Canvas", CanvasStaticInit, CanvasStaticFinal},
        {"Definitions", DefinitionsStaticInit, DefinitionsStaticFinal},
        {"Hyqkutils", InitHyqkutils, FinalHyqkutils},
        {"Jpeg2000", NothingToDo, NothingToDo},
        {"BrelvixVect", NothingToDo, NothingToDo},
        {"BrelvixIO", BrelvixIOSettingsInit, NothingToDo},
        {"BrelvixProc", BrelvixProcStaticInit, BrelvixProcStaticFinal},
        {"BrelvixView", BrelvixViewSettingsInit, NothingToDo},
        {"Ccitt", NothingToDo, NothingToDo},
        {"TextControl", NothingToDo, NothingToDo},
        {"PresetImages", PresetImagesStaticInit, PresetImagesStaticFinal},
    }};
}

const char* const StartedSentinel = "STATICINIT";

// The sentinel is tested before the lock exists; the first start-up call
// comes from the main thread before any other thread runs.
std::string sentinel;
int32_t useCount = 0;
std::unique_ptr<std::mutex> startupLock;

} // namespace

TLibraryHookTable& LibraryHooks()
{
    // A function-local static: the table is built on first use, and callers can change it through
    // the returned reference before the first start.
    static TLibraryHookTable hooks = DefaultHooks();
    return hooks;
}

bool LibraryStarted() { return sentinel == StartedSentinel; }

void LibraryStaticInit()
{
    // The lock is created only when no start-up is live. This step runs before any lock exists,
    // which depends on the first call coming from the main thread alone.
    if (!LibraryStarted()) {
        sentinel = StartedSentinel;
        useCount = 0;
        startupLock = std::make_unique<std::mutex>();
    }
    std::lock_guard<std::mutex> lock(*startupLock);
    // Nested starts only raise the count; the hooks run for the first user alone.
    if (useCount == 0) {
        for (const TLibraryHook& hook : LibraryHooks())
            hook.StaticInit();
    }
    ++useCount;
}

void LibraryStaticFinal()
{
    // A final call with no live start returns at once.
    if (!LibraryStarted())
        return;
    bool lastUser = false;
    {
        std::lock_guard<std::mutex> lock(*startupLock);
        --useCount;
        if (useCount == 0) {
            lastUser = true;
            const TLibraryHookTable& hooks = LibraryHooks();
            // The reverse walk lets each unit finish before the units that started ahead of it.
            for (auto hook = hooks.rbegin(); hook != hooks.rend(); ++hook)
                hook->StaticFinal();
            sentinel.clear();
        }
    }
    // The mutex is destroyed only after its lock_guard has released it, outside the scope that
    // held it.
    if (lastUser)
        startupLock.reset();
}

void DefinitionsStaticInit()
{
    GrayWeightRed = 21;
    GrayWeightGreen = 71;
    GrayWeightBlue = 8;
    DialogsBackgroundStyle = 0;
}

void DefinitionsStaticFinal() {}

void InitHyqkutils()
{
    ProcessorCoreCountCache = -1;
    WindowsVersionCode = GetWindowsVersionCode();
    // With the version code fixed at 9, this is always true.
    UnicodeFileNames = WindowsVersionCode > 2;
    ReadSystemMsgLanguage();
    // The filler is called only when one has been set.
    if (LanguageWordTableFiller != nullptr)
        LanguageWordTableFiller();
    MemoryThresholdOverride = -1;
    FileFallbackOnMemoryFailure = true;
    RowBlocksAllowed = true;
    ColorManagementLibrary = nullptr;
    BuildCosineTable();
}

void FinalHyqkutils()
{
    // Frees the colour-management library only if the ICC code loaded it. The handle is set to
    // null so that a later start finds it unloaded.
    if (ColorManagementLibrary != nullptr) {
        FreeDynamicLibrary(ColorManagementLibrary);
        ColorManagementLibrary = nullptr;
    }
}
