// One frame of each transition family at 1920 × 1080: the frame at progress
// 50 after frames 0 to 49, against pixman doing the least work such a frame
// needs, both timed in this run on this thread's processor time. Reveal
// families are compared with a SRC composite of the new image clipped to the
// same pixel set; move and stretch families with bilinear composites of the
// same blocks. Each side's time is its fastest of five rounds. Prints
// milliseconds and our time over pixman's. Effect numbers as arguments time
// only those families.

#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "imaging/core/QkStartup.h"
#include "imaging/core/effects/QkEffects.h"
#include "imaging/views/BrelvixViewStartup.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Canvas.h"

namespace {

constexpr int32_t W = 1920, H = 1080;

// A photo-like test card: smooth gradients under a grid of coloured tiles.
std::unique_ptr<TBitmap> TestCard(int seed)
{
    auto card = std::make_unique<TBitmap>(W, H, pf24bit);
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* row = card->ScanLine(y);
        for (int32_t x = 0; x < W; ++x) {
            // Tiles are 120 pixels square and their index cycles through 7 values. The seed shifts
            // that cycle, and channel values wrap modulo 256 through the uint8_t casts.
            const int tile = ((x / 120) + (y / 120) * 3 + seed) % 7;
            row[3 * x] = uint8_t(x * 255 / W / (tile + 1) + seed * 40);
            row[3 * x + 1] = uint8_t(y * 255 / H - tile * 20);
            row[3 * x + 2] = uint8_t((x + y) / 12 + tile * 30);
        }
    }
    return card;
}

std::unique_ptr<TBitmap> Solid(TColor colour)
{
    auto bitmap = std::make_unique<TBitmap>(W, H, pf24bit);
    bitmap->Canvas()->FillSolidRect(TRect{0, 0, W, H}, colour);
    return bitmap;
}

// Effect numbers count from 1, so effect 1 paints with the first entry of Effects(). The frame is
// painted in place, and callers paint the earlier progress steps into it first.
void Paint(int32_t effect, TBitmap& frame, TBitmap& prev, TBitmap& next, int32_t progress)
{
    frame.Canvas()->SetStretchMode(HALFTONE);
    Effects()[size_t(effect - 1)].Painter(*frame.Canvas(), prev, next, progress, 1, TRect{0, 0, W, H});
}

struct TPixmanImage {
    // Every pixel starts as opaque mid-grey. Bits is declared before Image, so its buffer exists
    // when pixman_image_create_bits takes its pointer, with a stride of W * 4 bytes.
    std::vector<uint32_t> Bits = std::vector<uint32_t>(size_t(W) * H, 0xFF808080u);
    pixman_image_t* Image = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, Bits.data(), W * 4);
    TPixmanImage() = default;
    // Copying is deleted because Image points into Bits and the destructor drops the pixman
    // reference, which two copies would both do.
    TPixmanImage(const TPixmanImage&) = delete;
    TPixmanImage& operator=(const TPixmanImage&) = delete;
    ~TPixmanImage() { pixman_image_unref(Image); }
};

// The pixels a red-to-blue frame at 50 shows blue, as pixman boxes.
std::vector<pixman_box32_t> RevealedBoxes(int32_t effect)
{
    // The frame starts red like prev and is given progress steps 0 to 50, the same steps a played
    // transition reaches 50 by.
    const auto prev = Solid(clRed), next = Solid(clBlue), frame = Solid(clRed);
    for (int32_t p = 0; p <= 50; ++p)
        Paint(effect, *frame, *prev, *next, p);
    std::vector<pixman_box32_t> boxes;
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* row = frame->ScanLine(y);
        for (int32_t x = 0; x < W;) {
            // Only pixels whose first byte is exactly 255 count. A run of them, say x 100 to 199
            // on row y, becomes the one-row box {100, y, 200, y + 1}, whose right and bottom edges
            // are exclusive.
            if (row[3 * x] != 255) {
                ++x;
                continue;
            }
            const int32_t start = x;
            while (x < W && row[3 * x] == 255)
                ++x;
            boxes.push_back({start, y, x, y + 1});
        }
    }
    return boxes;
}

// X, Y, Width and Height place the block in the frame. The Source fields give the rectangle of the
// source it is scaled from.
struct TBlock {
    int32_t X, Y, Width, Height, SourceX, SourceY, SourceWidth, SourceHeight;
};

void CompositeBlocks(const std::vector<TBlock>& blocks, TPixmanImage& source, TPixmanImage& dest)
{
    for (const TBlock& b : blocks) {
        pixman_transform_t transform;
        // The transform maps frame pixels back to source pixels, so its scale is source size over
        // block size. For example, 192 source columns drawn into a 960-wide block scale by 0.2.
        pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(b.SourceWidth) / b.Width),
                                    pixman_double_to_fixed(double(b.SourceHeight) / b.Height));
        pixman_image_set_transform(source.Image, &transform);
        pixman_image_set_filter(source.Image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // The source origin is given before the transform, as the source offset times block size
        // over source size, so that the transform lands on SourceX. Traced: 768 * 960 / 192 =
        // 3840, and 3840 * 0.2 = 768. Integer division truncates when the sizes do not divide
        // evenly.
        pixman_image_composite32(PIXMAN_OP_SRC, source.Image, nullptr, dest.Image, b.SourceX * b.Width / b.SourceWidth,
                                 b.SourceY * b.Height / b.SourceHeight, 0, 0, b.X, b.Y, b.Width, b.Height);
    }
}

