#pragma once

#include <QCoreApplication>
#include <QString>

#include "session/sessionview.h"

// The session's words (session/usertexts.h) as Qt's strings, through tr(), so that a translation
// can be loaded.
class UserTexts {
  Q_DECLARE_TR_FUNCTIONS(UserTexts)

 public:
  static QString PlayCaption(bool playing);
  static QString WarningTitle();
  static QString Warning(const SessionView::Warning& warning);
  static QString SaveFilter();
};
