/*
 * Turns what the session reports into fixed UTF-8 wording. The functions keep no state, so they
 * can be called in any order.
 */
#include "session/sessiontexts.h"

namespace SessionTexts {

std::string PlayCaption(bool playing) {
  return playing ? "Stop" : "Start";
}

std::string WarningTitle() {
  return "警告";
}

std::string Warning(const SessionView::Warning& warning) {
  switch (warning.kind) {
    case SessionView::Warning::Kind::kDeviceOpen:
      return "ウエーブフォームオーディオが開けません";
    case SessionView::Warning::Kind::kPrepareHeader:
      return "Error: WaveOutPrepareHeader";
    case SessionView::Warning::Kind::kDeviceLost:
      // A missing driver gets words of its own; another status keeps its number, so 5 ends the
      // text with "(5)".
      if (warning.deviceResult == MMSYSERR_NODRIVER) {
        return "再生中にウエーブフォームオーディオが止まりました。\n"
               "サウンドデバイスとの接続が切れました。";
      }
      return "再生中にウエーブフォームオーディオが止まりました。\nError: WaveOutWrite (" +
             std::to_string(warning.deviceResult) + ")";
    case SessionView::Warning::Kind::kDeviceStalled:
      return "再生中にウエーブフォームオーディオが止まりました。\n"
             "サウンドデバイスが応答しません。";
    case SessionView::Warning::Kind::kSave:
      // The path and the reason as they are: nothing in either is read as a placeholder.
      return "音のファイルを保存できませんでした。\n" + warning.path + "\n" +
             (warning.reason.empty() ? warning.error.message() : warning.reason);
  }
  // Reached only by a value outside the enumeration, since each kind returns above. Without a
  // default label, a compiler can point out a kind left unhandled.
  return {};
}

std::string SaveFilter() {
  return "wavfiles (*.wav)";
}

std::string SaveFilterPattern() {
  return "*.wav";
}

}  // namespace SessionTexts
