#pragma once
// Records as bytes: what a memory stream holds, a stream refilled with given
// bytes, and the fixture files the tests keep beside them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Streams.h"
#include "testing/Files.h"

// Everything the stream holds, wherever it stands.
inline std::vector<uint8_t> StreamBytes(TMemoryStream& stream)
{
    const auto* data = static_cast<const uint8_t*>(stream.Memory());
    return {data, data + stream.Size()};
}

// The stream then holds `bytes` alone and stands at their start.
inline void RefillStream(TMemoryStream& stream, const std::vector<uint8_t>& bytes)
{
    stream.Clear();
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
}

// tests/<room>/fixtures/<name>.
inline std::vector<uint8_t> FixtureBytes(const std::string& room, const std::string& name)
{
    return FileBytes(std::filesystem::path(TEST_SOURCE_DIR) / room / "fixtures" / name);
}
