/*
 * Appends to one growing byte vector while a stack of header offsets tracks nesting: BeginChunk
 * pushes, EndChunk pops and patches the size, so the two calls must pair up before Bytes() is
 * read.
 */
#include "export/riffwriter.h"

#include <cassert>
#include <limits>

void RiffWriter::BeginChunk(std::string_view id, std::string_view type) {
  assert(id.size() == 4 && (type.empty() || type.size() == 4));
  // An offset stays valid when bytes_ reallocates; a pointer would not.
  open_.push_back(bytes_.size());
  WriteText(id);
  WriteU32(0);  // placeholder until EndChunk knows the size
  WriteText(type);
}

void RiffWriter::EndChunk() {
  assert(!open_.empty());
  const std::size_t start = open_.back();
  open_.pop_back();
  // With start 12 and the end at 36, size = 36 - 20 = 16.
  const std::size_t size = bytes_.size() - (start + 8);
  assert(size <= std::numeric_limits<uint32_t>::max());
  if (size % 2 != 0) bytes_.push_back(0);
  PutU32At(start + 4, static_cast<uint32_t>(size));
}

void RiffWriter::WriteBytes(std::span<const uint8_t> data) {
  bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void RiffWriter::WriteText(std::string_view text) {
  for (char c : text) bytes_.push_back(static_cast<uint8_t>(c));
}

void RiffWriter::WriteU16(uint16_t value) {
  bytes_.push_back(static_cast<uint8_t>(value & 0xFF));
  bytes_.push_back(static_cast<uint8_t>(value >> 8));
}

void RiffWriter::WriteU32(uint32_t value) {
  WriteU16(static_cast<uint16_t>(value & 0xFFFF));
  WriteU16(static_cast<uint16_t>(value >> 16));
}

const std::vector<uint8_t>& RiffWriter::Bytes() const {
  assert(open_.empty());
  return bytes_;
}

void RiffWriter::PutU32At(std::size_t offset, uint32_t value) {
  // Lowest byte first, as WriteU32 does: 0x01020304 becomes 04 03 02 01.
  for (std::size_t k = 0; k < 4; ++k) bytes_[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}
