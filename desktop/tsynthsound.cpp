#include "desktop/tsynthsound.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <optional>
#include <vector>

#include "desktop/accessiblefactory.h"
#include "desktop/icon.xpm"
#include "desktop/motifhints.h"
#include "desktop/qteventloop.h"
#include "desktop/tpaintbox.h"
#include "desktop/tpanel.h"
#include "desktop/ttrackbar.h"
#include "desktop/usertexts.h"
#include "desktop/windowlossfilter.h"

namespace {

const QColor kTeal(0, 128, 128);
const QColor kWhite(255, 255, 255);

// The Japanese window font, with the faces that stand in for it on Linux.
QFont JapaneseFont() {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                    QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  return font;
}

QFont ArialFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  font.setPixelSize(12);
  return font;
}

struct LevelControl {
  int index;
  const char* bar;
  int barLeft, barTop, barHeight, startPosition;
  const char* heading;  // translated at use
  const char* headingName;
  int headingLeft, headingTop;
  const char* label;
  int labelLeft;
  enum { kWindowFont, kArial, kJapanese } font;
};

// Left to right; the tab order is given separately below.
const LevelControl kLevels[] = {
    {-1, "TrackBar05", 10, 72, 50, 100, QT_TRANSLATE_NOOP("TSynthSound", "0.5倍"), "Label45", 10,
     56, "Label05", 18, LevelControl::kArial},
    {0, "TrackBar15", 40, 72, 50, 100, QT_TRANSLATE_NOOP("TSynthSound", "1.5倍"), "Label35", 40, 56,
     "Label15", 48, LevelControl::kArial},
    {1, "TrackBar1", 75, 32, 90, 50, QT_TRANSLATE_NOOP("TSynthSound", "基本"), "Label21", 79, 16,
     "Label1", 79, LevelControl::kArial},
    {2, "TrackBar2", 110, 32, 90, 100, QT_TRANSLATE_NOOP("TSynthSound", "2倍"), "Label22", 115, 16,
     "Label2", 115, LevelControl::kJapanese},
    {3, "TrackBar3", 145, 32, 90, 100, QT_TRANSLATE_NOOP("TSynthSound", "3倍"), "Label23", 150, 16,
     "Label3", 150, LevelControl::kJapanese},
    {4, "TrackBar4", 180, 32, 90, 100, QT_TRANSLATE_NOOP("TSynthSound", "4倍"), "Label24", 186, 16,
     "Label4", 186, LevelControl::kWindowFont},
    {5, "TrackBar5", 215, 32, 90, 100, QT_TRANSLATE_NOOP("TSynthSound", "5倍"), "Label25", 221, 16,
     "Label5", 221, LevelControl::kWindowFont},
    {6, "TrackBar6", 250, 32, 90, 100, QT_TRANSLATE_NOOP("TSynthSound", "6倍"), "Label26", 257, 16,
     "Label6", 257, LevelControl::kWindowFont},
    {7, "TrackBar7", 285, 32, 90, 100, QT_TRANSLATE_NOOP("TSynthSound", "7倍"), "Label27", 292, 16,
     "Label7", 292, LevelControl::kWindowFont},
    {8, "TrackBar8", 320, 32, 90, 100, QT_TRANSLATE_NOOP("TSynthSound", "8倍"), "Label28", 328, 16,
     "Label8", 328, LevelControl::kWindowFont},
};

// Harmonic indices of the level sliders in tab order.
const int kLevelTabOrder[] = {-1, 1, 3, 4, 5, 6, 7, 8, 2, 0};

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

TPanel* MakePanel(QWidget* parent, const char* name, QRect geometry,
                  std::optional<QColor> color = std::nullopt) {
  auto* panel = new TPanel(parent, color);
  panel->setObjectName(QLatin1String(name));
  panel->setGeometry(geometry);
  return panel;
}

// A slider's range and steps.
struct SliderSteps {
  int maximum, page, tick;
};
const SliderSteps kLevelSteps{100, 5, 10};
const SliderSteps kBaseFreqSteps{1024, 20, 80};

TTrackBar* MakeSlider(QWidget* parent, const char* name, Qt::Orientation orientation,
                      QRect geometry, SliderSteps steps, int tag) {
  auto* bar = new TTrackBar(orientation, parent);
  bar->setObjectName(QLatin1String(name));
  bar->setGeometry(geometry);
  bar->setRange(0, steps.maximum);
  bar->setSingleStep(1);
  bar->setPageStep(steps.page);
  bar->setTickInterval(steps.tick);
  bar->Tag = tag;
  return bar;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(geometry);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoDefault(false);
  return button;
}

void SetCaption(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();  // sizes itself to the text, keeping its left edge
}

}  // namespace

