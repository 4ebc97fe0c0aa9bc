// Makes the Windows icon file from the program's own 32 x 32 picture (desktop/icon.xpm), on the
// build machine:   makeico FILE.ico
// The 32 x 32 picture in 16 colours (4 bits, the 16 basic colours), as the title bar has it, and
// the other sizes Windows asks for (the taskbar, Explorer, the Start menu, high densities) in 32
// bits, scaled without smoothing so that the few flat colours and hard edges stay.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "desktop/icon.xpm"

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// The 16 basic colours in the order of Windows' 16-colour palette.
constexpr std::array<Rgb, 16> kPalette{{{0, 0, 0},
                                        {128, 0, 0},
                                        {0, 128, 0},
                                        {128, 128, 0},
                                        {0, 0, 128},
                                        {128, 0, 128},
                                        {0, 128, 128},
                                        {192, 192, 192},
                                        {128, 128, 128},
                                        {255, 0, 0},
                                        {0, 255, 0},
                                        {255, 255, 0},
                                        {0, 0, 255},
                                        {255, 0, 255},
                                        {0, 255, 255},
                                        {255, 255, 255}}};

// Little-endian, from the low 16 bits of v: 0x1234 becomes the bytes 34 12.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The picture's pixels, by palette index.
bool ReadPicture(std::vector<int>& pixels, int& size) {
  int width = 0, height = 0, colours = 0, perPixel = 0;
  // The first string of an XPM gives width, height, number of colours and characters per pixel.
  // One character per pixel is required because index is keyed by a single char.
  if (std::sscanf(kIconXpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 ||
      width != 32 || height != 32 || perPixel != 1) {
    return false;
  }
  std::map<char, int> index;
  for (int c = 0; c < colours; ++c) {
    // The colour strings follow, key character first. "X c #800000" reads as 0x800000, splits into
    // 128, 0, 0 and so maps X to palette index 1. The match is exact, with no nearest colour.
    const char* line = kIconXpm[1 + c];
    unsigned rgb = 0;
    if (std::sscanf(line + 1, " c #%6x", &rgb) != 1) return false;
    const Rgb colour{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                     static_cast<uint8_t>(rgb)};
    int found = -1;
    for (std::size_t p = 0; p < kPalette.size(); ++p) {
      if (kPalette[p].r == colour.r && kPalette[p].g == colour.g && kPalette[p].b == colour.b) {
        found = static_cast<int>(p);
      }
    }
    if (found < 0) {
      std::fprintf(stderr, "makeico: %06X is not one of the 16 basic colours\n", rgb);
      return false;
    }
    index[line[0]] = found;
  }
  for (int y = 0; y < height; ++y) {
    // The rows come after the header and the colours: with 4 colours, row 0 is string 5.
    const char* row = kIconXpm[1 + colours + y];
    if (std::strlen(row) != static_cast<std::size_t>(width)) return false;
    for (int x = 0; x < width; ++x) {
      // Checked first, because index[] would insert an unknown character as 0, which is black.
      if (index.count(row[x]) == 0) return false;
      pixels.push_back(index[row[x]]);
    }
  }
  // By now 32 * 32 = 1024 indexes have been added, top row first, the order in which Image and Png
  // look pixels up.
  size = width;
  return true;
}

// One image of the file: a bitmap header, the pixels bottom row first, and an all-opaque mask.
std::vector<uint8_t> Image(const std::vector<int>& picture, int source, int size, int bits) {
  std::vector<uint8_t> out;
  // The 40-byte bitmap header. The six zeros that end it mean no compression, no stated image size
  // or resolution, and the full number of colours for the depth.
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(size));
  Put32(out, static_cast<uint32_t>(size * 2));  // the colours and the mask
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  if (bits == 4) {
    // Bitmaps store blue first and a reserved fourth byte, unlike the PNG palette further down.
    for (const Rgb& c : kPalette) out.insert(out.end(), {c.b, c.g, c.r, 0});
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < size; ++x) {
      // Takes the nearest source pixel. The row is divided before it is multiplied by source, so
      // that it stays a whole row: at size 48, y = 47 gives row 31, which starts at index 992.
      const int p =
          picture[static_cast<std::size_t>((y * source / size) * source + x * source / size)];
      if (bits == 4) {
        // Two pixels share a byte, the left one in the high half: indexes 1 and 9 make 0x19.
        if (x % 2 == 0) {
          row.push_back(static_cast<uint8_t>(p << 4));
        } else {
          row.back() = static_cast<uint8_t>(row.back() | p);
        }
      } else {
        const Rgb& c = kPalette[static_cast<std::size_t>(p)];
        row.insert(row.end(), {c.b, c.g, c.r, 255});
      }
    }
    while (row.size() % 4 != 0) row.push_back(0);
    out.insert(out.end(), row.begin(), row.end());
  }
  // The mask has one bit a pixel in rows padded to 32 bits: a width of 16 takes 4 bytes a row, 48
  // takes 8. A zero bit shows the colour.
  const std::size_t maskRow = ((static_cast<std::size_t>(size) + 31) / 32) * 4;
  out.insert(out.end(), maskRow * static_cast<std::size_t>(size), 0);
  return out;
}

