// Operations, undo and redo when memory runs out: a failed allocation, in
// the component or in one of the workers, ends the call as the component's
// other failures end, with false and the reason in LastError and the image
// as it was; what does finish is what it is with memory to spare.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "QkBitmapTestSupport.h"
#include "imaging/core/BrelvixProc.h"
#include "imaging/core/QkSettings.h"
#include "imaging/core/tests/FailingMemory.h"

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
        {"gray", [](TBrelvixProc& p) { return p.ConvertToGray(); }},
    };
    return operations;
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

// The image's size, format, pixels and alpha as bytes.
std::vector<uint8_t> Content(TQkBitmap& bitmap)
{
    std::vector<uint8_t> content{uint8_t(bitmap.GetPixelFormat())};
    for (const int32_t side : {bitmap.GetWidth(), bitmap.GetHeight()})
        for (int shift = 0; shift < 32; shift += 8)
            content.push_back(uint8_t(side >> shift));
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

    TComponent owner{nullptr};
    TBrelvixProc* proc;
};

TEST_F(OperationsOutOfMemoryTest, AnOperationThatRunsOutOfMemoryLeavesTheImageAndSaysWhy)
{
    if (!AllocationsCanFail)
        GTEST_SKIP() << "ThreadSanitizer's allocation functions cannot be replaced";
    TQkBitmap original;
    FillPicture(original);
    const std::vector<uint8_t> before = Content(original);
    for (const TOperation& operation : Operations()) {
        SCOPED_TRACE(operation.Name);
        TQkBitmap image;
        image.Assign(&original);
        proc->AttachBitmap(&image);
        ASSERT_TRUE(operation.Run(*proc)) << proc->LastError();
        const std::vector<uint8_t> done = Content(image);
        int failures = 0;
        for (const size_t smallest : SmallestFailing) {
            SCOPED_TRACE(smallest);
            image.Assign(&original);
            proc->ClearUndoStack();
            bool finished = false;
            CallWithFailingMemory(smallest, [&] { finished = operation.Run(*proc); });
            if (!finished) {
                ++failures;
                EXPECT_EQ(proc->LastError().substr(0, 24), "There is not enough memo");
                EXPECT_TRUE(Content(image) == before) << "a failed operation changed the image";
                EXPECT_EQ(proc->GetUndoCount(), 0);
                continue;
            }
            EXPECT_TRUE(Content(image) == done) << "the result differs from the one made with memory to spare";
            ASSERT_EQ(proc->GetUndoCount(), 1);
            EXPECT_TRUE(Content(*proc->GetUndoImage(0)) == before);
        }
        EXPECT_GT(failures, 0) << "no allocation of the operation failed";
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
    FileFallbackOnMemoryFailure = false;
    RowBlocksAllowed = false;
    CallWithFailingMemory(size_t(1) << 20, [&] { proc->Undo(true); });
    FileFallbackOnMemoryFailure = true;
    RowBlocksAllowed = true;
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
