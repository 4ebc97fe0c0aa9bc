#pragma once

#include <string>

#include "session/sessionview.h"

// The words for what the session reports, UTF-8, for every front end: the play button's caption,
// the warnings and the save dialog's filter.
namespace SessionTexts {

std::string PlayCaption(bool playing);
std::string WarningTitle();
std::string Warning(const SessionView::Warning& warning);
// The save dialog's one filter, as shown, and the pattern it stands for.
std::string SaveFilter();
std::string SaveFilterPattern();

}  // namespace SessionTexts
