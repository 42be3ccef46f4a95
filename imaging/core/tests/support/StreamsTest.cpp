/*
 * These tests cover the stream classes: a null stream, a read-only view of a caller's block, a
 * window over part of a source, buffered read and write wrappers, and helper routines. Two
 * randomized tests apply the same sequence of operations to a buffered stream and to a plain
 * TMemoryStream. They compare results and positions after every step. Fixed seeds make every run
 * repeat the same sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "imaging/core/support/QkStreamRoutines.h"
#include "imaging/core/support/QkStreams.h"
#include "platform/core/Exceptions.h"
#include "testing/NarrowWriteStream.h"

namespace {

// A memory stream that counts the reads reaching it.
class TCountingStream : public TMemoryStream {
public:
    // Counts each call before forwarding it, so a test can tell how many refills the buffered
    // reader made.
    int64_t Read(void* buffer, int64_t count) override
    {
        ++Reads;
        return TMemoryStream::Read(buffer, count);
    }
    int Reads = 0;
};

// Gives a repeatable pattern whose neighbouring bytes differ (1, 8, 15, ...). A substring compared
// at the wrong offset therefore fails.
std::string Bytes(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>(i * 7 + 1));
    return bytes;
}

void Fill(TMemoryStream& stream, const std::string& bytes)
{
    // Writes at the current position and leaves it at the end, so callers reset it before reading.
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

TEST(NulStream, CountsWritesAndSeeksFromTheEnd)
{
    TNulStream stream;
    char unused[10] = {};
    EXPECT_EQ(stream.Write(unused, 10), 10);
    EXPECT_EQ(stream.Write(unused, 5), 5);
    EXPECT_EQ(stream.Position(), 15);
    EXPECT_EQ(stream.Size(), 15);
    // A distance from the end lands the same way whatever its sign, so 3 and -3 both give 15 - 3 =
    // 12.
    EXPECT_EQ(stream.Seek(3, soEnd), 12);
    EXPECT_EQ(stream.Seek(-3, soEnd), 12);
    EXPECT_EQ(stream.Size(), 15);
    // Seeking past the end grows the reported size to the new position.
    EXPECT_EQ(stream.Seek(20, soBeginning), 20);
    EXPECT_EQ(stream.Size(), 20);
}

TEST(MemStream, ReadsTheCallersBlockAndWritesNothing)
{
    const std::string block = "abcdef";
    TQkMemStream stream(block.data(), static_cast<int64_t>(block.size()));
    char read[8] = {};
    // Reads stop at the end of the caller's six bytes. Writes and SetSize change nothing, because
    // the block is only read.
    EXPECT_EQ(stream.Read(read, 8), 6);
    EXPECT_EQ(std::string(read, 6), block);
    EXPECT_EQ(stream.Write("x", 1), 0);
    stream.SetSize(2);
    EXPECT_EQ(stream.Size(), 6);
}

TEST(StreamWindow, ReadsItsStretchOfTheSourceAndNothingBeyond)
{
    TMemoryStream source;
    Fill(source, Bytes(30));
    // The window covers source bytes 10 to 20, so it reports size 10. Reads stop at its end, and
    // seeks clamp to 0..10: 40 becomes 10, and 0 minus 50 becomes 0.
    TQkStreamWindow window(source, 10, 20);
    EXPECT_EQ(window.Size(), 10);
    char read[16] = {};
    EXPECT_EQ(window.Read(read, 4), 4);
    EXPECT_EQ(std::string(read, 4), Bytes(30).substr(10, 4));
    EXPECT_EQ(window.Read(read, 16), 6);
    EXPECT_EQ(std::string(read, 6), Bytes(30).substr(14, 6));
    EXPECT_EQ(window.Read(read, 1), 0);
    EXPECT_EQ(window.Seek(-3, soEnd), 7);
    EXPECT_EQ(window.Seek(40, soBeginning), 10);
    EXPECT_EQ(window.Seek(-50, soCurrent), 0);
    EXPECT_EQ(window.Write("x", 1), 0);
    // A window reaching past the source's end is cut short by the source itself: 30 - 25 = 5
    // bytes.
    EXPECT_EQ(TQkStreamWindow(source, 25, 40).Read(read, 16), 5);
}

TEST(BufferedReadStream, RefillsOnlyWhenTheBufferIsUsedUp)
{
    TCountingStream source;
    Fill(source, Bytes(10));
    source.SetPosition(0);
    // The constructor already fills the 4-byte buffer, so Reads is 1 before any read. Ten bytes
    // then come as 4 from that fill plus 4 and 2 from two refills, which makes 3 reads in all.
    TQkBufferedReadStream stream(source, false, 4);
    EXPECT_EQ(source.Reads, 1);
    char read[11] = {};
    EXPECT_EQ(stream.Read(read, 10), 10);
    EXPECT_EQ(std::string(read, 10), Bytes(10));
    EXPECT_EQ(source.Reads, 3);
    // Reading exactly to the end does not set EndOfStream; only the following short read does.
    EXPECT_FALSE(stream.EndOfStream());
    EXPECT_EQ(stream.Read(read, 1), 0);
    EXPECT_TRUE(stream.EndOfStream());
    stream.Seek(9, soBeginning);
    // Neither the empty read at the end nor the seek back to 9 reached the source.
    EXPECT_EQ(source.Reads, 3);
    EXPECT_EQ(stream.Read(read, 1), 1);
    EXPECT_EQ(read[0], Bytes(10)[9]);
    EXPECT_THROW(stream.Write(read, 1), EStreamError);
}

TEST(BufferedReadStream, RelativePositionsStartAtTheSourcePosition)
{
    TMemoryStream source;
    Fill(source, Bytes(200));
    source.SetPosition(100);
    // With relative positions, position 0 is the source's position 100, and Size counts only the
    // 100 bytes after it. A seek before 0 clamps to source byte 100.
    TQkBufferedReadStream stream(source, true, 16);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.Size(), 100);
    char byte = 0;
    stream.Seek(30, soBeginning);
    EXPECT_EQ(stream.Seek(-50, soCurrent), 0);
    EXPECT_EQ(stream.Read(&byte, 1), 1);
    EXPECT_EQ(byte, Bytes(200)[100]);
}

// Random reads and seeks agree with the same operations on a plain memory
// stream, for absolute and relative positions and random buffer sizes.
TEST(BufferedReadStream, BehavesLikeTheSourceUnderRandomReadsAndSeeks)
{
    std::mt19937 random(20260);
    for (int round = 0; round < 200; ++round) {
        const int size = std::uniform_int_distribution<int>(0, 300)(random);
        const int start = std::uniform_int_distribution<int>(0, size)(random);
        const bool relative = random() % 2 == 0;
        TMemoryStream source;
        Fill(source, Bytes(size));
        TMemoryStream reference;
        Fill(reference, Bytes(size));
        // base is where the stream's position 0 lies in source terms.
        const int64_t base = relative ? start : 0;
        source.SetPosition(start);
        reference.SetPosition(start);
        TQkBufferedReadStream stream(source, relative, std::uniform_int_distribution<int>(1, 64)(random));
        for (int step = 0; step < 50; ++step) {
            if (random() % 3 == 0) {
                const int64_t target = std::uniform_int_distribution<int64_t>(-20, size + 20)(random);
                // Targets run from 20 before the start to 20 past the end. The expected landing
                // clamps to base..size: with base 50, a target of 30 lands at 50, and Seek returns
                // 0.
                const int64_t landed = std::clamp<int64_t>(target, base, size);
                reference.SetPosition(landed);
                ASSERT_EQ(stream.Seek(target - base, soBeginning), landed - base);
                ASSERT_EQ(stream.EndOfStream(), landed >= size);
            } else {
                const int count = std::uniform_int_distribution<int>(0, 70)(random);
                // One spare element keeps data() usable when count is 0.
                std::vector<char> got(count + 1), expected(count + 1);
                const int64_t gotCount = stream.Read(got.data(), count);
                ASSERT_EQ(gotCount, reference.Read(expected.data(), count));
                ASSERT_EQ(std::string(got.data(), gotCount), std::string(expected.data(), gotCount));
                // EndOfStream after a read is true exactly when the read came back short.
                ASSERT_EQ(stream.EndOfStream(), gotCount < count);
            }
            ASSERT_EQ(stream.Position(), reference.Position() - base);
        }
    }
}

TEST(BufferedReadStream, SeeksFromTheEndBothWays)
{
    TMemoryStream source;
    Fill(source, Bytes(15));
    source.SetPosition(0);
    TQkBufferedReadStream stream(source, false, 4);
    EXPECT_EQ(stream.Seek(3, soEnd), 12);
    EXPECT_EQ(stream.Seek(-3, soEnd), 12);
    EXPECT_EQ(stream.Seek(40, soBeginning), 15);
    EXPECT_TRUE(stream.EndOfStream());
}

std::string Contents(TMemoryStream& stream)
{
    // Copies the stream's whole memory into a string, so two streams can be compared byte for
    // byte.
    return {static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

// Random writes, seeks and reads agree with the same operations on the
// destination itself, before and after what the buffer holds.
TEST(BufferedWriteStream, BehavesLikeTheDestinationUnderRandomWritesSeeksAndReads)
{
    std::mt19937 random(20261);
    for (int round = 0; round < 200; ++round) {
        TMemoryStream destination;
        TMemoryStream reference;
        Fill(destination, Bytes(40));
        Fill(reference, Bytes(40));
        const int64_t start = std::uniform_int_distribution<int64_t>(0, 40)(random);
        destination.SetPosition(start);
        reference.SetPosition(start);
        {
            TQkBufferedWriteStream stream(destination, std::uniform_int_distribution<int>(1, 64)(random));
            for (int step = 0; step < 50; ++step) {
                const int choice = std::uniform_int_distribution<int>(0, 5)(random);
                if (choice == 0) {
                    // Targets may pass the end by up to 10, so seeks beyond what is written are
                    // compared too.
                    const int64_t target = std::uniform_int_distribution<int64_t>(0, reference.Size() + 10)(random);
                    ASSERT_EQ(stream.Seek(target, soBeginning), reference.Seek(target, soBeginning));
                } else if (choice == 1) {
                    const int64_t offset = std::uniform_int_distribution<int64_t>(-10, 10)(random);
                    // Only relative seeks the reference can carry out, those not landing before 0,
                    // are compared.
                    if (reference.Position() + offset >= 0) {
                        ASSERT_EQ(stream.Seek(offset, soCurrent), reference.Seek(offset, soCurrent));
                    }
                } else if (choice == 2) {
                    const int count = std::uniform_int_distribution<int>(0, 30)(random);
                    std::vector<char> got(count + 1), expected(count + 1);
                    const int64_t gotCount = stream.Read(got.data(), count);
                    ASSERT_EQ(gotCount, reference.Read(expected.data(), count));
                    ASSERT_EQ(std::string(got.data(), gotCount), std::string(expected.data(), gotCount));
                } else {
                    const std::string bytes = Bytes(std::uniform_int_distribution<int>(0, 90)(random));
                    const auto count = static_cast<int64_t>(bytes.size());
                    ASSERT_EQ(stream.Write(bytes.data(), count), reference.Write(bytes.data(), count));
                }
                ASSERT_EQ(stream.Position(), reference.Position());
            }
            ASSERT_TRUE(stream.Flush());
            // After Flush, the destination's own position agrees with the reference, not just the
            // wrapper's.
            ASSERT_EQ(destination.Position(), reference.Position());
            ASSERT_EQ(stream.Size(), reference.Size());
        }
        // The comparison runs after the wrapper is destroyed, so it also covers bytes handed on at
        // destruction.
        ASSERT_EQ(Contents(destination), Contents(reference));
    }
}

TEST(BufferedWriteStream, HandsOnWholeBuffersAndFailsOnAShortDestination)
{
    TNarrowWriteStream destination;
    {
        TQkBufferedWriteStream stream(destination, 100);
        for (int i = 0; i < 250; ++i)
            EXPECT_EQ(stream.Write("ab", 2), 2);
        // 250 writes of 2 bytes make 500 bytes. With a 100-byte buffer, 4 full buffers are handed
        // on while the stream is open, and the last 100 at destruction.
        EXPECT_EQ(destination.Writes, 4);
    }
    EXPECT_EQ(destination.Writes, 5);
    EXPECT_EQ(destination.Size(), 500);

    TNarrowWriteStream narrow(150);
    TQkBufferedWriteStream stream(narrow, 100);
    EXPECT_EQ(stream.Write(Bytes(120).data(), 120), 120);
    EXPECT_TRUE(stream.Flush());
    EXPECT_EQ(stream.Write(Bytes(50).data(), 50), 50);
    // This destination ends up with 150 bytes. The first 120 flush, but 120 + 50 = 170 does not
    // all fit, so Flush fails, and every later write returns 0.
    EXPECT_FALSE(stream.Flush());
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_EQ(narrow.Size(), 150);
}

TEST(StreamRoutines, StringsRoundTripAndShortStringsFail)
{
    TMemoryStream stream;
    WriteStringToStream(stream, "héllo");
    WriteLineToStream(stream, "x");
    stream.SetPosition(0);
    std::string text;
    ReadStringFromStream(stream, text);
    EXPECT_EQ(text, "héllo");
    // The size is a 4-byte length, then 6 bytes for "héllo" (é taking two, as in UTF-8), then 3
    // bytes for the line "x".
    EXPECT_EQ(stream.Size(), 4 + 6 + 3);

    TMemoryStream truncated;
    // The length prefix claims far more than the one byte that follows, so the read must throw
    // rather than return part of a string.
    const uint8_t hugeLength[] = {0xFF, 0xFF, 0xFF, 0x7F, 'a'};
    truncated.WriteBuffer(hugeLength, sizeof hugeLength);
    truncated.SetPosition(0);
    EXPECT_THROW(ReadStringFromStream(truncated, text), EReadError);
}

TEST(StreamRoutines, SafeStreamWriteFlagsShortWrites)
{
    const std::string block = "abc";
    TQkMemStream readOnly(block.data(), 3);
    std::atomic<bool> aborting{false};
    SafeStreamWrite(readOnly, aborting, "xyz", 3);
    // A read-only TQkMemStream writes 0 bytes, so the short write sets the flag.
    EXPECT_TRUE(aborting.load());
    TMemoryStream writable;
    std::atomic<bool> fine{false};
    SafeStreamWrite(writable, fine, "xyz", 3);
    // A full write leaves the flag as it was.
    EXPECT_FALSE(fine.load());
}

TEST(StreamRoutines, CopyStreamDataLimitsToTheSourcesEnd)
{
    TMemoryStream source;
    Fill(source, Bytes(20));
    struct Case {
        int64_t start;
        int64_t count;
        int64_t copied;
        int64_t firstByte;
    };
    for (const Case c :
         {Case{20, 0, 20, 0}, Case{5, 100, 15, 5}, Case{5, 4, 4, 5}, Case{20, 3, 0, -1}, Case{3, -2, 0, -1}}) {
        SCOPED_TRACE(c.count);
        TMemoryStream destination;
        source.SetPosition(c.start);
        EXPECT_EQ(CopyStreamData(destination, source, c.count), c.copied);
        EXPECT_EQ(destination.Size(), c.copied);
        if (c.firstByte >= 0) {
            EXPECT_EQ(static_cast<const char*>(destination.Memory())[0], Bytes(20)[c.firstByte]);
        }
    }
}

} // namespace
