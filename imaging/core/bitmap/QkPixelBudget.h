#pragma once
// The pixel memory the process holds, counted together against one budget:
// the memory the process may hold (the machine's, or its cgroup's limit)
// divided by 1.3, the share a single bitmap was always held to. Every pixel
// block counts; a bitmap's block that would take the count past the budget
// is not allocated, and the bitmap goes to a temporary file instead, so
// that two or three large bitmaps alive together stay within the limit as
// one does.

#include <cstdint>

// The memory the process may hold divided by 1.3 (32 MB when the machine's
// memory cannot be read): the budget, and the largest bitmap kept in memory.
int64_t PixelMemoryShare();

// Counts `bytes` as held; with `withinBudget` only when the count stays
// within the budget, else nothing is counted and the answer is false.
bool ReservePixelMemory(int64_t bytes, bool withinBudget);
void ReleasePixelMemory(int64_t bytes);
int64_t PixelMemoryHeld();
int64_t PixelMemoryBudget();
// Replaces the budget (tests); -1 gives back PixelMemoryShare.
void SetPixelMemoryBudget(int64_t bytes);
