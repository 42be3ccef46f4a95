#pragma once
// The aborting flag and per-row progress of the filters, which may be
// called with a local progress record that has neither.

#include <atomic>
#include <cstdint>
#include <string>

#include "imaging/core/QkSettings.h"
#include "imaging/core/support/QkProgressReporter.h"
#include "platform/core/Strings.h"

inline bool IsAborting(const TQkFilterProgress& progress) { return progress.Aborting && progress.Aborting->load(); }

inline void SetAborting(TQkFilterProgress& progress)
{
    if (progress.Aborting)
        *progress.Aborting = true;
}

// Fails the filter, with `reason` for a caller that listens.
inline void Refuse(TQkFilterProgress& progress, const std::string& reason)
{
    SetAborting(progress);
    if (progress.FailureReason)
        *progress.FailureReason = reason;
}

// The reason a writer gives for an image of no pixels, which no file holds.
constexpr char EmptyImageReason[] = "The image is empty: it has no pixels to save";
// The reasons of a load and of a save that ran out of memory.
constexpr char NoMemoryToLoadReason[] = "There is not enough memory or temporary file space to read the image";
constexpr char NoMemoryToSaveReason[] = "There is not enough memory or temporary file space to write the image";
// A load that ran out of memory once it had written over the picture it was
// to replace.
constexpr char NoMemoryAfterOverwriteReason[] =
    "There is not enough memory or temporary file space to read the image, and the picture it was replacing is gone";

// Refuses an image wider than `maxWidth` or higher than `maxHeight`, the
// most that `holder` ("A GIF file") holds, naming both sizes; true when it
// did.
inline bool RefuseLargerThan(TQkFilterProgress& progress, const char* holder, int32_t width, int32_t height,
                             int32_t maxWidth, int32_t maxHeight)
{
    if (width <= maxWidth && height <= maxHeight)
        return false;
    Refuse(progress,
           Format("%s holds at most %d x %d pixels; the image is %d x %d", holder, maxWidth, maxHeight, width, height));
    return true;
}

// The record's aborting flag, or `local` for a record without one, so that
// writers can always hand a flag to SafeStreamWrite.
inline std::atomic<bool>& AbortingFlag(TQkFilterProgress& progress, std::atomic<bool>& local)
{
    return progress.Aborting ? *progress.Aborting : local;
}

// Reports rows-done x (100 / height), truncated, once per change.
class TQkRowProgress {
public:
    TQkRowProgress(TQkFilterProgress& progress, int32_t height)
        : FReporter(progress.Sender, &progress.OnProgress), FStep(height > 0 ? 100.0 / height : 0)
    {
        progress.Step = FStep;
    }
    void Report(int32_t rowsDone) { FReporter.Report(rowsDone * FStep); }

private:
    TQkProgressReporter FReporter;
    double FStep;
};
