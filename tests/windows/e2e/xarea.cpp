// Reads an area of a real X server's screen, for the checks of what a program drew there.
//   xarea colours X Y W H          each colour in the area (RRGGBB) and how many pixels have it
//   xarea rows X Y W H RRGGBB      per column of the area that has the colour, "COLUMN: ROW..."
//                                  (rows and columns counted from the area's corner)
//   xarea hash X Y W H             one number from all the area's pixels, to tell a change
//   xarea text X Y W H             whether the dark ink in the area is text in real glyphs: a
//                                  missing glyph is drawn as the same box (or "?") for every
//                                  character, so the ink of a line of them repeats with the
//                                  advance; exits 1 for no ink or ink that repeats
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Area {
  int width = 0, height = 0;
  std::vector<unsigned long> pixels;  // 0xRRGGBB, row by row
  unsigned long At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

bool Grab(Display* display, int x, int y, int width, int height, Area& area) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return false;
  area.width = width;
  area.height = height;
  area.pixels.clear();
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      area.pixels.push_back(XGetPixel(image, column, row) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return true;
}

bool Dark(unsigned long rgb) {
  const unsigned long r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return r * 299 + g * 587 + b * 114 < 128 * 1000;
}

int Text(const Area& area) {
  // Each column's ink as a string of its rows, so that columns compare whole.
  std::vector<std::string> ink(static_cast<std::size_t>(area.width));
  int first = -1, last = -1;
  for (int column = 0; column < area.width; ++column) {
    std::string& rows = ink[static_cast<std::size_t>(column)];
    for (int row = 0; row < area.height; ++row) rows += Dark(area.At(column, row)) ? '#' : '.';
    if (rows.find('#') != std::string::npos) {
      if (first < 0) first = column;
      last = column;
    }
  }
  if (first < 0) {
    std::printf("no ink\n");
    return 1;
  }
  const int span = last - first + 1;
  // Two boxes repeat over one box's width, some two thirds of the span: a period is looked for
  // wherever the columns it compares are half of it or more.
  for (int period = 3; 2 * (span - period) >= period; ++period) {
    bool repeats = true;
    for (int column = first; column + period <= last && repeats; ++column) {
      repeats =
          ink[static_cast<std::size_t>(column)] == ink[static_cast<std::size_t>(column + period)];
    }
    if (repeats) {
      std::printf(
          "ink over %d columns repeats every %d columns: the same glyph for each character\n", span,
          period);
      return 1;
    }
  }
  std::printf("ink over %d columns, repeating nowhere\n", span);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: xarea colours|rows|hash|text X Y W H [RRGGBB]\n");
    return 2;
  }
  const std::string command = argv[1];
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);
  if (width <= 0 || height <= 0) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xarea: cannot open display \"%s\"\n", XDisplayName(nullptr));
    return 2;
  }
  Area area;
  const bool grabbed = Grab(display, x, y, width, height, area);
  XCloseDisplay(display);
  if (!grabbed) {
    std::fprintf(stderr, "xarea: cannot read %dx%d at (%d, %d)\n", width, height, x, y);
    return 2;
  }

  if (command == "colours") {
    std::map<unsigned long, long> counts;
    for (unsigned long pixel : area.pixels) ++counts[pixel];
    for (const auto& [colour, count] : counts) std::printf("%06lX %ld\n", colour, count);
  } else if (command == "rows" && argc >= 7) {
    const unsigned long wanted = std::strtoul(argv[6], nullptr, 16);
    for (int column = 0; column < width; ++column) {
      std::string rows;
      for (int row = 0; row < height; ++row) {
        if (area.At(column, row) == wanted) rows += " " + std::to_string(row);
      }
      if (!rows.empty()) std::printf("%d:%s\n", column, rows.c_str());
    }
  } else if (command == "hash") {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned long pixel : area.pixels) {
      for (int shift = 0; shift < 24; shift += 8) {
        hash = (hash ^ ((pixel >> shift) & 0xFF)) * 1099511628211ull;
      }
    }
    std::printf("%016llx\n", static_cast<unsigned long long>(hash));
  } else if (command == "text") {
    return Text(area);
  } else {
    return 2;
  }
  return 0;
}
