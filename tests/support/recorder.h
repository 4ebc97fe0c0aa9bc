#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "audio/waveout.h"

namespace testsupport {

// A notification target that keeps what it is sent, in order.
struct Recorder : MessageTarget {
  void Dispatch(TMessage& message) override {
    log.push_back(message);
    msgs.push_back(message.Msg);
    if (onDispatch) onDispatch(message);
  }
  std::vector<TMessage> log;   // every notification, whole
  std::vector<uint32_t> msgs;  // their message numbers (others may add marks of their own)
  std::function<void(TMessage&)> onDispatch;
};

}  // namespace testsupport
