/*
 * Forwards what the session wants shown to functions on Module.page.view. Each string crosses as a
 * null-terminated UTF-8 pointer, which UTF8ToString turns into a JavaScript string inside the
 * call, so the C++ side keeps ownership.
 */
#include "web/webview.h"

#include <emscripten/emscripten.h>

#include "session/sessiontexts.h"

namespace {

// clang-format off
EM_JS(void, web_view_caption, (const char* control, const char* text), {
  Module.page.view.setCaption(UTF8ToString(control), UTF8ToString(text));
});

EM_JS(void, web_view_warning, (const char* title, const char* text), {
  Module.page.view.showWarning(UTF8ToString(title), UTF8ToString(text));
});

EM_JS(void, web_view_save, (const char* filter, const char* pattern), {
  Module.page.view.save(UTF8ToString(filter), UTF8ToString(pattern));
});

EM_JS(void, web_view_draw_trace, (), { Module.page.view.drawTrace(); });
// clang-format on

}  // namespace

void WebView::ShowPlaying(bool playing) {
  SetCaption("PlayBtn", SessionTexts::PlayCaption(playing));
}

void WebView::ShowWarning(const Warning& warning) {
  web_view_warning(SessionTexts::WarningTitle().c_str(), SessionTexts::Warning(warning).c_str());
}

std::optional<std::string> WebView::RunSaveDialog(const SaveDialogSettings& /*settings*/) {
  // The browser's picker takes neither setting: the extension and a replaced file are its own.
  web_view_save(SessionTexts::SaveFilter().c_str(), SessionTexts::SaveFilterPattern().c_str());
  return std::nullopt;
}

void WebView::SetCaption(std::string_view control, std::string_view text) {
  // A view need not end in a null, so each is copied into a string first. The copies last until
  // the whole call has returned, long enough for the page to read them.
  web_view_caption(std::string(control).c_str(), std::string(text).c_str());
}

void WebView::DrawTrace() {
  web_view_draw_trace();
}
