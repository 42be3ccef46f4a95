/*
 * Releases the TWAIN source manager library that contexts share. A forced unload frees the library
 * and clears it in both the shared record and the context. An unforced one only detaches a loaded
 * context and leaves the library in the shared record for later use.
 */
#include "imaging/formats/media/QkTwainShared.h"

#include "imaging/core/support/QkDebugLog.h"

bool UnloadSourceManager(TQkTwainContext& context, bool force)
{
    AppendDebugLog("QKTW_UnloadSourceManager");
    TQkTwainShared* shared = context.Shared;
    if (force && shared != nullptr && shared->SourceManager != nullptr) {
        FreeDynamicLibrary(shared->SourceManager);
        context.SourceManager = shared->SourceManager = nullptr;
        context.SourceManagerEntry = shared->SourceManagerEntry = nullptr;
        context.State = tsManagerUnloaded;
        AppendDebugLog("  QKTW_UnloadSourceManager : Unload OK");
    } else if (!force && context.State == tsManagerLoaded) {
        context.SourceManager = nullptr;
        context.SourceManagerEntry = nullptr;
        context.State = tsManagerUnloaded;
        AppendDebugLog("  QKTW_UnloadSourceManager not Unloaded, for future uses");
    }
    return context.State == tsManagerUnloaded;
}

void ReleaseTwainShared(TQkTwainShared& shared)
{
    // A throwaway context gives the forced path access to the shared record alone.
    TQkTwainContext context;
    context.Shared = &shared;
    if (shared.SourceManager != nullptr)
        UnloadSourceManager(context, true);
}
