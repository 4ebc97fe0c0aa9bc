#pragma once

#include <QCoreApplication>
#include <QString>

#include "session/sessionview.h"

// The words for what the session reports: the play button's caption, the warnings and the save
// dialog's filter. Every such text is here, through tr(), so that a translation can be loaded.
class UserTexts {
  Q_DECLARE_TR_FUNCTIONS(UserTexts)

 public:
  static QString PlayCaption(bool playing);
  static QString WarningTitle();
  static QString Warning(const SessionView::Warning& warning);
  static QString SaveFilter();
};
