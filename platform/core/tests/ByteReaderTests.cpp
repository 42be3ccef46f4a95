/*
 * Tests TByteReader, which reads little- or big-endian fields from a byte range and keeps a
 * failure flag. It also tests the free Store and Load helpers, TStreamByteReader over a
 * TMemoryStream, and TBitReader in both bit orders. A read past the end gives zero and sets the
 * flag. The tests pin down where that flag sticks, and where a later Seek or an in-range read
 * still works.
 */
#include "platform/core/BitReader.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Streams.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Eight distinct bytes, with the top bit set only in the last one, 0x88. A byte taken from the
// wrong end, or a sign extension, changes the expected values.
constexpr uint8_t ByteReaderSample[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};

// Read calls one width's method and widens the result, so a single loop covers every width and
// order. Width is also the number of bytes each reader in that loop is built over.
struct TWidthCase {
    const char* Name;
    TByteOrder Order;
    uint64_t (*Read)(TByteReader&);
    size_t Width;
    uint64_t Expected;
};

// Little-endian puts the first byte lowest. U32 le over 01 02 03 04 gives 0x04030201, while
// big-endian gives 0x01020304.
const TWidthCase ByteReaderWidths[] = {
    {"U8", TByteOrder::LittleEndian, [](TByteReader& r) -> uint64_t { return r.U8(); }, 1, 0x01},
    {"U16 le", TByteOrder::LittleEndian, [](TByteReader& r) -> uint64_t { return r.U16(); }, 2, 0x0201},
    {"U16 be", TByteOrder::BigEndian, [](TByteReader& r) -> uint64_t { return r.U16(); }, 2, 0x0102},
    {"U32 le", TByteOrder::LittleEndian, [](TByteReader& r) -> uint64_t { return r.U32(); }, 4, 0x04030201},
    {"U32 be", TByteOrder::BigEndian, [](TByteReader& r) -> uint64_t { return r.U32(); }, 4, 0x01020304},
    {"U64 le", TByteOrder::LittleEndian, [](TByteReader& r) -> uint64_t { return r.U64(); }, 8, 0x8807060504030201},
    {"U64 be", TByteOrder::BigEndian, [](TByteReader& r) -> uint64_t { return r.U64(); }, 8, 0x0102030405060788},
};

TEST(ByteReader, ReadsEachWidthInEachOrderUpToTheEndAndFailsOnePast)
{
    for (const TWidthCase& test : ByteReaderWidths) {
        SCOPED_TRACE(test.Name);
        // The field ends exactly at the end of the bytes.
        TByteReader exact(ByteReaderSample, test.Width, test.Order);
        EXPECT_EQ(test.Read(exact), test.Expected);
        EXPECT_FALSE(exact.Failed());
        EXPECT_EQ(exact.Remaining(), 0u);
        // One byte short: zeros, failed, and the reader stays failed.
        TByteReader shortBy1(ByteReaderSample, test.Width - 1, test.Order);
        EXPECT_EQ(test.Read(shortBy1), 0u);
        EXPECT_TRUE(shortBy1.Failed());
        // Width - 1 bytes were there before the read, yet Remaining is 0 after it fails. For U8
        // the range was already empty.
        EXPECT_EQ(shortBy1.Remaining(), 0u);
        // Nothing at all.
        TByteReader empty(std::span<const uint8_t>{}, test.Order);
        EXPECT_EQ(test.Read(empty), 0u);
        EXPECT_TRUE(empty.Failed());
    }
}

TEST(ByteReader, SignedAndFloatingFieldsKeepTheirBits)
{
    // These are read little-endian, the order a reader takes when none is given. FE FF is the
    // 16-bit -2, and 00 00 80 3F is the float 1.0. Six zeros then F0 BF, read from offset 6, is
    // the double -1.0.
    const uint8_t bytes[] = {0xFE, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF};
    TByteReader reader(bytes, sizeof bytes);
    EXPECT_EQ(reader.I16(), -2);
    EXPECT_EQ(reader.F32(), 1.0f);
    reader.Seek(6);
    EXPECT_EQ(reader.F64(), -1.0);
    // The position is now 14, the end. The At reads count from the start and find the same values
    // without failing.
    EXPECT_EQ(reader.I16At(0), -2);
    EXPECT_EQ(reader.F32At(2), 1.0f);
    EXPECT_FALSE(reader.Failed());
}

