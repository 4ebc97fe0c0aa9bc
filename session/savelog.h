#pragma once

#include <QLoggingCategory>

// Why a save failed, with the path, for troubleshooting. Its warnings are on by default;
// QT_LOGGING_RULES="synthsound.save.warning=false" silences them.
Q_DECLARE_LOGGING_CATEGORY(lcSave)
