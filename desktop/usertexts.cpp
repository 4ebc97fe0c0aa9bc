#include "desktop/usertexts.h"

QString UserTexts::PlayCaption(bool playing) {
  return playing ? tr("Stop") : tr("Start");
}

QString UserTexts::WarningTitle() {
  return tr("警告");
}

QString UserTexts::Warning(const SessionView::Warning& warning) {
  switch (warning.kind) {
    case SessionView::Warning::Kind::kDeviceOpen:
      return tr("ウエーブフォームオーディオが開けません");
    case SessionView::Warning::Kind::kPrepareHeader:
      return tr("Error: WaveOutPrepareHeader");
    case SessionView::Warning::Kind::kDeviceLost:
      if (warning.deviceResult == MMSYSERR_NODRIVER) {
        return tr(
            "再生中にウエーブフォームオーディオが止まりました。\n"
            "サウンドデバイスとの接続が切れました。");
      }
      return tr("再生中にウエーブフォームオーディオが止まりました。\nError: WaveOutWrite (%1)")
          .arg(warning.deviceResult);
    case SessionView::Warning::Kind::kDeviceStalled:
      return tr(
          "再生中にウエーブフォームオーディオが止まりました。\n"
          "サウンドデバイスが応答しません。");
    case SessionView::Warning::Kind::kSave:
      // One multi-argument arg(): a "%1" inside the path stays as it is.
      return tr("音のファイルを保存できませんでした。\n%1\n%2")
          .arg(QString::fromStdString(warning.path),
               QString::fromStdString(warning.error.message()));
  }
  return {};
}

QString UserTexts::SaveFilter() {
  return tr("wavfiles (*.wav)");
}
