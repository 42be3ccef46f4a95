/*
 * Tests the stream classes against the class library's rules: reads and writes that move fewer
 * bytes than asked raise fixed error messages, memory streams grow, seek past their end and
 * zero-fill the gap, file streams truncate and copy, failed opens name the file and the system's
 * reason, and memory streams save to and load from files. Every file lives under a streams-test
 * directory in the build tree, which TestFile creates on demand.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/Files.h"
#include "platform/core/Streams.h"

#include "MessageOf.h"

#include <gtest/gtest.h>

namespace {

// Creates the directory on every call, so each test can use its files in any run order, and
// returns the full path for name.
std::string TestFile(const std::string& name)
{
    ForceDirectories(std::string(TEST_BINARY_DIR) + "/streams-test");
    return std::string(TEST_BINARY_DIR) + "/streams-test/" + name;
}

} // namespace

TEST(Streams, ShortTransfersRaiseTheClassLibraryErrors)
{
    TMemoryStream stream;
    stream.WriteBuffer("abc", 3);
    stream.SetPosition(1);
    char buffer[8] = {};
    // Only 2 of the 3 bytes remain after position 1, so ReadBuffer's short transfer raises
    // EReadError.
    EXPECT_EQ(MessageOf<EReadError>([&] { stream.ReadBuffer(buffer, 3); }), "Stream read error");

    const std::string name = TestFile("readonly.bin");
    TFileStream(name, fmCreate).WriteBuffer("xyz", 3);
    // The failed write moves nothing, so the read that follows still starts at byte 0 and gets
    // "xyz".
    TFileStream readOnly(name, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(MessageOf<EWriteError>([&] { readOnly.WriteBuffer("q", 1); }), "Stream write error");
    readOnly.ReadBuffer(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "xyz");
}

// Growing appends in place of zero-filling first; a write across the end
// overwrites and appends, and large buffers keep every byte.
TEST(Streams, MemoryStreamWritesAcrossTheEndAndGrowsLarge)
{
    TMemoryStream stream;
    stream.WriteBuffer("abcd", 4);
    stream.SetPosition(2);
    // Writing "XYZ" at position 2 of "abcd" overwrites "cd" and appends one byte: size 5, position
    // at the end.
    stream.WriteBuffer("XYZ", 3);
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), size_t(stream.Size())), "abXYZ");
    EXPECT_EQ(stream.Position(), 5);

    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    TMemoryStream large;
    // 20 MiB are written into 3 MiB reserved; the block at offset 3 MiB starts exactly where the
    // reservation ends, and the one at 19 MiB is the last.
    large.Reserve(3 << 20);
    for (int i = 0; i < 20; ++i)
        large.WriteBuffer(block.data(), int64_t(block.size()));
    ASSERT_EQ(large.Size(), int64_t(20) << 20);
    const char* bytes = static_cast<const char*>(large.Memory());
    EXPECT_EQ(std::string(bytes + (19 << 20), block.size()), block);
    EXPECT_EQ(std::string(bytes + (3 << 20), block.size()), block);
}

TEST(Streams, MemoryStreamSeeksBeyondTheEndAndFillsTheGap)
{
    TMemoryStream stream;
    // Seeking past the end does not grow the stream; the write at 4 makes it 5 bytes long with
    // bytes 0 to 3 zero.
    EXPECT_EQ(stream.Seek(4, soFromBeginning), 4);
    stream.WriteBuffer("z", 1);
    EXPECT_EQ(stream.Size(), 5);
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), 5), std::string("\0\0\0\0z", 5));
    // From the end of a 5-byte stream, -2 gives 3; one more from there gives 4.
    EXPECT_EQ(stream.Seek(-2, soFromEnd), 3);
    EXPECT_EQ(stream.Seek(1, soFromCurrent), 4);
    // Shrinking to 2 pulls the position from 4 back to 2, so the read at the end gets 0 bytes.
    stream.SetSize(2);
    EXPECT_EQ(stream.Position(), 2);
    char c;
    EXPECT_EQ(stream.Read(&c, 1), 0);
    // At a negative position Read and Write return 0 instead of raising.
    stream.SetPosition(-1);
    EXPECT_EQ(stream.Read(&c, 1), 0);
    EXPECT_EQ(stream.Write(&c, 1), 0);
    // Two bytes at INT64_MAX - 1 would end past INT64_MAX, so WriteBuffer raises and the size
    // stays 2.
    stream.SetPosition(INT64_MAX - 1);
    EXPECT_THROW(stream.WriteBuffer("ab", 2), EWriteError); // cannot grow that far
    EXPECT_EQ(stream.Size(), 2);
}

TEST(Streams, FileStreamRoundTripAndSizeChanges)
{
    const std::string name = TestFile("roundtrip.bin");
    {
        TFileStream out(name, fmCreate | fmShareExclusive);
        out.WriteBuffer("0123456789", 10);
        // Truncating the file to 4 also moves the position from 10 back to 4.
        out.SetSize(4);
        EXPECT_EQ(out.Position(), 4);
        EXPECT_EQ(out.Size(), 4);
    }
    TStringStream copy;
    TFileStream in(name, fmOpenRead);
    in.Seek(2, soFromBeginning);
    // A count of 0 rewinds the source and copies it whole, ignoring position 2.
    EXPECT_EQ(copy.CopyFrom(in, 0), 4); // 0 copies everything from the start
    EXPECT_EQ(copy.DataString(), "0123");
    in.SetPosition(3);
    // From position 3 only 1 byte is left, so copying 2 raises EReadError.
    EXPECT_THROW(copy.CopyFrom(in, 2), EReadError);
}

TEST(Streams, OpenFailuresNameTheFileAndTheReason)
{
    const std::string missing = TestFile("missing/none.bin");
    // The message quotes the path, then adds the system's text for the missing directory.
    EXPECT_EQ(MessageOf<EFOpenError>([&] { TFileStream(missing, fmOpenRead); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_EQ(MessageOf<EFCreateError>([&] { TFileStream(missing, fmCreate); }),
              "Cannot create file \"" + missing + "\". No such file or directory");
    // A directory cannot be opened as a file stream.
    EXPECT_THROW(TFileStream(TEST_BINARY_DIR, fmOpenRead), EFOpenError);
}

TEST(Streams, MemoryStreamFiles)
{
    const std::string name = TestFile("memory.bin");
    // The std::string length keeps the embedded zero, so all three bytes are saved.
    TStringStream source(std::string("a\0b", 3));
    source.SaveToFile(name);
    TMemoryStream loaded;
    // Loading replaces the contents and puts the position back at 0.
    loaded.LoadFromFile(name);
    EXPECT_EQ(loaded.Size(), 3);
    EXPECT_EQ(loaded.Position(), 0);
    EXPECT_EQ(static_cast<const char*>(loaded.Memory())[2], 'b');
    loaded.Clear();
    EXPECT_EQ(loaded.Size(), 0);
    EXPECT_THROW(loaded.LoadFromFile(name + ".none"), EFOpenError);
}
