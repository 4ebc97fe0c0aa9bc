/*
 * Fetches the session's texts and converts them to QString, the fixed ones by a tr() lookup keyed
 * by the text itself.
 */
#include "desktop/usertexts.h"

#include "session/sessiontexts.h"

namespace {

QString Translated(const std::string& text) {
  // Without a matching translation, tr() returns the text unchanged.
  return UserTexts::tr(text.c_str());
}

}  // namespace

QString UserTexts::PlayCaption(bool playing) {
  return Translated(SessionTexts::PlayCaption(playing));
}

QString UserTexts::WarningTitle() {
  return Translated(SessionTexts::WarningTitle());
}

QString UserTexts::Warning(const SessionView::Warning& warning) {
  return QString::fromStdString(SessionTexts::Warning(warning));
}

QString UserTexts::SaveFilter() {
  return Translated(SessionTexts::SaveFilter());
}
