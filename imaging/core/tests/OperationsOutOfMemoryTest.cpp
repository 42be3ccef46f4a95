// Operations, undo and redo, and the routines behind them, when memory runs
// out: a failed allocation, in the component or in one of the workers, ends
// the call as the component's other failures end, with false and the reason
// in LastError and the image and the undo list as they were; what does
// finish is what it is with memory to spare.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "QkBitmapTestSupport.h"
#include "imaging/core/BrelvixProc.h"
#include "imaging/core/QkSettings.h"
#include "imaging/core/bitmap/QkBilevel.h"
#include "imaging/core/colour/QkColorReduction.h"
#include "imaging/core/metadata/QkICC.h"
#include "imaging/core/support/QkMemoryFailure.h"
#include "imaging/core/tests/FailingMemory.h"
#include "imaging/core/transform/QkResample.h"
#include "imaging/core/transform/QkRotate.h"

namespace operations_out_of_memory {

struct TOperation {
    const char* Name;
    std::function<bool(TBrelvixProc&)> Run;
};

const std::vector<TOperation>& Operations()
{
    static const std::vector<TOperation> operations{
        {"enlarge, triangle", [](TBrelvixProc& p) { return p.Resample(1800, 1350, rfTriangle); }},
        {"reduce, Lanczos", [](TBrelvixProc& p) { return p.Resample(600, 450, rfLanczos3); }},
        {"enlarge, fast linear", [](TBrelvixProc& p) { return p.Resample(1800, 1350, rfFastLinear); }},
        {"turn 30, bilinear", [](TBrelvixProc& p) { return p.Rotate(30, true, 1, clWhite); }},
        {"turn 90", [](TBrelvixProc& p) { return p.Rotate(90, false, 0, clWhite); }},
        {"crop", [](TBrelvixProc& p) { return p.Crop(100, 100, 899, 699); }},
        {"canvas", [](TBrelvixProc& p) { return p.ImageResize(1400, 1000, 1, 1, 255); }},
        {"256 colours", [](TBrelvixProc& p) { return p.ConvertTo(256, false); }},
        {"two colours", [](TBrelvixProc& p) { return p.ConvertTo(2, false); }},
        {"gray", [](TBrelvixProc& p) { return p.ConvertToGray(); }},
    };
    return operations;
}

// Memory refused to a pixel block is refused: no row blocks, no temporary
// file take its place.
class TNoFallback {
public:
    TNoFallback()
    {
        FileFallbackOnMemoryFailure = false;
        RowBlocksAllowed = false;
    }
    ~TNoFallback()
    {
        FileFallbackOnMemoryFailure = true;
        RowBlocksAllowed = true;
    }
    TNoFallback(const TNoFallback&) = delete;
    TNoFallback& operator=(const TNoFallback&) = delete;
};

// Where a picture keeps its pixels: in memory, as a bitmap does at its
// defaults; in a TBitmap store, as a view at its defaults keeps them; or in
// memory in rows packed to whole bytes, as a raw bitmap record may hold
// them, into which a result made in the library's own rows is copied.
struct TStore {
    const char* Name;
    TQkLocation Location;
    int32_t RowAlign;
};

constexpr TStore InMemory{"in memory", qkMemory, 32};
constexpr TStore InATBitmapStore{"in a TBitmap store", qkTBitmap, 32};
constexpr TStore InPackedRows{"in packed rows", qkMemory, 8};

// `picture` becomes a copy of `source`, kept as `store` says.
void PlaceCopy(TQkBitmap& picture, TQkBitmap& source, const TStore& store)
{
    picture.SetLocation(store.Location);
    picture.Assign(&source);
    picture.SetRowAlign(store.RowAlign);
}

// From requests of 1 MB up to ones of 2 KB, which rows of the image still
// fit under: every buffer of an operation fails at one of them.
constexpr size_t SmallestFailing[] = {size_t(1) << 20, size_t(1) << 17, size_t(1) << 15, size_t(1) << 13,
                                      size_t(1) << 11};

// A photo-sized picture with a soft alpha channel, large enough for the
// workers to share its rows.
void FillPicture(TQkBitmap& picture)
{
    picture.Allocate(1200, 900, qk24RGB);
    FillPattern(picture);
    TQkBitmap& alpha = *picture.GetAlphaChannel();
    for (int32_t y = 0; y < alpha.GetHeight(); ++y)
        for (int32_t x = 0; x < alpha.GetWidth(); ++x)
            alpha.GetScanline(y)[x] = static_cast<uint8_t>(x + y);
}

// The image's size, format, palette, pixels and alpha as bytes.
std::vector<uint8_t> Content(TQkBitmap& bitmap)
{
    std::vector<uint8_t> content{uint8_t(bitmap.GetPixelFormat())};
    for (const int32_t side : {bitmap.GetWidth(), bitmap.GetHeight()})
        for (int shift = 0; shift < 32; shift += 8)
            content.push_back(uint8_t(side >> shift));
    for (int32_t i = 0; i < bitmap.GetPaletteLength(); ++i) {
        TRGBPixel colour;
        bitmap.GetPaletteColor(i, colour);
        content.insert(content.end(), {colour.r, colour.g, colour.b});
    }
    const std::vector<uint8_t> pixels = RowBytes(bitmap);
    content.insert(content.end(), pixels.begin(), pixels.end());
    if (bitmap.HasAlphaChannel()) {
        const std::vector<uint8_t> alpha = RowBytes(*bitmap.GetAlphaChannel());
        content.insert(content.end(), alpha.begin(), alpha.end());
    }
    return content;
}

// FNV-1a of the rows, a row at a time: nothing is allocated, as nothing can
// be under a tight address space.
uint64_t RowsHash(TQkBitmap& bitmap)
{
    uint64_t hash = 14695981039346656037ull;
    const int64_t used = CalcRowLength(bitmap.GetWidth(), bitmap.GetBitCount(), 8);
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* row = bitmap.GetScanline(y);
        for (int64_t i = 0; i < used; ++i) {
            hash ^= row[i];
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

class OperationsOutOfMemoryTest : public ::testing::Test {
protected:
    OperationsOutOfMemoryTest() : proc(new TBrelvixProc(&owner)) { proc->SetUndoLocation(qkMemory); }

    // Fills `image` with the picture and works on it; its content.
    std::vector<uint8_t> AttachPicture(TQkBitmap& image)
    {
        FillPicture(image);
        proc->AttachBitmap(&image);
        return Content(image);
    }
    // The undo list holds one entry, a copy of `earlier`, and the processor
    // works on `image`.
    void StartWithEarlierEntry(TQkBitmap& earlier, TQkBitmap& image)
    {
        proc->ClearUndoStack();
        proc->AttachBitmap(&earlier);
        proc->SaveUndo(qkuImage);
        proc->AttachBitmap(&image);
    }

    TComponent owner{nullptr};
    TBrelvixProc* proc;
};

// The image in memory, or in a TBitmap store where a result made elsewhere
// is copied in; the undo list holds an earlier entry, which a failed
// operation leaves where it was.
TEST_F(OperationsOutOfMemoryTest, AnOperationThatRunsOutOfMemoryLeavesTheImageAndTheUndoListAndSaysWhy)
{
    if (!AllocationsCanFail)
        GTEST_SKIP() << "ThreadSanitizer's allocation functions cannot be replaced";
    TQkBitmap original;
    FillPicture(original);
    TQkBitmap earlier(4, 4, qk24RGB);
    const std::vector<uint8_t> earlierContent = Content(earlier);
    proc->SetUndoLimit(2);
    for (const TStore& store : {InMemory, InATBitmapStore})
        for (const TOperation& operation : Operations()) {
            SCOPED_TRACE(std::string(operation.Name) + " " + store.Name);
            TQkBitmap image;
            PlaceCopy(image, original, store);
            const std::vector<uint8_t> before = Content(image);
            proc->AttachBitmap(&image);
            ASSERT_TRUE(operation.Run(*proc)) << proc->LastError();
            const std::vector<uint8_t> done = Content(image);
            int failures = 0;
            for (const size_t smallest : SmallestFailing) {
                SCOPED_TRACE(smallest);
                PlaceCopy(image, original, store);
                StartWithEarlierEntry(earlier, image);
                bool finished = false;
                CallWithFailingMemory(smallest, [&] { finished = operation.Run(*proc); });
                if (!finished) {
                    ++failures;
                    EXPECT_EQ(proc->LastError().substr(0, 24), "There is not enough memo");
                    EXPECT_TRUE(Content(image) == before) << "a failed operation changed the image";
                    ASSERT_EQ(proc->GetUndoCount(), 1);
                    EXPECT_TRUE(Content(*proc->GetUndoImage(0)) == earlierContent);
                    continue;
                }
                EXPECT_TRUE(Content(image) == done) << "the result differs from the one made with memory to spare";
                ASSERT_EQ(proc->GetUndoCount(), 2);
                EXPECT_TRUE(Content(*proc->GetUndoImage(0)) == before);
            }
            EXPECT_GT(failures, 0) << "no allocation of the operation failed";
        }
}

// Runs `operation` on `picture` by a processor of its own, which keeps no
// undo entry.
bool ByAProcessor(TQkBitmap& picture, const std::function<bool(TBrelvixProc&)>& operation)
{
    TBrelvixProc processor(nullptr);
    processor.AttachBitmap(&picture);
    return operation(processor);
}

struct TRoutine {
    const char* Name;
    TQkPixelFormat Format;
    TStore Store;
    // Works on the picture, or fills the result from it.
    std::function<bool(TQkBitmap& picture, TQkBitmap& result)> Run;
};

// The profiles of a conversion, loaded with memory to spare.
struct TProfilePair {
    TProfilePair()
    {
        Source.LoadStandardSRGB();
        Target.LoadStandardSRGB();
    }
    TQkICC Source;
    TQkICC Target;
};

TProfilePair& SRGBProfiles()
{
    static TProfilePair profiles;
    return profiles;
}

const std::vector<TRoutine>& Routines()
{
    static const std::vector<TRoutine> routines{
        {"palette to gray", qk8p, InATBitmapStore,
         [](TQkBitmap& p, TQkBitmap&) { return p.ConvertToPixelFormat(qk8g); }},
        {"one bit to colour", qk1g, InATBitmapStore,
         [](TQkBitmap& p, TQkBitmap&) { return p.ConvertToPixelFormat(qk24RGB); }},
        {"colour dithered to one bit", qk24RGB, InATBitmapStore,
         [](TQkBitmap& p, TQkBitmap&) {
             p.SetBilevelMethod(0);
             return p.ConvertToPixelFormat(qk1g);
         }},
        {"CMYK to a palette through colour", qkCMYK, InMemory,
         [](TQkBitmap& p, TQkBitmap&) { return p.ConvertToPixelFormat(qk8p); }},
        {"a palette picture turned", qk8p, InPackedRows,
         [](TQkBitmap& p, TQkBitmap&) { return RotateBitmap(p, clWhite, nullptr, TQkProgressEvent(), 30); }},
        {"a palette picture turned", qk8p, InATBitmapStore,
         [](TQkBitmap& p, TQkBitmap&) { return RotateBitmap(p, clWhite, nullptr, TQkProgressEvent(), 30); }},
        {"colour turned, bicubic", qk24RGB, InPackedRows,
         [](TQkBitmap& p, TQkBitmap&) {
             return RotateRGBInterpolated(p, clWhite, 2, nullptr, TQkProgressEvent(), 30);
         }},
        {"CMYK resampled", qkCMYK, InMemory,
         [](TQkBitmap& p, TQkBitmap& r) {
             return r.Allocate(400, 300, qkCMYK) && ResampleBitmap(p, r, rfTriangle, nullptr, TQkProgressEvent());
         }},
        {"48-bit colour through a profile", qkRGB48, InMemory,
         [](TQkBitmap& p, TQkBitmap&) {
             return SRGBProfiles().Source.ConvertBitmap(p, qk24RGB, SRGBProfiles().Target);
         }},
        {"colour to one bit by a threshold", qk24RGB, InPackedRows,
         [](TQkBitmap& p, TQkBitmap&) { return ThresholdTo1Bit(p, -1, nullptr); }},
        {"colour dithered to one bit", qk24RGB, InPackedRows,
         [](TQkBitmap& p, TQkBitmap&) { return DitherTo1Bit(p, nullptr); }},
        {"one bit copied as two levels", qk1g, InMemory,
         [](TQkBitmap& p, TQkBitmap& r) { return ConvertToBilevel(p, r, 128, nullptr); }},
        {"turned by a processor", qk24RGB, InPackedRows,
         [](TQkBitmap& p, TQkBitmap&) {
             return ByAProcessor(p, [](TBrelvixProc& processor) { return processor.Rotate(30, true, 1, clWhite); });
         }},
        {"reduced to two colours by a processor", qk24RGB, InPackedRows,
         [](TQkBitmap& p, TQkBitmap&) {
             return ByAProcessor(p, [](TBrelvixProc& processor) { return processor.ConvertTo(2, false); });
         }},
    };
    return routines;
}

// A routine whose copy or conversion finds no room answers false (or
// raises the shortage) and leaves the picture as it was, its format,
// palette and alpha channel included.
TEST_F(OperationsOutOfMemoryTest, ARoutineWhoseCopyFindsNoRoomLeavesThePictureAsItWas)
{
    if (!AllocationsCanFail)
        GTEST_SKIP() << "ThreadSanitizer's allocation functions cannot be replaced";
    TQkBitmap original;
    FillPicture(original);
    SRGBProfiles();
    for (const TRoutine& routine : Routines()) {
        SCOPED_TRACE(std::string(routine.Name) + " " + routine.Store.Name);
        TQkBitmap source;
        source.Assign(&original);
        ASSERT_TRUE(source.SetPixelFormat(routine.Format));
        TQkBitmap picture;
        PlaceCopy(picture, source, routine.Store);
        const std::vector<uint8_t> before = Content(picture);
        const int64_t pictureBytes = int64_t(picture.GetRowLen()) * picture.GetHeight();
        TQkBitmap result;
        ASSERT_TRUE(routine.Run(picture, result));
        const std::vector<uint8_t> done = Content(picture);
        const std::vector<uint8_t> filled = Content(result);
        int failures = 0;
        // Runs the routine on a fresh copy while `shortOfMemory` holds memory
        // short, and judges what it left.
        const auto attempt = [&](const std::function<void(const std::function<void()>&)>& shortOfMemory) {
            TQkBitmap again;
            PlaceCopy(again, source, routine.Store);
            TQkBitmap into;
            bool answer = false;
            bool finished = false;
            shortOfMemory(
                [&] { finished = FinishesWithinMemory([&] { answer = routine.Run(again, into); }) && answer; });
            if (!finished) {
                ++failures;
                EXPECT_TRUE(Content(again) == before) << "a failed routine changed the picture";
                return;
            }
            EXPECT_TRUE(Content(again) == done && Content(into) == filled)
                << "the result differs from the one made with memory to spare";
        };
        for (const size_t smallest : SmallestFailing) {
            SCOPED_TRACE(smallest);
            attempt([&](const std::function<void()>& run) {
                const TNoFallback noFallback;
                CallWithFailingMemory(smallest, run);
            });
        }
        // Room for the pixels the routine makes but not for a copy of them
        // beside the picture: a copy that freed the picture first found it.
        for (const double share : {0.5, 1.5, 2.5}) {
            SCOPED_TRACE(share);
            attempt([&](const std::function<void()>& run) {
                const TShortStorage shortStorage(int64_t(share * double(pictureBytes)));
                EXPECT_NO_THROW(run());
            });
        }
        EXPECT_GT(failures, 0) << "no allocation of the routine failed";
    }
}

// Undo and Redo make the image they give back apart, and with a redo entry
// first: one that runs out of memory leaves the image as it was.
TEST_F(OperationsOutOfMemoryTest, AnUndoOrRedoThatRunsOutOfMemoryLeavesTheImageAndSaysWhy)
{
    if (!AllocationsCanFail)
        GTEST_SKIP() << "ThreadSanitizer's allocation functions cannot be replaced";
    TQkBitmap image;
    const std::vector<uint8_t> before = AttachPicture(image);
    ASSERT_TRUE(proc->Resample(1800, 1350, rfTriangle));
    TQkBitmap resampled;
    resampled.Assign(&image);
    const std::vector<uint8_t> after = Content(image);
    int failures = 0;
    for (const size_t smallest : SmallestFailing) {
        SCOPED_TRACE(smallest);
        image.Assign(&resampled);
        proc->ClearRedoStack();
        CallWithFailingMemory(smallest, [&] { proc->Undo(true); });
        if (Content(image) == after) {
            ++failures;
            EXPECT_EQ(proc->LastError().substr(0, 24), "There is not enough memo");
            EXPECT_EQ(proc->GetRedoCount(), 0) << "a redo entry of the undo that did not happen";
            continue;
        }
        EXPECT_TRUE(Content(image) == before);
        ASSERT_EQ(proc->GetRedoCount(), 1);
        CallWithFailingMemory(smallest, [&] { proc->Redo(); });
        const std::vector<uint8_t> redone = Content(image);
        EXPECT_TRUE(redone == after || redone == before) << "a redo left neither image";
    }
    EXPECT_GT(failures, 0);
}

// An undo to a larger image whose copy cannot be had in memory, while the
// redo entry of the smaller one can in a temporary file, leaves no redo
// entry: redone, it would bring back what is already there.
TEST_F(OperationsOutOfMemoryTest, AnUndoThatCannotBeHadLeavesNoRedoEntry)
{
    if (!AllocationsCanFail)
        GTEST_SKIP() << "ThreadSanitizer's allocation functions cannot be replaced";
    TQkBitmap image;
    const std::vector<uint8_t> before = AttachPicture(image);
    proc->SetUndoLocation(qkFile);
    ASSERT_TRUE(proc->Resample(600, 450, rfTriangle));
    const std::vector<uint8_t> after = Content(image);
    {
        const TNoFallback noFallback;
        CallWithFailingMemory(size_t(1) << 20, [&] { proc->Undo(true); });
    }
    EXPECT_TRUE(Content(image) == after);
    EXPECT_EQ(proc->LastError().substr(0, 24), "There is not enough memo");
    EXPECT_EQ(proc->GetRedoCount(), 0);

    proc->Undo(true);
    EXPECT_TRUE(Content(image) == before);
    EXPECT_EQ(proc->GetRedoCount(), 1);
}

// In a container whose memory is nearly used up and whose temporary folder
// is full or read-only, what an operation, its undo copy, an undo or a redo
// needs beyond the image may be had nowhere: each finishes as it does with
// room to spare, or fails with the reason and the image as it was, and
// nothing escapes. The processor keeps its undo copies as a view's own
// does, in temporary files.
TEST_F(OperationsOutOfMemoryTest, WithoutTemporaryFileSpaceEachCallFinishesOrFailsWithTheReason)
{
    TQkBitmap original;
    FillPicture(original);
    const std::vector<uint8_t> before = Content(original);
    proc->SetAutoUndo(true);
    proc->SetUndoLocation(qkFile);
    constexpr int64_t rooms[] = {0, int64_t(2) << 20, int64_t(6) << 20, int64_t(12) << 20, int64_t(24) << 20};
    for (const TOperation& operation : Operations()) {
        SCOPED_TRACE(operation.Name);
        TQkBitmap image;
        image.Assign(&original);
        proc->AttachBitmap(&image);
        proc->ClearUndoStack();
        ASSERT_TRUE(operation.Run(*proc)) << proc->LastError();
        const std::vector<uint8_t> done = Content(image);
        int failures = 0;
        for (const int64_t room : rooms) {
            SCOPED_TRACE(room);
            image.Assign(&original);
            proc->ClearUndoStack();
            proc->ClearRedoStack();
            const TShortStorage shortStorage(room);
            bool finished = false;
            EXPECT_NO_THROW(finished = operation.Run(*proc));
            if (!finished) {
                ++failures;
                EXPECT_EQ(proc->LastError().substr(0, 52), "There is not enough memory or temporary file space f");
                EXPECT_TRUE(Content(image) == before) << "a failed operation changed the image";
                continue;
            }
            EXPECT_TRUE(Content(image) == done) << "the result differs from the one made with room to spare";
            ASSERT_EQ(proc->GetUndoCount(), 1);
            EXPECT_NO_THROW(proc->Undo(true));
            const std::vector<uint8_t> undone = Content(image);
            if (undone == done) {
                ++failures;
                EXPECT_EQ(proc->LastError().substr(0, 50), "There is not enough memory or temporary file space");
                continue;
            }
            EXPECT_TRUE(undone == before) << "an undo left neither image";
            EXPECT_NO_THROW(proc->Redo());
            const std::vector<uint8_t> redone = Content(image);
            EXPECT_TRUE(redone == done || (redone == before && !proc->LastError().empty()))
                << "a redo left neither image, or failed without a reason";
        }
        EXPECT_GT(failures, 0) << "nothing ran short";
    }
}

// In a process whose address space holds little more than it uses, as
// under `ulimit -v`, what a turn and an enlargement of a 12-megapixel photo
// need may not be had, the worker threads' stacks included: each operation
// finishes (its result in temporary files) or fails with the reason, the
// photo as it was, and nothing escapes. A photo in a TBitmap store (a view's
// at its defaults) has no temporary file: with room for one result but not
// for a copy of it, an operation that copies its result fails.
TEST_F(OperationsOutOfMemoryTest, UnderAnAddressSpaceLimitOperationsFinishOrFailWithTheReason)
{
    if (!AddressSpaceCanBeLimited)
        GTEST_SKIP() << "the sanitizers' shadow memory takes the address space";
    const std::vector<TOperation> operations{
        {"enlarge, triangle", [](TBrelvixProc& p) { return p.Resample(6000, 4500, rfTriangle); }},
        {"turn 30, bilinear", [](TBrelvixProc& p) { return p.Rotate(30, true, 1, clWhite); }},
    };
    TQkBitmap photo;
    photo.Allocate(4000, 3000, qk24RGB);
    FillPattern(photo);
    const uint64_t hash = RowsHash(photo);
    proc->SetUndoLocation(qkFile);
    struct TRoom {
        TQkLocation Store;
        size_t Bytes;
    };
    const TRoom rooms[] = {{qkMemory, size_t(1) << 20},
                           {qkMemory, size_t(4) << 20},
                           {qkMemory, size_t(16) << 20},
                           {qkMemory, size_t(64) << 20},
                           {qkTBitmap, size_t(128) << 20}};
    const auto everyRoom = [&] {
        bool passed = true;
        int failures = 0;
        for (const auto [store, room] : rooms)
            for (const TOperation& operation : operations) {
                TQkBitmap image;
                image.SetLocation(store);
                image.Assign(&photo);
                proc->AttachBitmap(&image);
                proc->ClearUndoStack();
                bool finished = false;
                const bool run = CallWithinAddressSpace(room, operation.Name, [&] { finished = operation.Run(*proc); });
                const bool clean = finished ? image.GetWidth() > 4000 && proc->GetUndoCount() == 1
                                            : !proc->LastError().empty() && RowsHash(image) == hash;
                std::fprintf(stderr, "%zu MB%s, %s: %s\n", room >> 20, store == qkTBitmap ? " in a TBitmap" : "",
                             operation.Name, finished ? "finished" : proc->LastError().c_str());
                passed = passed && run && clean;
                failures += finished ? 0 : 1;
            }
        return passed && failures > 0;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(everyRoom() ? 0 : 1), ::testing::ExitedWithCode(0), "not enough memory");
}

} // namespace operations_out_of_memory
