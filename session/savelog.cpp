#include "session/savelog.h"

// Warnings and below are off unless a rule turns them on.
Q_LOGGING_CATEGORY(lcSave, "synthsound.save", QtCriticalMsg)
