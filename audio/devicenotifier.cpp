/*
 * Packs device events into messages, with the handle in WParam and the header's address in LParam.
 */
#include "audio/devicenotifier.h"

void DeviceNotifier::Opened(MessageTarget* target, HWAVEOUT handle) {
  queue_.Post(target, MM_WOM_OPEN, HandleParam(handle), 0);
}

void DeviceNotifier::HandBack(MessageTarget* target, HWAVEOUT handle, PWaveHdr header) {
  // WHDR_PREPARED stays set, so the handler can write the same header again without preparing it.
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  queue_.Post(target, MM_WOM_DONE, HandleParam(handle), reinterpret_cast<intptr_t>(header));
}

void DeviceNotifier::Closed(MessageTarget* target, HWAVEOUT handle) {
  queue_.Post(target, MM_WOM_CLOSE, HandleParam(handle), 0);
}