// The CRC-32 that PNG uses, a bit at a time. As crc is inverted on the way in and out, an earlier
// result can be passed in to go on with more data.
uint32_t Crc32(const uint8_t* data, std::size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones or zero, so the polynomial is applied just when the bit shifted
    // out is 1.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG and the zlib checksum put the high byte first: 256 becomes 00 00 01 00.
void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers the type and the data. type must
// have at least four characters.
void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  PutBig32(png, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  png.insert(png.end(), typed.begin(), typed.end());
  PutBig32(png, Crc32(typed.data(), typed.size()));
}

// The large picture as PNG, which Windows takes for 256 x 256 entries: 4 bits a pixel over the 16
// colours, in zlib's stored blocks (a fifth of the 32-bit bitmap's size, with no compressor).
std::vector<uint8_t> Png(const std::vector<int>& picture, int source, int size) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);  // no filter
    // Two columns go into each byte, so size has to be even. At 256 a row is 1 + 128 = 129 bytes
    // and the whole picture 33024.
    for (int x = 0; x < size; x += 2) {
      const auto at = [&](int column) {
        return picture[static_cast<std::size_t>((y * source / size) * source +
                                                column * source / size)];
      };
      raw.push_back(static_cast<uint8_t>(at(x) << 4 | at(x + 1)));
    }
  }
  // The zlib header: read as one number, 0x7801 = 30721 is 31 * 991, a multiple of 31 as the
  // format demands.
  std::vector<uint8_t> zlib{0x78, 0x01};
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    const std::size_t block = std::min<std::size_t>(65535, raw.size() - at);
    // A stored block starts with a byte that is 1 for the last block, then its length and the
    // complement, both little-endian. 33024 is 0x8100, so 00 81 and FF 7E follow. The length field
    // has 16 bits, hence blocks of at most 65535.
    zlib.push_back(at + block == raw.size() ? 1 : 0);
    Put16(zlib, static_cast<uint32_t>(block));
    Put16(zlib, static_cast<uint32_t>(~block & 0xFFFF));
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                raw.begin() + static_cast<std::ptrdiff_t>(at + block));
  }
  // Adler-32, taken over the raw bytes and not over the block headers.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(zlib, b << 16 | a);

  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBig32(header, static_cast<uint32_t>(size));
  PutBig32(header, static_cast<uint32_t>(size));
  header.insert(header.end(), {4, 3, 0, 0, 0});  // 4 bits, palette
  Chunk(png, "IHDR", header);
  std::vector<uint8_t> palette;
  for (const Rgb& c : kPalette) palette.insert(palette.end(), {c.r, c.g, c.b});
  // The palette has to stand before the image data.
  Chunk(png, "PLTE", palette);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeico FILE.ico\n");
    return 2;
  }
  std::vector<int> picture;
  int source = 0;
  if (!ReadPicture(picture, source)) {
    std::fprintf(stderr, "makeico: the picture is not 32 x 32 in the 16 basic colours\n");
    return 1;
  }
  struct Entry {
    int size, bits;
  };
  const Entry entries[] = {{32, 4},  {16, 32}, {20, 32}, {24, 32}, {32, 32},
                           {40, 32}, {48, 32}, {64, 32}, {256, 4}};
  std::vector<std::vector<uint8_t>> images;
  for (const Entry& e : entries) {
    // Png writes 4 bits a pixel whatever the entry says, so the 256 entry in the table must say 4
    // too.
    images.push_back(e.size == 256 ? Png(picture, source, e.size)
                                   : Image(picture, source, e.size, e.bits));
  }

  std::vector<uint8_t> file;
  Put16(file, 0);
  Put16(file, 1);  // an icon
  Put16(file, static_cast<uint32_t>(images.size()));
  // The first image follows the 6-byte header and a 16-byte entry for each image: with nine, at 6
  // + 144 = 150.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Entry& e = entries[i];
    // Width and height have one byte each, and 0 stands for 256.
    file.push_back(static_cast<uint8_t>(e.size == 256 ? 0 : e.size));
    file.push_back(static_cast<uint8_t>(e.size == 256 ? 0 : e.size));
    file.push_back(static_cast<uint8_t>(e.bits == 4 ? 16 : 0));
    file.push_back(0);
    Put16(file, 1);
    Put16(file, static_cast<uint32_t>(e.bits));
    Put32(file, static_cast<uint32_t>(images[i].size()));
    Put32(file, offset);
    // The offsets add up in the order of the entries, so the images must be appended in that same
    // order.
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());

  // Closing counts as part of the write, since buffered bytes may fail to reach the disk only
  // then.
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "makeico: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
