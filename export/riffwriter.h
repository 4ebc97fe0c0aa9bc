#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Builds RIFF chunks in memory. A chunk is a 4-byte id, a 32-bit little-endian size and its data;
// RIFF and LIST chunks start their data with a 4-byte type word. The size counts the data (the
// type word included) but not the 8-byte header. An odd-sized chunk is followed by one zero pad
// byte, which its own size leaves out and the enclosing chunk's size takes in.
class RiffWriter {
 public:
  // Writes the id, a size placeholder and, if given, the type word, and opens the chunk.
  void BeginChunk(std::string_view id, std::string_view type = {});
  // Closes the innermost open chunk: size = end - (start + 8), a pad byte after an odd size, and
  // the size written over the placeholder.
  void EndChunk();

  void WriteBytes(std::span<const uint8_t> data);
  void WriteText(std::string_view text);  // one byte per character, no terminator
  void WriteU16(uint16_t value);
  void WriteU32(uint32_t value);

  // The finished bytes; every chunk must be closed.
  const std::vector<uint8_t>& Bytes() const;

 private:
  void PutU32At(std::size_t offset, uint32_t value);

  std::vector<uint8_t> bytes_;
  std::vector<std::size_t> open_;  // header offsets of the open chunks, innermost last
};
