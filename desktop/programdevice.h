#pragma once

#include <memory>

#include "audio/messagequeue.h"
#include "audio/waveout.h"

// The program's own sound device: SDL2's, announcing the program to the sound server by its name,
// id, icon and stream name (AppIdentity). The window plays through it; the device tests and the
// playback benchmarks make theirs here too, so that they play what the program plays.
std::unique_ptr<WaveOut> MakeProgramDevice(MessageQueue& queue);
