/*
 * Exports the C functions through which the page's script drives a single synthesizer session.
 * synth_create has to come first; until then the calls that need a session do nothing or give null
 * or zero. A slider's position is turned into a value, stored in the session and shown in its
 * caption before the rebuild and the drawing of the trace. Points and file bytes are handed out as
 * pointers into the module's memory, with their length from a separate call.
 */
#include "web/binding.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "session/windowlayout.h"
#include "web/pagelayout.h"
#include "web/webeventloop.h"
#include "web/webview.h"
#include "web/workletwaveout.h"

namespace {

// The caption that shows the base frequency.
constexpr std::string_view kBaseFreqCaption = "Label0";

struct Page {
  WebEventLoop loop;
  WebView view;
  std::unique_ptr<SynthSession> session;
  // Keeps the rendered bytes alive between synth_save_render and synth_save_bytes.
  std::vector<uint8_t> file;
};

// Lives as long as the page: nothing is torn down when the module's runtime exits.
Page& ThePage() {
  static Page* page = new Page;
  return *page;
}

void ShowLevel(const WindowLayout::Level& level) {
  Page& page = ThePage();
  page.view.SetCaption(level.caption, std::to_string(page.session->Synth().Amp[level.index]));
}

void ShowBaseFreq() {
  Page& page = ThePage();
  page.view.SetCaption(kBaseFreqCaption, std::to_string(page.session->Synth().BaseFreq) +
                                             std::string(WindowLayout::kHzSuffix));
}

}  // namespace

SynthSession* PageSession() {
  return ThePage().session.get();
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* synth_layout_json() {
  // Static, so the returned pointer stays valid after the call.
  static const std::string json = PageLayout::Json();
  return json.c_str();
}

EMSCRIPTEN_KEEPALIVE void synth_create() {
  Page& page = ThePage();
  // The old session is destroyed before its successor is built; assignment alone would let both
  // exist for a moment on the same view and loop.
  page.session.reset();
  const WindowLayout::Control* area = WindowLayout::Find("PaintBox1");
  page.session = std::make_unique<SynthSession>(
      page.view, page.loop,
      [](MessageQueue& queue) { return std::make_unique<WorkletWaveOut>(queue); }, area->width,
      area->height, std::chrono::system_clock::now,
      // The page's save dialog never names a path: the browser writes what RenderSaveFile gives.
      [](const std::string&, std::span<const uint8_t>) {
        return std::make_error_code(std::errc::function_not_supported);
      });
  for (const WindowLayout::Level& level : WindowLayout::Levels()) ShowLevel(level);
  ShowBaseFreq();
  page.view.DrawTrace();
}

EMSCRIPTEN_KEEPALIVE void synth_slider_changed(int control, int position) {
  Page& page = ThePage();
  const auto controls = WindowLayout::Controls();
  // The control number is an index into WindowLayout::Controls(). The test for a negative comes
  // before the cast, which would turn it into a huge unsigned number.
  if (!page.session || control < 0 || static_cast<std::size_t>(control) >= controls.size()) return;
  const WindowLayout::Control& c = controls[static_cast<std::size_t>(control)];
  const std::optional<PageLayout::Reading> reading = PageLayout::ReadingOf(c);
  if (!reading) return;
  // A position outside the range moves to the nearer end before conversion: with a maximum of 100,
  // 130 becomes 100 and -5 becomes 0.
  const int value = reading->Of(std::clamp(position, 0, c.slider->maximum));
  if (const WindowLayout::Level* level = PageLayout::LevelOf(c.name)) {
    page.session->SetLevel(level->index, value);
    ShowLevel(*level);
  } else {
    // A control that has a reading but no level is taken as the base frequency slider.
    page.session->SetBaseFreq(value);
    ShowBaseFreq();
  }
  // As the desktop window's UpdateSound: the table, its trace and the stop of a playing tone,
  // then the trace drawn.
  page.session->Rebuild();
  page.view.DrawTrace();
}

EMSCRIPTEN_KEEPALIVE void synth_play_click() {
  if (SynthSession* session = PageSession()) session->PlayBtnClick();
}

EMSCRIPTEN_KEEPALIVE void synth_save_click() {
  if (SynthSession* session = PageSession()) session->SaveBtnClick();
}

EMSCRIPTEN_KEEPALIVE void synth_form_close() {
  if (SynthSession* session = PageSession()) session->FormClose();
}

EMSCRIPTEN_KEEPALIVE void synth_trace_area_resized(int width, int height) {
  Page& page = ThePage();
  if (!page.session) return;
  page.session->TraceAreaResized(width, height);
  page.view.DrawTrace();
}

EMSCRIPTEN_KEEPALIVE const int32_t* synth_trace_points() {
  SynthSession* session = PageSession();
  // Points into the session's own storage, so synth_create ends its validity and a rebuild or
  // resize may too; fetch it again after those.
  return session != nullptr ? &session->Trace().Points.data()->X : nullptr;
}

EMSCRIPTEN_KEEPALIVE int synth_trace_count() {
  SynthSession* session = PageSession();
  return session != nullptr ? static_cast<int>(session->Trace().Points.size()) : 0;
}

EMSCRIPTEN_KEEPALIVE int synth_save_render() {
  Page& page = ThePage();
  if (!page.session) return 0;
  // Replaces the previous bytes, so a pointer from an earlier synth_save_bytes must no longer be
  // used. Call this first, then read as many bytes as it returned.
  page.file = page.session->RenderSaveFile();
  return static_cast<int>(page.file.size());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* synth_save_bytes() {
  return ThePage().file.data();
}

EMSCRIPTEN_KEEPALIVE void synth_save_failed(const char* name, const char* reason) {
  if (SynthSession* session = PageSession()) session->SaveFailed(name, reason);
}

}  // extern "C"
