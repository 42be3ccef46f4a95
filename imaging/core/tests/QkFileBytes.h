#pragma once
// A whole file's bytes, for the tests that compare, alter or feed stored and
// written files.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Empty when the file cannot be read.
inline std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