// Flags and Goal are only printed. An empty Blocks vector chooses a clipped SRC composite as
// pixman's side in place of bilinear blocks.
struct TFamily {
    uint32_t Flags;
    int32_t Effect;
    std::vector<TBlock> Blocks; // empty: a reveal family
    double Goal;
};

} // namespace

int main(int argc, char** argv)
{
    InstallBrelvixViewStartup();
    LibraryStaticInit();
    const auto prev = TestCard(0), next = TestCard(3);
    const int32_t pw = W / 2, ph = H / 2;
    const std::vector<TFamily> families = {
        {0x000, 186, {{pw, 0, pw, H, pw, 0, pw, H}}, 1.5},
        {0x009, 65, {{0, 0, pw, H, pw, 0, pw, H}}, 1.5},
        {0x00A, 151, {{0, 0, pw, H, pw, 0, pw, H}, {pw, 0, pw, H, 0, 0, pw, H}}, 1.5},
        {0x00B, 69, {{0, 0, W, H, 0, 0, 640, 360}}, 1.5},
        {0x00C, 31, {{0, 0, pw, H, 0, 0, W, H}}, 1.5},
        {0x010, 57, {{pw, 0, pw, H, pw, 0, pw, H}, {0, 0, pw, H, 768, 0, 192, H}}, 1.5},
        {0x101, 49, {{0, 0, pw, ph, 0, 0, pw, ph}}, 1.5},
        {0x102, 61, {{pw, 0, 194, H, pw + 192, 0, 192, H}, {0, 0, pw, H, 0, 0, pw, H}}, 1.5},
        {0x103, 77, {}, 2},
        {0x104, 133, {}, 2},
        {0x105, 117, {}, 2},
        {0x106, 183, {}, 2},
        {0x107, 95, {}, 3},
        {0x108, 85, {}, 2},
        {0x10D, 115, {}, 2},
        {0x10E, 185, {}, 2},
        {0x10F, 139, {}, 2},
        {0x110, 159, {}, 2},
        {0x111, 165, {}, 2},
        {0x102, 147, {}, 2},
        {0x104, 179, {}, 2},
    };
    // Every family shares both peer images, so a block family leaves its scale transform and
    // bilinear filter on peerSource.
    TPixmanImage peerSource, peerFrame;
    std::printf("%-6s %-7s %-38s %9s %9s %7s %5s %s\n", "flags", "effect", "name", "ours_ms", "pixman_ms", "ratio",
                "goal", "rects");
    std::vector<int32_t> chosen;
    // Each argument is read as an effect number with atoi. With no arguments, every family runs.
    for (int i = 1; i < argc; ++i)
        chosen.push_back(std::atoi(argv[i]));
    for (const TFamily& family : families) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), family.Effect) == chosen.end())
            continue;
        auto frame = std::make_unique<TBitmap>();
        frame->Assign(prev.get());
        // Frames 0 to 49 are painted untimed, so the timed frame 50 starts from what a running
        // transition would hold.
        for (int32_t p = 0; p < 50; ++p)
            Paint(family.Effect, *frame, *prev, *next, p);
        // Each timed call repaints progress 50 onto the same frame, which already holds the
        // previous call's result.
        const std::function<void()> paint = [&] { Paint(family.Effect, *frame, *prev, *next, 50); };
        std::function<void()> composite = [&] { CompositeBlocks(family.Blocks, peerSource, peerFrame); };
        // rects stays 0 for block families, so their rects column prints empty. A reveal family
        // with no revealed pixels also prints empty.
        size_t rects = 0;
        pixman_region32_t region;
        // The region is initialised for every family so that the single fini after timing is valid
        // in both branches.
        pixman_region32_init(&region);
        if (family.Blocks.empty()) {
            const std::vector<pixman_box32_t> boxes = RevealedBoxes(family.Effect);
            pixman_region32_fini(&region);
            pixman_region32_init_rects(&region, boxes.data(), int(boxes.size()));
            // The count is of the region pixman builds from the boxes, which can join rows of
            // equal runs into one rectangle, so it can be below boxes.size().
            rects = size_t(pixman_region32_n_rects(&region));
            // A block family timed earlier leaves its scale transform here; clearing it makes the
            // reveal composite one to one.
            pixman_image_set_transform(peerSource.Image, nullptr);
            composite = [&] {
                pixman_image_set_clip_region32(peerFrame.Image, &region);
                pixman_image_composite32(PIXMAN_OP_SRC, peerSource.Image, nullptr, peerFrame.Image, 0, 0, 0, 0, 0, 0, W,
                                         H);
                // The clip is removed after each call so that later block families composite
                // unclipped.
                pixman_image_set_clip_region32(peerFrame.Image, nullptr);
            };
        }
        // The fastest of alternating rounds: other programs on a shared
        // machine only ever add time, to either side.
        double ours = 1e9, peer = 1e9;
        // Rounds alternate between the two sides, so a slow spell on the machine falls on both.
        for (int round = 0; round < 5; ++round) {
            ours = std::min(ours, SecondsPerCall(paint));
            peer = std::min(peer, SecondsPerCall(composite));
        }
        pixman_region32_fini(&region);
        const double ratio = ours / peer;
        // The name comes from the same 1-based Effects() table that Paint uses.
        std::printf("0x%03X  %-7d %-38s %9.3f %9.3f %7.2f %5.1f %s\n", family.Flags, family.Effect,
                    Effects()[size_t(family.Effect - 1)].Name.c_str(), ours * 1e3, peer * 1e3, ratio, family.Goal,
                    rects ? std::to_string(rects).c_str() : "");
    }
    LibraryStaticFinal();
    return 0;
}
