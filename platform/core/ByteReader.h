#pragma once
// Numbers as binary formats store them, low byte first or high byte first,
// read from bytes in memory or from a stream, and stored into bytes. A read
// past the end yields zeros and marks the reader failed; every later read
// yields zeros too until the reader is moved back inside its bytes. So a
// parser reads a whole record, checks Failed() once, and says in its own
// words what was damaged.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

class TStream;

enum class TByteOrder { LittleEndian, BigEndian };

// Loads from bytes the caller has already checked are there, for the rows of
// pixels where a bounded reader per sample would cost too much.
constexpr uint16_t LoadLe16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
constexpr uint16_t LoadBe16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }
// Three bytes, as pixels of 24-bit rows hold them.
constexpr uint32_t LoadLe24(const uint8_t* bytes)
{
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16;
}
constexpr uint32_t LoadLe32(const uint8_t* bytes)
{
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}
constexpr uint32_t LoadBe32(const uint8_t* bytes)
{
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}
constexpr uint64_t LoadLe64(const uint8_t* bytes) { return LoadLe32(bytes) | uint64_t{LoadLe32(bytes + 4)} << 32; }
constexpr uint64_t LoadBe64(const uint8_t* bytes) { return uint64_t{LoadBe32(bytes)} << 32 | LoadBe32(bytes + 4); }
constexpr uint16_t Load16(const uint8_t* bytes, TByteOrder order)
{
    return order == TByteOrder::LittleEndian ? LoadLe16(bytes) : LoadBe16(bytes);
}
constexpr uint32_t Load32(const uint8_t* bytes, TByteOrder order)
{
    return order == TByteOrder::LittleEndian ? LoadLe32(bytes) : LoadBe32(bytes);
}
constexpr uint64_t Load64(const uint8_t* bytes, TByteOrder order)
{
    return order == TByteOrder::LittleEndian ? LoadLe64(bytes) : LoadBe64(bytes);
}

// The loads' counterparts, into bytes the caller has already made room for.
constexpr void StoreLe16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}
constexpr void StoreBe16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value >> 8);
    bytes[1] = static_cast<uint8_t>(value);
}
constexpr void StoreLe24(uint8_t* bytes, uint32_t value)
{
    StoreLe16(bytes, static_cast<uint16_t>(value));
    bytes[2] = static_cast<uint8_t>(value >> 16);
}
constexpr void StoreLe32(uint8_t* bytes, uint32_t value)
{
    StoreLe16(bytes, static_cast<uint16_t>(value));
    StoreLe16(bytes + 2, static_cast<uint16_t>(value >> 16));
}
constexpr void StoreBe32(uint8_t* bytes, uint32_t value)
{
    StoreBe16(bytes, static_cast<uint16_t>(value >> 16));
    StoreBe16(bytes + 2, static_cast<uint16_t>(value));
}
constexpr void StoreLe64(uint8_t* bytes, uint64_t value)
{
    StoreLe32(bytes, static_cast<uint32_t>(value));
    StoreLe32(bytes + 4, static_cast<uint32_t>(value >> 32));
}
constexpr void StoreBe64(uint8_t* bytes, uint64_t value)
{
    StoreBe32(bytes, static_cast<uint32_t>(value >> 32));
    StoreBe32(bytes + 4, static_cast<uint32_t>(value));
}
constexpr void Store16(uint8_t* bytes, uint16_t value, TByteOrder order)
{
    order == TByteOrder::LittleEndian ? StoreLe16(bytes, value) : StoreBe16(bytes, value);
}
constexpr void Store32(uint8_t* bytes, uint32_t value, TByteOrder order)
{
    order == TByteOrder::LittleEndian ? StoreLe32(bytes, value) : StoreBe32(bytes, value);
}
constexpr void Store64(uint8_t* bytes, uint64_t value, TByteOrder order)
{
    order == TByteOrder::LittleEndian ? StoreLe64(bytes, value) : StoreBe64(bytes, value);
}

// The typed reads both readers share; `Source` supplies Fetch(to, count),
// which fills `to` with the next bytes or with zeros when they are not there.
template <class Source>
class TEndianReads {
public:
    TByteOrder Order() const { return order_; }
    void SetOrder(TByteOrder order) { order_ = order; }

