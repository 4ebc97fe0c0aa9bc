#pragma once

#include <QLoggingCategory>

// Why a save failed, with the path, for troubleshooting. Off by default;
// QT_LOGGING_RULES="synthsound.save=true" shows it.
Q_DECLARE_LOGGING_CATEGORY(lcSave)
