/*
 * Moves whole files to and from memory and decodes little-endian fields from the bytes. The wider
 * readers build on U16At, whose checked at() throws std::out_of_range past the end, while TextAt
 * answers with a marker text.
 */
#include "support/bytes.h"

#include <fstream>
#include <iterator>

namespace testsupport {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

uint16_t U16At(const std::vector<uint8_t>& bytes, std::size_t offset) {
  // Low byte first: 0x34, 0x12 gives 0x1234.
  return static_cast<uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

uint32_t U32At(const std::vector<uint8_t>& bytes, std::size_t offset) {
  return U16At(bytes, offset) | static_cast<uint32_t>(U16At(bytes, offset + 2)) << 16;
}

std::string TextAt(const std::vector<uint8_t>& bytes, std::size_t offset, std::size_t length) {
  if (offset + length > bytes.size()) return "<beyond the end>";
  return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
          bytes.begin() + static_cast<std::ptrdiff_t>(offset + length)};
}

PAudio SamplesAt(const std::vector<uint8_t>& bytes, std::size_t offset, std::size_t count) {
  PAudio samples(count);
  for (std::size_t k = 0; k < count; ++k) {
    samples[k] = static_cast<int16_t>(U16At(bytes, offset + 2 * k));
  }
  return samples;
}

PAudio SamplesAt(const std::vector<uint8_t>& bytes, std::size_t offset) {
  // An odd last byte is dropped: 7 bytes from offset 2 give 5 / 2 = 2 samples. The comparison
  // keeps the unsigned subtraction from wrapping.
  return SamplesAt(bytes, offset, offset < bytes.size() ? (bytes.size() - offset) / 2 : 0);
}

}  // namespace testsupport
