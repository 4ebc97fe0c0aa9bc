/*
 * Puts a recording page at Module.page and reads its records back into C++. View and device calls
 * are pushed onto JavaScript arrays; List fetches the text entries as one joined string and splits
 * it again, while Writes copies each sample block into a vector sized beforehand. Install has to
 * come first, since the other calls, except Intervals, use the object it makes.
 */
#include "fakepage.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <sstream>

namespace {

// clang-format off
EM_JS(void, fake_install, (), {
  var page = {viewCalls: [], deviceCalls: [], writes: [], refusal: ""};
  page.view = {
    setCaption: function(name, text) { page.viewCalls.push("caption " + name + " " + text); },
    showWarning: function(title, text) { page.viewCalls.push("warning " + title + "|" + text); },
    save: function(filter, pattern) { page.viewCalls.push("save " + filter + "|" + pattern); },
    drawTrace: function() { page.viewCalls.push("draw"); },
  };
  page.device = {
    open: function(device, handle) {
      page.deviceCalls.push("open " + handle);
      // Kept because write is not told the device: each recorded block carries the one opened
      // last.
      page.device.owner = device;
      return page.refusal;
    },
    write: function(handle, header, samples) {
      page.deviceCalls.push("write " + handle);
      // Int16Array.from copies, so the record keeps the block as it was at the write even if its
      // buffer is refilled later.
      page.writes.push({handle: handle, header: header, device: page.device.owner,
                        samples: Int16Array.from(samples)});
    },
    reset: function(handle) { page.deviceCalls.push("reset " + handle); },
    close: function(handle) { page.deviceCalls.push("close " + handle); },
  };
  Module.page = page;
});

EM_JS(void, fake_refuse_open, (const char* reason), {
  Module.page.refusal = UTF8ToString(reason);
});

// A list of the page's, its entries apart by the record separator (malloc'd): a warning's text
// has lines of its own.
EM_JS(char*, fake_list, (const char* name), {
  var text = Module.page[UTF8ToString(name)].join(String.fromCharCode(30));
  var size = lengthBytesUTF8(text) + 1;
  var at = _malloc(size);
  stringToUTF8(text, at, size);
  return at;
});

EM_JS(int, fake_write_count, (), { return Module.page.writes.length; });

EM_JS(int, fake_write_size, (int i), { return Module.page.writes[i].samples.length; });

// The heap views are indexed by element, not by byte, hence the shifts: address 1000 is index 500
// in HEAP16 and 250 in HEAPU32. samples must already have room for fake_write_size(i) values.
EM_JS(void, fake_write_at, (int i, int16_t* samples, uintptr_t* header, uintptr_t* device,
                            intptr_t* handle), {
  var w = Module.page.writes[i];
  HEAP16.set(w.samples, samples >> 1);
  HEAPU32[header >> 2] = w.header;
  HEAPU32[device >> 2] = w.device;
  HEAP32[handle >> 2] = w.handle;
});

// Read from Module itself, not from the page object, so Install does not reset it.
EM_JS(int, fake_intervals, (), { return Module.intervals ? Module.intervals.size : 0; });
// clang-format on

std::vector<std::string> List(const char* name) {
  char* text = fake_list(name);
  // The stream holds its own copy, so the malloc'd text can be freed before it is read.
  std::istringstream in(text);
  std::free(text);
  std::vector<std::string> lines;
  // An empty list arrives as an empty string, from which getline reads nothing, so the result is
  // empty too.
  for (std::string line; std::getline(in, line, '\x1e');) lines.push_back(line);
  return lines;
}

}  // namespace

namespace fakepage {

void Install() {
  fake_install();
}

void RefuseOpen(const std::string& reason) {
  fake_refuse_open(reason.c_str());
}

std::vector<std::string> ViewCalls() {
  return List("viewCalls");
}

std::vector<std::string> DeviceCalls() {
  return List("deviceCalls");
}

std::vector<Written> Writes() {
  std::vector<Written> writes;
  for (int i = 0; i < fake_write_count(); ++i) {
    Written w;
    w.samples.resize(static_cast<std::size_t>(fake_write_size(i)));
    fake_write_at(i, w.samples.data(), &w.header, &w.device, &w.handle);
    writes.push_back(std::move(w));
  }
  return writes;
}

int Intervals() {
  return fake_intervals();
}

}  // namespace fakepage
