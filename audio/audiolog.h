#pragma once

#include <QLoggingCategory>

// Why the sound device failed (SDL's error text, the sound server's), for troubleshooting. Its
// warnings are on by default; QT_LOGGING_RULES="synthsound.audio.warning=false" silences them.
Q_DECLARE_LOGGING_CATEGORY(lcAudio)
