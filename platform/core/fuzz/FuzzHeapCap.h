#pragma once
// What one fuzz input may take of the heap: an input of N bytes may hold
// FuzzHeapAllowance + N x the target's share a byte of live bytes above
// those live when it started. The first allocation past that stops the
// process with a report and that allocation's stack, and libFuzzer keeps the
// input: a reader that takes memory its input has not shown it needs fails
// the fuzz run.
//
// The allowance covers what reads take whatever their size: tables, codec
// state, a row or a tile. The share a byte is the reader's own: the most
// heap its checks of size against data let one byte of input stand for
// (each target names its figure and how it follows from those checks).

#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/core/fuzz/HeapCount.h"
#include "platform/core/fuzz/SanitizerHeapHooks.h"

constexpr int64_t FuzzHeapAllowance = int64_t(64) << 20;
// The share of a reader whose input holds its data whole (structures, text,
// rows stored as they are, codes whose output the input bounds): a few
// copies of its bytes and what it builds from them.
constexpr int64_t WholeDataHeapShare = int64_t(1) << 10;

class TFuzzHeapCap {
public:
    TFuzzHeapCap(size_t inputSize, int64_t bytesPerInputByte)
    {
        CountHeapThroughSanitizerHooks();
        inputSize_ = inputSize;
        bytesPerInputByte_ = bytesPerInputByte;
        start_ = HeapCount.Live.load();
        HeapCount.OnCapPassed = Report;
        HeapCount.Cap = start_ + Cap();
    }
    ~TFuzzHeapCap() { HeapCount.Cap = std::numeric_limits<int64_t>::max(); }
    TFuzzHeapCap(const TFuzzHeapCap&) = delete;
    TFuzzHeapCap& operator=(const TFuzzHeapCap&) = delete;

private:
    static int64_t Cap() { return FuzzHeapAllowance + bytesPerInputByte_ * int64_t(inputSize_); }

    // Runs inside the allocation: no heap of its own, once.
    static void Report(int64_t live, size_t size)
    {
        HeapCount.Cap = std::numeric_limits<int64_t>::max();
        char text[320];
        const int length = std::snprintf(
            text, sizeof text,
            "==heap cap== an input of %zu bytes holds %lld heap bytes after an allocation of %zu, more than its cap "
            "of %lld (%lld + %lld a byte)\n",
            inputSize_, static_cast<long long>(live - start_), size, static_cast<long long>(Cap()),
            static_cast<long long>(FuzzHeapAllowance), static_cast<long long>(bytesPerInputByte_));
        if (length > 0) {
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, size_t(length));
        }
        __sanitizer_print_stack_trace();
        std::abort();
    }

    static inline size_t inputSize_ = 0;
    static inline int64_t bytesPerInputByte_ = 0;
    static inline int64_t start_ = 0;
};
