#include "audio/audiolog.h"

// Warnings and below are off unless a rule turns them on.
Q_LOGGING_CATEGORY(lcAudio, "synthsound.audio", QtCriticalMsg)
