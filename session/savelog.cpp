#include "session/savelog.h"

// Warnings are on, so that why a save failed reaches the journal; debug and info need a rule.
Q_LOGGING_CATEGORY(lcSave, "synthsound.save", QtWarningMsg)
