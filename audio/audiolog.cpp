#include "audio/audiolog.h"

// Warnings are on, so that why a device failed reaches the journal; debug and info need a rule.
Q_LOGGING_CATEGORY(lcAudio, "synthsound.audio", QtWarningMsg)
