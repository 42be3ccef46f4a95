/*
 * Shared by the metafile tests. LoadBytes feeds a byte vector to a metafile. Played stretches the
 * loaded metafile over a fresh 40 by 30 bitmap. ExpectSamePixels counts the pixels where two such
 * bitmaps differ.
 */
#pragma once
// Plays metafile bytes onto a white bitmap of one size, and compares what
// played with the same drawing made on a canvas directly.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GfxTestSupport.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Metafile.h"

constexpr int32_t targetWidth = 40, targetHeight = 30;

inline void LoadBytes(TMetafile& metafile, const std::vector<uint8_t>& bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    // Rewound after writing, so loading reads from the first byte.
    stream.SetPosition(0);
    metafile.LoadFromStream(stream);
}

inline std::unique_ptr<TBitmap> Played(const std::vector<uint8_t>& bytes)
{
    TMetafile metafile;
    LoadBytes(metafile, bytes);
    auto bitmap = MakeBitmap(targetWidth, targetHeight);
    // The file is stretched over the whole target, so its records land on the same pixels as
    // direct calls only when the file declares the target's size.
    bitmap->Canvas()->StretchDraw(Rect(0, 0, targetWidth, targetHeight), &metafile);
    return bitmap;
}

inline void ExpectSamePixels(TBitmap& played, TBitmap& direct, const std::string& name)
{
    int differences = 0;
    for (int32_t y = 0; y < targetHeight; ++y)
        for (int32_t x = 0; x < targetWidth; ++x)
            differences += played.Canvas()->Pixels(x, y) != direct.Canvas()->Pixels(x, y);
    // The name is streamed so a failing case inside a loop can be told apart.
    EXPECT_EQ(differences, 0) << name;
    EXPECT_GT(CountInk(direct, clWhite), 0) << name;
}
