#pragma once
// System queries of the imaging library.

#include <cstdint>

#include "platform/ui/Clipboard.h"

// The logical processors this process may run on (its affinity mask),
// capped by its cgroup's CPU quota, at least 1. Counted once and kept in
// ProcessorCoreCountCache; setting the cache to a positive count makes
// that the answer.
int32_t GetProcessorCoreCount();

// False: the desktop session is local.
bool IsRemoteSession();
// The primary mouse button is down, as the window system last saw it.
bool IsLeftButtonDown();
// The clipboard, which the process always reaches at once.
TClipboard* OpenClipboardRetry();
bool IsMMXAvailable();
// Whether the processor runs AVX2: the imaging kernels build their rows for
// it and for the x86-64 baseline, with the same bytes, and take one on their
// first call (not through an ifunc, whose resolver would run before a
// sanitizer's runtime is ready).
bool HasAvx2();
