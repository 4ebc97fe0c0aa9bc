#include "audio/devicenotifier.h"

void DeviceNotifier::Opened(MessageTarget* target, HWAVEOUT handle) {
  queue_.Post(target, MM_WOM_OPEN, static_cast<uintptr_t>(handle), 0);
}

void DeviceNotifier::HandBack(MessageTarget* target, HWAVEOUT handle, PWaveHdr header) {
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  queue_.Post(target, MM_WOM_DONE, static_cast<uintptr_t>(handle),
              reinterpret_cast<intptr_t>(header));
}

void DeviceNotifier::Closed(MessageTarget* target, HWAVEOUT handle) {
  queue_.Post(target, MM_WOM_CLOSE, static_cast<uintptr_t>(handle), 0);
}