TSynthSound::TSynthSound(DeviceFactory makeDevice, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      makeDevice_(std::move(makeDevice)),
      loop_(std::make_unique<QtEventLoop>()) {
  InstallAccessibleFactory();
  BuildLayout();
  FormCreate();
}

TSynthSound::~TSynthSound() {
  FormDestroy();
}

void TSynthSound::BuildLayout() {
  setObjectName(QStringLiteral("SynthSound"));
  setWindowTitle(tr("音の合成"));
  setWindowIcon(QIcon(QPixmap(kIconXpm)));
  setFont(JapaneseFont());
  // Not a fixed size, which makes window managers hide maximise: maximising gives the fixed
  // layout more room, and the Motif hints keep the edges from resizing it.
  setMinimumSize(384, 365);
  resize(384, 365);
  new MotifHints(this);
  BuildFrame();
  BuildLevelControls();
  BuildBaseFrequencyControls();
  SetTabOrder();
  ConnectHandlers();
}

void TSynthSound::BuildFrame() {
  Panel2 = MakePanel(this, "Panel2", {8, 5, 264, 170}, kTeal);
  Panel1 = MakePanel(this, "Panel1", {8, 180, 369, 141});
  Panel3 = MakePanel(this, "Panel3", {280, 5, 97, 170});
  CloseBtn = MakeButton(this, "CloseBtn", tr("閉じる(&X)"), {288, 328, 75, 25});
  SaveBtn = MakeButton(this, "SaveBtn", tr("音を保存"), {192, 328, 75, 25});
  PaintBox1 = new TPaintBox(Panel2, kTeal);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setGeometry(5, 5, 256, 160);
  PaintBox1->setAccessibleName(tr("波形"));
  PaintBox1->setAccessibleDescription(tr("合成音の一周期の波形"));
}

void TSynthSound::BuildLevelControls() {
  for (const LevelControl& c : kLevels) {
    TTrackBar* bar = MakeSlider(Panel1, c.bar, Qt::Vertical, {c.barLeft, c.barTop, 30, c.barHeight},
                                kLevelSteps, c.index);
    bar->setValue(c.startPosition);
    bar->Shown = {bar->maximum(), -1, {}};  // the level
    bar->setAccessibleDescription(tr("レベル 0〜100"));
    levelBars_[c.index] = bar;

    // The heading names the slider for screen readers.
    MakeLabel(Panel1, c.headingName, tr(c.heading), c.headingLeft, c.headingTop)->setBuddy(bar);
    QLabel* level = MakeLabel(Panel1, c.label, QStringLiteral("100"), c.labelLeft, 122);
    if (c.font != LevelControl::kWindowFont) {
      level->setFont(c.font == LevelControl::kArial ? ArialFont() : JapaneseFont());
      QPalette palette = level->palette();
      palette.setColor(QPalette::WindowText, Qt::black);
      level->setPalette(palette);
    }
  }
}

void TSynthSound::BuildBaseFrequencyControls() {
  QLabel* baseFreqHeading = MakeLabel(Panel3, "Label19", tr("基本振動数"), 16, 8);
  BaseFreqBar =
      MakeSlider(Panel3, "BaseFreqBar", Qt::Horizontal, {2, 24, 87, 33}, kBaseFreqSteps, 0);
  baseFreqHeading->setBuddy(BaseFreqBar);
  Label0 = MakeLabel(Panel3, "Label0", QStringLiteral("Label"), 22, 56);
  MakeLabel(Panel3, "Label9", tr("合成音"), 16, 112);
  PlayBtn = MakeButton(Panel3, "PlayBtn", UserTexts::PlayCaption(false), {8, 128, 75, 25});
}

void TSynthSound::SetTabOrder() {
  std::vector<QWidget*> order;
  for (int index : kLevelTabOrder) order.push_back(levelBars_[index]);
  order.insert(order.end(), {BaseFreqBar, PlayBtn, CloseBtn, SaveBtn});
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TSynthSound::ConnectHandlers() {
  for (const LevelControl& c : kLevels) {
    TTrackBar* bar = levelBars_[c.index];
    connect(bar, &TTrackBar::Change, this, [this, bar] { TrackBarChange(bar); });
  }
  connect(BaseFreqBar, &TTrackBar::Change, this, &TSynthSound::BaseFreqBarChange);
  connect(PlayBtn, &QPushButton::clicked, this, &TSynthSound::PlayBtnClick);
  connect(SaveBtn, &QPushButton::clicked, this, &TSynthSound::SaveBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, &TSynthSound::CloseBtnClick);
  windowLoss_ = std::make_unique<WindowLossFilter>(this);
  connect(windowLoss_.get(), &WindowLossFilter::Lost, this, &TSynthSound::WindowLost);
}

void TSynthSound::FormCreate() {
  // The session builds the first table and its trace.
  session_ = std::make_unique<SynthSession>(*this, *loop_, makeDevice_, PaintBox1->PixelWidth(),
                                            PaintBox1->PixelHeight());

  for (const LevelControl& c : kLevels) {
    LevelList[c.index] = Panel1->findChild<QLabel*>(QLatin1String(c.label));
  }
  for (int i = kLowHarmonic; i <= kHighHarmonic; ++i) {
    SetCaption(LevelList[i], QString::number(Synth().Amp[i]));
  }
  BaseFreqBar->setValue(0);
  BaseFreqBar->Shown = {Synth().MinFreq, 1, tr(" Hz")};
  BaseFreqBar->setAccessibleDescription(tr("%1〜%2 Hz")
                                            .arg(BaseFreqBar->Shown.At(BaseFreqBar->minimum()))
                                            .arg(BaseFreqBar->Shown.At(BaseFreqBar->maximum())));
  SetCaption(Label0, tr("%1 Hz").arg(Synth().BaseFreq));
  DrawWave();

  PaintBox1->OnPaint = [this] { PaintBox1Paint(); };
  PaintBox1->OnResized = [this] { TraceAreaResized(); };
}

void TSynthSound::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TSynthSound::FormClose() {
  session_->FormClose();
}

void TSynthSound::FormDestroy() {
  PaintBox1->OnPaint = nullptr;
  PaintBox1->OnResized = nullptr;
  session_->FormDestroy();
  session_.reset();
}

void TSynthSound::UpdateSound() {
  EraseWave();
  session_->Rebuild();
  DrawWave();
}

void TSynthSound::EraseWave() {
  PaintBox1->SetPenColor(kTeal);
  PaintBox1->Polyline(session_->Trace().Points);
}

void TSynthSound::DrawWave() {
  PaintBox1->SetPenColor(kWhite);
  PaintBox1->Polyline(session_->Trace().Points);
}

void TSynthSound::PaintBox1Paint() {
  DrawWave();
}

void TSynthSound::TraceAreaResized() {
  // The density changed: the trace follows the area's new size on a fresh surface.
  session_->TraceAreaResized(PaintBox1->PixelWidth(), PaintBox1->PixelHeight());
  DrawWave();
}

void TSynthSound::TrackBarChange(TTrackBar* sender) {
  const int i = sender->Tag;
  session_->SetLevel(i, sender->maximum() - sender->value());
  SetCaption(LevelList[i], QString::number(Synth().Amp[i]));
  UpdateSound();
}

void TSynthSound::BaseFreqBarChange() {
  session_->SetBaseFreq(BaseFreqBar->value() + Synth().MinFreq);
  SetCaption(Label0, tr("%1 Hz").arg(Synth().BaseFreq));
  UpdateSound();
}

void TSynthSound::PlayBtnClick() {
  session_->PlayBtnClick();
}

void TSynthSound::SaveBtnClick() {
  session_->SaveBtnClick();
}

void TSynthSound::CloseBtnClick() {
  close();
}

void TSynthSound::WindowLost() {
  // Another client destroyed the window: without it the program would run on unseen (and
  // playing), so it ends as when the window is closed.
  close();
}

void TSynthSound::ShowPlaying(bool playing) {
  PlayBtn->setText(UserTexts::PlayCaption(playing));
}

void TSynthSound::ShowWarning(const Warning& warning) {
  QMessageBox box(QMessageBox::Warning, UserTexts::WarningTitle(), UserTexts::Warning(warning),
                  QMessageBox::Ok, this);
  box.exec();
}

std::optional<std::string> TSynthSound::RunSaveDialog(const SaveDialogSettings& settings) {
  // Made on first use: building it reads Qt's settings and lists the working folder, which a
  // user who never saves should not wait for at start.
  if (!SaveDialog1) {
    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  }
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setNameFilter(UserTexts::SaveFilter());
  SaveDialog1->setDefaultSuffix(QString::fromStdString(settings.defaultSuffix));
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, !settings.confirmOverwrite);
  const bool accepted =
      SaveDialog1->exec() == QDialog::Accepted && !SaveDialog1->selectedFiles().isEmpty();
  const QString chosen = accepted ? SaveDialog1->selectedFiles().constFirst() : QString();
  // Gone once closed: a file dialog keeps watching its folder, which would wake the idle program
  // whenever something there changes. Qt remembers the folder for the next one.
  SaveDialog1->deleteLater();
  SaveDialog1 = nullptr;
  if (!accepted) return std::nullopt;
  // A platform dialog may leave the default suffix to the program.
  return settings.WithDefaultSuffix(chosen.toStdString());
}
