#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

// Loads and installs Qt's own translation for the locale (qtbase_*.qm from Qt's translations
// folder; Debian's qt6-translations-l10n), so that Qt's dialogs and standard buttons speak the
// user's language. The program's own texts are not translated: they are fixed Japanese. Returns
// the translator, owned by the application, or nullptr when Qt has none for the locale.
QTranslator* InstallQtTranslation(QCoreApplication& app, const QLocale& locale = QLocale());