    uint8_t U8()
    {
        uint8_t byte = 0;
        Fetch(&byte, 1);
        return byte;
    }
    bool Flag() { return U8() != 0; }
    uint16_t U16()
    {
        uint8_t bytes[2];
        Fetch(bytes, 2);
        return Load16(bytes, order_);
    }
    uint32_t U32()
    {
        uint8_t bytes[4];
        Fetch(bytes, 4);
        return Load32(bytes, order_);
    }
    uint64_t U64()
    {
        uint8_t bytes[8];
        Fetch(bytes, 8);
        return Load64(bytes, order_);
    }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64() { return static_cast<int64_t>(U64()); }
    float F32() { return std::bit_cast<float>(U32()); }
    double F64() { return std::bit_cast<double>(U64()); }

protected:
    explicit TEndianReads(TByteOrder order) : order_(order) {}

private:
    void Fetch(uint8_t* to, size_t count) { static_cast<Source*>(this)->Fetch(to, count); }

    TByteOrder order_;
};

// Reads fields in order from bytes held in memory, which it does not own.
class TByteReader : public TEndianReads<TByteReader> {
public:
    explicit TByteReader(std::span<const uint8_t> bytes, TByteOrder order = TByteOrder::LittleEndian)
        : TEndianReads(order), bytes_(bytes)
    {}
    TByteReader(const uint8_t* data, size_t size, TByteOrder order = TByteOrder::LittleEndian)
        : TByteReader(std::span<const uint8_t>(data, size), order)
    {}

    bool Failed() const { return failed_; }
    size_t Size() const { return bytes_.size(); }
    size_t Position() const { return position_; }
    size_t Remaining() const { return bytes_.size() - position_; }
    const uint8_t* Here() const { return bytes_.data() + position_; }
    // True when `count` items of `itemSize` bytes lie from the offset on.
    bool Fits(size_t offset, uint64_t count, size_t itemSize) const
    {
        return offset <= bytes_.size() && count <= (bytes_.size() - offset) / (itemSize == 0 ? 1 : itemSize);
    }

    const uint8_t* Data() const { return bytes_.data(); }
    // Moves to the offset; an offset past the end fails the reader.
    void Seek(size_t offset)
    {
        if (offset > bytes_.size())
            Fail();
        else
            position_ = offset;
    }
    void Skip(size_t count) { Take(count); }
    // The next `count` bytes, or nullptr when fewer are left.
    const uint8_t* Take(size_t count)
    {
        if (count > Remaining()) {
            Fail();
            return nullptr;
        }
        const uint8_t* at = Here();
        position_ += count;
        return at;
    }
    void Fetch(uint8_t* to, size_t count)
    {
        if (const uint8_t* from = Take(count))
            std::memcpy(to, from, count);
        else
            std::memset(to, 0, count);
    }
    // Fields at an offset, for records laid out by offsets; the position
    // stays where it is unless the field is not there.
    uint8_t U8At(size_t offset) { return FetchAt<1>(offset)[0]; }
    uint16_t U16At(size_t offset) { return Load16(FetchAt<2>(offset).data(), Order()); }
    int16_t I16At(size_t offset) { return static_cast<int16_t>(U16At(offset)); }
    uint32_t U32At(size_t offset) { return Load32(FetchAt<4>(offset).data(), Order()); }
    int32_t I32At(size_t offset) { return static_cast<int32_t>(U32At(offset)); }
    float F32At(size_t offset) { return std::bit_cast<float>(U32At(offset)); }
    // For a field that read well but holds what cannot be: reads as past the end.
    void Fail()
    {
        failed_ = true;
        position_ = bytes_.size();
    }

private:
    template <size_t Count>
    std::array<uint8_t, Count> FetchAt(size_t offset)
    {
        std::array<uint8_t, Count> field{};
        if (Fits(offset, 1, Count))
            std::memcpy(field.data(), bytes_.data() + offset, Count);
        else
            Fail();
        return field;
    }

    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
    bool failed_ = false;
};

// Reads fields in order from a stream; after a short read it reads no more.
class TStreamByteReader : public TEndianReads<TStreamByteReader> {
public:
    explicit TStreamByteReader(TStream& stream, TByteOrder order = TByteOrder::LittleEndian);

    bool Failed() const { return failed_; }
    TStream& Stream() { return stream_; }
    int64_t Size() const { return size_; }
    int64_t Remaining();
    // Moves to the position and reads from there again, whatever failed
    // before; a position outside the stream fails the reader.
    void Seek(int64_t position);
    // Fills `to` with `count` bytes; false (and failed) when fewer are left.
    bool Read(void* to, int64_t count);
    void Fetch(uint8_t* to, size_t count)
    {
        if (!Read(to, static_cast<int64_t>(count)))
            std::memset(to, 0, count);
    }
    // For a field that read well but holds what cannot be: reads as past the end.
    void Fail() { failed_ = true; }

private:
    TStream& stream_;
    int64_t size_;
    bool failed_ = false;
};
