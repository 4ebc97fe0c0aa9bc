#pragma once

#include <QLoggingCategory>

// Why the sound device failed (SDL's error text, the sound server's), for troubleshooting. Off
// by default; QT_LOGGING_RULES="synthsound.audio=true" shows it.
Q_DECLARE_LOGGING_CATEGORY(lcAudio)
