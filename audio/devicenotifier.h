#pragma once

#include "audio/messagequeue.h"
#include "audio/waveout.h"

// How a device tells its target what happened (see waveout.h): the three notifications, queued
// through the GUI thread's MessageQueue. Every device uses it, so their form is written once.
class DeviceNotifier {
 public:
  explicit DeviceNotifier(MessageQueue& queue) : queue_(queue) {}

  void Opened(MessageTarget* target, HWAVEOUT handle);
  // Gives a header back: marked done and no longer queued, with its MM_WOM_DONE.
  void HandBack(MessageTarget* target, HWAVEOUT handle, PWaveHdr header);
  void Closed(MessageTarget* target, HWAVEOUT handle);

 private:
  MessageQueue& queue_;
};
