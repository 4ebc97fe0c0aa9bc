#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "synth/synthtypes.h"

// Whole files and the little-endian fields in them.
namespace testsupport {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);
uint16_t U16At(const std::vector<uint8_t>& bytes, std::size_t offset);
uint32_t U32At(const std::vector<uint8_t>& bytes, std::size_t offset);
std::string TextAt(const std::vector<uint8_t>& bytes, std::size_t offset, std::size_t length);
// Little-endian 16-bit samples from offset on; count of them, or all there are when count is
// left out.
PAudio SamplesAt(const std::vector<uint8_t>& bytes, std::size_t offset, std::size_t count);
PAudio SamplesAt(const std::vector<uint8_t>& bytes, std::size_t offset = 0);

}  // namespace testsupport