TEST(ByteReader, MovingPastTheEndFailsAndMovingBackReadsAgain)
{
    TByteReader reader(ByteReaderSample, sizeof ByteReaderSample, TByteOrder::BigEndian);
    // Seeking to the size itself is allowed and is not a failure; only the read after Seek(9)
    // fails.
    reader.Seek(8);
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_FALSE(reader.Failed());
    reader.Seek(9);
    EXPECT_EQ(reader.U8(), 0u);
    EXPECT_TRUE(reader.Failed());
    // The failure sticks, but fields inside the bytes still read.
    reader.Seek(6);
    EXPECT_EQ(reader.U16(), 0x0788u);
    EXPECT_TRUE(reader.Failed());

    TByteReader taking(ByteReaderSample, sizeof ByteReaderSample);
    // Take returns a pointer into the bytes and moves past them. Asking for 2 with 1 left returns
    // nullptr and fails.
    EXPECT_EQ(taking.Take(7), ByteReaderSample);
    EXPECT_EQ(taking.Take(2), nullptr);
    EXPECT_TRUE(taking.Failed());
    // Byte 7 was still unread before the failed Take, yet U8 now gives 0.
    EXPECT_EQ(taking.U8(), 0u);
}

TEST(ByteReader, FieldsAtAnOffsetLeaveThePositionAndFailPastTheEnd)
{
    TByteReader reader(ByteReaderSample, sizeof ByteReaderSample, TByteOrder::BigEndian);
    // The position, 1, does not shift the At offsets: U32At(4) reads bytes 4 to 7, 05 06 07 88,
    // big-endian.
    reader.Skip(1);
    EXPECT_EQ(reader.U32At(4), 0x05060788u);
    EXPECT_EQ(reader.U8At(7), 0x88u);
    EXPECT_EQ(reader.Position(), 1u);
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(reader.U16At(7), 0u);
    EXPECT_TRUE(reader.Failed());
    // Offset SIZE_MAX - 1 plus four bytes wraps past zero in size_t. The read must still fail and
    // give 0.
    EXPECT_EQ(reader.I32At(SIZE_MAX - 1), 0);
    EXPECT_EQ(reader.U16At(0), 0x0102u);
}

TEST(ByteStores, PutTheBytesTheLoadsTakeBack)
{
    struct TStoreCase {
        const char* Name;
        void (*Store)(uint8_t*, uint64_t);
        uint64_t (*Load)(const uint8_t*);
        uint64_t Value;
        std::vector<uint8_t> Bytes;
    };
    constexpr TByteOrder little = TByteOrder::LittleEndian, big = TByteOrder::BigEndian;
    const TStoreCase cases[] = {
        {"le16",
         [](uint8_t* to, uint64_t v) { Store16(to, static_cast<uint16_t>(v), little); },
         [](const uint8_t* from) -> uint64_t { return LoadLe16(from); },
         0x0102,
         {2, 1}},
        {"be16",
         [](uint8_t* to, uint64_t v) { Store16(to, static_cast<uint16_t>(v), big); },
         [](const uint8_t* from) -> uint64_t { return LoadBe16(from); },
         0x0102,
         {1, 2}},
        {"le24",
         [](uint8_t* to, uint64_t v) { StoreLe24(to, static_cast<uint32_t>(v)); },
         [](const uint8_t* from) -> uint64_t { return LoadLe24(from); },
         0x010203,
         {3, 2, 1}},
        {"le32",
         [](uint8_t* to, uint64_t v) { Store32(to, static_cast<uint32_t>(v), little); },
         [](const uint8_t* from) -> uint64_t { return LoadLe32(from); },
         0x01020304,
         {4, 3, 2, 1}},
        {"be32",
         [](uint8_t* to, uint64_t v) { Store32(to, static_cast<uint32_t>(v), big); },
         [](const uint8_t* from) -> uint64_t { return LoadBe32(from); },
         0x01020304,
         {1, 2, 3, 4}},
        {"le64",
         [](uint8_t* to, uint64_t v) { Store64(to, v, little); },
         LoadLe64,
         0x0102030405060788,
         {0x88, 7, 6, 5, 4, 3, 2, 1}},
        {"be64",
         [](uint8_t* to, uint64_t v) { Store64(to, v, big); },
         LoadBe64,
         0x0102030405060788,
         {1, 2, 3, 4, 5, 6, 7, 0x88}},
    };
    for (const TStoreCase& test : cases) {
        SCOPED_TRACE(test.Name);
        // The byte after the field stays as it was.
        std::vector<uint8_t> stored(test.Bytes.size() + 1, 0xAA);
        test.Store(stored.data(), test.Value);
        EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.end() - 1), test.Bytes);
        // A store wider than its field would overwrite this 0xAA.
        EXPECT_EQ(stored.back(), 0xAA);
        EXPECT_EQ(test.Load(stored.data()), test.Value);
    }
}

