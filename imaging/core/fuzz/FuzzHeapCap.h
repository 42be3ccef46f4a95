#pragma once
// What one fuzz input may take of the heap: an input of N bytes may hold
// FuzzHeapAllowance + FuzzHeapBytesPerInputByte x N live bytes above those
// live when it started. The first allocation past that stops the process
// with a report and that allocation's stack, and libFuzzer keeps the input:
// a reader that takes the memory of the image a file announces before the
// file's data has shown it can fill that image fails the fuzz run.
//
// The readers let a byte of data stand for up to 16 times the greatest
// expansion of its coding (DataCanFill in imaging/formats/QkFormatRows.h),
// 1,032 for deflate, and the image they decode may take a few bytes a pixel
// more than the coded samples; 64 KiB a byte covers that, while an image
// near the pixel limit (2^28 pixels, 256 MiB a byte of pixel) from a small
// file does not fit. The allowance covers what reads take whatever their
// size: tables, codec state, a row or a tile.

#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "imaging/core/fuzz/HeapCount.h"
#include "imaging/core/fuzz/SanitizerHeapHooks.h"

constexpr int64_t FuzzHeapAllowance = int64_t(64) << 20;
constexpr int64_t FuzzHeapBytesPerInputByte = int64_t(64) << 10;

class TFuzzHeapCap {
public:
    explicit TFuzzHeapCap(size_t inputSize)
    {
        CountHeapThroughSanitizerHooks();
        inputSize_ = inputSize;
        start_ = HeapCount.Live.load();
        HeapCount.OnCapPassed = Report;
        HeapCount.Cap = start_ + Cap(inputSize);
    }
    ~TFuzzHeapCap() { HeapCount.Cap = std::numeric_limits<int64_t>::max(); }
    TFuzzHeapCap(const TFuzzHeapCap&) = delete;
    TFuzzHeapCap& operator=(const TFuzzHeapCap&) = delete;

    static int64_t Cap(size_t inputSize) { return FuzzHeapAllowance + FuzzHeapBytesPerInputByte * int64_t(inputSize); }

private:
    // Runs inside the allocation: no heap of its own, once.
    static void Report(int64_t live, size_t size)
    {
        HeapCount.Cap = std::numeric_limits<int64_t>::max();
        char text[320];
        const int length = std::snprintf(
            text, sizeof text,
            "==heap cap== an input of %zu bytes holds %lld heap bytes after an allocation of %zu, more than its cap "
            "of %lld (%lld + %lld a byte)\n",
            inputSize_, static_cast<long long>(live - start_), size, static_cast<long long>(Cap(inputSize_)),
            static_cast<long long>(FuzzHeapAllowance), static_cast<long long>(FuzzHeapBytesPerInputByte));
        if (length > 0) {
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, size_t(length));
        }
        __sanitizer_print_stack_trace();
        std::abort();
    }

    static inline size_t inputSize_ = 0;
    static inline int64_t start_ = 0;
};
