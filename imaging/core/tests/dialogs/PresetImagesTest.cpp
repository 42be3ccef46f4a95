/*
 * Checks that the preset image list exists only between LibraryStaticInit and LibraryStaticFinal
 * and that each entry is a PNG with the expected inner rectangle. Every image's bytes are written
 * to the test binary folder. ImageMagick's identify then reads all the files in one call, printing
 * one line per file in list order.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "imaging/core/QkSettings.h"
#include "imaging/core/QkStartup.h"
#include "imaging/core/dialogs/QkPresetImages.h"
#include "platform/core/Strings.h"
#include "testing/Commands.h"

namespace {

TEST(PresetImages, LiveFromStartUpToShutDown)
{
    // Left, top, right and bottom of each preset's inner rectangle, in list order.
    const std::array<int32_t, 4> innerRects[] = {{18, 29, 140, 119},
                                                 {13, 1, 95, 98},
                                                 {30, 14, 147, 92},
                                                 {17, 17, 131, 131}};
    LibraryStaticInit();
    const std::vector<TQkPresetImage>* list = PresetImageList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), std::size(innerRects));
    std::string files;
    for (size_t i = 0; i < list->size(); ++i) {
        const TQkPresetImage& image = (*list)[i];
        EXPECT_EQ(image.FileType, ioPNG);
        EXPECT_EQ((std::array{image.Left, image.Top, image.Right, image.Bottom}), innerRects[i]) << i;
        const std::string file = Format("%s/preset-%d.png", TEST_BINARY_DIR, static_cast<int>(i));
        // Writes the embedded bytes unchanged, so identify sees exactly what the library holds.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.Data), image.DataSize);
        files += " " + file;
    }
    // Width, height, PNG colour type, bit depth, alpha (tRNS for the palette).
    EXPECT_EQ(
        CommandOutput("identify -format '%w %h %[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig] %A\\n'" + files),
        "162 159 6 8 True\n"
        "112 100 2 8 False\n"
        "163 108 3 8 True\n"
        "150 150 3 8 False\n");
    LibraryStaticFinal();
    // After finalisation the list pointer must be null again.
    EXPECT_EQ(PresetImageList(), nullptr);
}

} // namespace