TEST(ByteReader, FitsCountsItemsWithoutOverflow)
{
    const TByteReader reader(ByteReaderSample, sizeof ByteReaderSample);
    // The first argument acts as an offset. Two 4-byte items from 0 take the 8 bytes exactly; from
    // 1 they need 9.
    EXPECT_TRUE(reader.Fits(0, 2, 4));
    EXPECT_FALSE(reader.Fits(1, 2, 4));
    EXPECT_TRUE(reader.Fits(8, 0, 4));
    EXPECT_FALSE(reader.Fits(9, 0, 4));
    // 2^62 items of 8 bytes make 2^65 bytes, which wraps to 0 in 64 bits, and Fits must still say
    // no.
    EXPECT_FALSE(reader.Fits(0, uint64_t{1} << 62, 8));
}

TEST(StreamByteReader, ReadsFieldsAndStopsAtTheStreamsEnd)
{
    TMemoryStream stream;
    stream.WriteBuffer(ByteReaderSample, sizeof ByteReaderSample);
    stream.SetPosition(1);
    // The reader starts where the stream stands, at 1, so the first U16 reads 02 03.
    TStreamByteReader reader(stream, TByteOrder::BigEndian);
    EXPECT_EQ(reader.U16(), 0x0203u);
    reader.SetOrder(TByteOrder::LittleEndian);
    EXPECT_EQ(reader.U32(), 0x07060504u);
    EXPECT_EQ(reader.Remaining(), 1);
    EXPECT_FALSE(reader.Failed());
    // Two bytes asked, one there: nothing is read and nothing more will be.
    EXPECT_EQ(reader.U16(), 0u);
    EXPECT_TRUE(reader.Failed());
    // The failed U16 consumed nothing, leaving the stream at 7. After the failure, U8 reads
    // nothing either, although byte 0x88 is there.
    EXPECT_EQ(stream.Position(), 7);
    EXPECT_EQ(reader.U8(), 0u);
    EXPECT_EQ(stream.Position(), 7);
    // Moving back inside the stream reads again; past its end fails.
    reader.Seek(6);
    EXPECT_EQ(reader.U16(), 0x8807u);
    // Unlike TByteReader, whose flag stuck, this reader reads false again after Seek(6). Bytes 07
    // 88 read little-endian give 0x8807.
    EXPECT_FALSE(reader.Failed());
    reader.Seek(9);
    EXPECT_TRUE(reader.Failed());
    // Seek(9) fails at once, with no read, and leaves the stream at its end, 8.
    EXPECT_EQ(stream.Position(), 8);
}

TEST(BitReader, ReadsBitsAcrossByteBoundariesInEitherOrder)
{
    const uint8_t bytes[] = {0b1010'0001, 0b1100'0011, 0xFF};
    TBitReader msb(bytes);
    EXPECT_EQ(msb.Read(3), 0b101u);
    EXPECT_EQ(msb.Read(7), 0b00'0011'1u); // five bits of the first byte, two of the second
    // Peek from bit 10 sees the low six bits of the second byte, 000011, then 0xFF, then zeros
    // past the end. It moves nothing, and the check below shows it set no failure.
    EXPECT_EQ(msb.Peek(32), 0b0000'1111'1111'1100'0000'0000'0000'0000u);
    EXPECT_EQ(msb.Position(), 10);
    msb.AlignToByte();
    EXPECT_EQ(msb.Position(), 16);
    EXPECT_EQ(msb.Read(8), 0xFFu);
    EXPECT_TRUE(msb.AtEnd());
    EXPECT_FALSE(msb.Failed());

    EXPECT_EQ(msb.Read(0), 0u);
    EXPECT_FALSE(msb.Failed());

    TBitReader lsb(bytes, TBitOrder::LsbFirst);
    // LSB first takes each byte's low bits first, putting each new bit below those already read.
    // Bits 1,0,0,0 of the first byte give 0b1000. Its bits 4 to 7 (0,1,0,1), then the second
    // byte's bits 0 to 3 (1,1,0,0), give 0b01011100.
    EXPECT_EQ(lsb.Read(4), 0b1000u);
    EXPECT_EQ(lsb.Read(8), 0b0101'1100u);
    EXPECT_FALSE(lsb.Failed());
}

TEST(BitReader, BitsPastTheEndReadAsZeroAndFail)
{
    const uint8_t bytes[] = {0xFF};
    // With 6 as the third argument only two bits are left, so four bits come out as 11 then two
    // zeros. Peek does not fail here, but Read does.
    TBitReader reader(bytes, TBitOrder::MsbFirst, 6);
    EXPECT_EQ(reader.Peek(4), 0b1100u);
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(reader.Read(4), 0b1100u);
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(reader.Bit(), 0u);

    TBitReader empty(std::span<const uint8_t>{});
    EXPECT_TRUE(empty.AtEnd());
    EXPECT_EQ(empty.Bit(), 0u);
    EXPECT_TRUE(empty.Failed());
}

} // namespace
