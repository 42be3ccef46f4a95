#pragma once
// Raises a progress event only when the percentage moved, so that loops can
// report after every row.

#include <cmath>

#include "imaging/core/QkSettings.h"

#include "platform/core/Types.h"

class TQkProgressReporter {
public:
    // Nothing is raised without an event or with an empty one.
    TQkProgressReporter(TObject* sender, const TQkProgressEvent* onProgress) : FSender(sender), FOnProgress(onProgress)
    {}
    // Reports Trunc(value). A value within 32 bits, as every percentage is,
    // is cut without Trunc's long double: callers report every row.
    void Report(double value)
    {
        if (!FOnProgress || !*FOnProgress)
            return;
        constexpr double within = 2147483647.0;
        const auto per = std::fabs(value) < within ? static_cast<int32_t>(value) : static_cast<int32_t>(Trunc(value));
        if (per == FLast)
            return;
        FLast = per;
        (*FOnProgress)(FSender, per);
    }

private:
    TObject* FSender;
    const TQkProgressEvent* FOnProgress;
    int32_t FLast = -1;
};
