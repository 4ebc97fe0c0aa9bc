/*
 * Builds the window from the layout table, passes control changes to a SynthSession and draws the
 * trace the session computes. Construction lays out the controls first, because the session is
 * created with the paint box's pixel size and the captions need their labels. A slider change goes
 * to the session, the caption is read back from the synthesizer, and UpdateSound replaces the old
 * trace with the new one. The session answers through the SessionView methods at the end.
 * Destruction detaches the paint callbacks before the session goes.
 */
#include "desktop/tsynthsound.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/accessiblefactory.h"
#include "desktop/icon.xpm"
#include "desktop/motifhints.h"
#include "desktop/qteventloop.h"
#include "desktop/tpaintbox.h"
#include "desktop/tpanel.h"
#include "desktop/ttrackbar.h"
#include "desktop/usertexts.h"
#include "desktop/windowlossfilter.h"
#include "session/windowlayout.h"

namespace {

// Serves as both the paint box's background and the erasing pen; the two must stay equal, or
// erased traces would remain visible.
const QColor kTeal(0, 128, 128);
const QColor kWhite(255, 255, 255);

// The Japanese window font, with the faces that stand in for it on Linux.
QFont JapaneseFont() {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                    QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
  // Pixels rather than points: the controls sit at fixed pixel positions, so the text must not
  // grow with the screen's font resolution.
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

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(left, top);
  label->adjustSize();
  return label;
}

TTrackBar* MakeSlider(QWidget* parent, const QString& name, const WindowLayout::Slider& steps) {
  auto* bar = new TTrackBar(steps.vertical ? Qt::Vertical : Qt::Horizontal, parent);
  bar->setObjectName(name);
  bar->setRange(0, steps.maximum);
  bar->setSingleStep(1);
  bar->setPageStep(steps.page);
  bar->setTickInterval(steps.tick);
  // Comes after setRange, since Qt clamps a value to the range in force. No handler is connected
  // yet, so this does not reach the session.
  bar->setValue(steps.position);
  bar->Tag = steps.tag;
  return bar;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, QRect geometry) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(geometry);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoDefault(false);
  return button;
}

// A text of the layout table, through Qt's translation.
QString Text(std::string_view text) {
  // The copy supplies the terminating null that translate needs and a string_view does not
  // promise; it lives until the call returns.
  return QCoreApplication::translate("TSynthSound", std::string(text).c_str());
}

QString Name(std::string_view name) {
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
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
  // Runs in the destructor's body, while loop_ and the child widgets the session works with still
  // exist.
  FormDestroy();
}

void TSynthSound::BuildLayout() {
  setObjectName(QStringLiteral("SynthSound"));
  setWindowTitle(Text(WindowLayout::kTitle));
  setWindowIcon(QIcon(QPixmap(kIconXpm)));
  // Set before the labels are made, because MakeLabel sizes each one to its text in the font
  // inherited at that moment.
  setFont(JapaneseFont());
  // Not a fixed size, which makes window managers hide maximise: maximising gives the fixed
  // layout more room, and the Motif hints keep the edges from resizing it.
  setMinimumSize(WindowLayout::kClientWidth, WindowLayout::kClientHeight);
  resize(WindowLayout::kClientWidth, WindowLayout::kClientHeight);
  new MotifHints(this);
  BuildControls();
  ConnectHandlers();
}

void TSynthSound::BuildControls() {
  using WindowLayout::Kind;
  // Finds widgets by their table name. The keys are views, not copies, so the table's text must
  // outlive this map.
  std::map<std::string_view, QWidget*> made;
  for (const WindowLayout::Control& c : WindowLayout::Controls()) {
    // An empty parent means the window itself. Any other parent must stand earlier in the table,
    // or at() throws.
    QWidget* parent = c.parent.empty() ? this : made.at(c.parent);
    const QRect geometry(c.left, c.top, c.width, c.height);
    QWidget* control = nullptr;
    switch (c.kind) {
      case Kind::kPanel: {
        auto* panel = new TPanel(parent, c.teal ? std::optional(kTeal) : std::nullopt);
        panel->setGeometry(geometry);
        control = panel;
        break;
      }
      case Kind::kPaintBox:
        control = new TPaintBox(parent, kTeal);
        control->setGeometry(geometry);
        break;
      case Kind::kTrackBar: {
        TTrackBar* bar = MakeSlider(parent, Name(c.name), *c.slider);
        bar->setGeometry(geometry);
        control = bar;
        break;
      }
      case Kind::kLabel: {
        QLabel* label = MakeLabel(parent, Name(c.name), Text(c.text), c.left, c.top);
        // Only labels with a font of their own get black text; the others keep the inherited font
        // and palette.
        if (c.font != WindowLayout::Font::kWindow) {
          label->setFont(c.font == WindowLayout::Font::kArial ? ArialFont() : JapaneseFont());
          QPalette palette = label->palette();
          palette.setColor(QPalette::WindowText, Qt::black);
          label->setPalette(palette);
        }
        control = label;
        break;
      }
      case Kind::kButton:
        control = MakeButton(parent, Text(c.text), geometry);
        break;
    }
    control->setObjectName(Name(c.name));
    if (!c.accessibleName.empty()) control->setAccessibleName(Text(c.accessibleName));
    if (!c.description.empty()) control->setAccessibleDescription(Text(c.description));
    made.emplace(c.name, control);
  }
  // The heading names its slider for screen readers.
  for (const WindowLayout::Control& c : WindowLayout::Controls()) {
    // A second pass, because a heading and its slider may stand in either order in the table and
    // both must exist here.
    if (!c.labelledBy.empty())
      static_cast<QLabel*>(made.at(c.labelledBy))->setBuddy(made.at(c.name));
  }

  // These names are fixed in code: a missing one makes at() throw, and the casts are unchecked, so
  // each row's kind must match the type here.
  Panel1 = static_cast<TPanel*>(made.at("Panel1"));
  Panel2 = static_cast<TPanel*>(made.at("Panel2"));
  Panel3 = static_cast<TPanel*>(made.at("Panel3"));
  PaintBox1 = static_cast<TPaintBox*>(made.at("PaintBox1"));
  for (const WindowLayout::Level& level : WindowLayout::Levels()) {
    levelBars_[level.index] = static_cast<TTrackBar*>(made.at(level.bar));
    // Mirrors TrackBarChange, where the level is the maximum minus the position: with a maximum of
    // 100, position 30 is level 70.
    levelBars_[level.index]->Shown = {levelBars_[level.index]->maximum(), -1, {}};  // the level
    LevelList[level.index] = static_cast<QLabel*>(made.at(level.caption));
  }
  BaseFreqBar = static_cast<TTrackBar*>(made.at("BaseFreqBar"));
  Label0 = static_cast<QLabel*>(made.at("Label0"));
  PlayBtn = static_cast<QPushButton*>(made.at("PlayBtn"));
  CloseBtn = static_cast<QPushButton*>(made.at("CloseBtn"));
  SaveBtn = static_cast<QPushButton*>(made.at("SaveBtn"));

  QWidget* previous = nullptr;
  for (std::string_view name : WindowLayout::TabOrder()) {
    QWidget* next = made.at(name);
    // Links neighbours pair by pair: names A, B, C give A to B, then B to C.
    if (previous != nullptr) QWidget::setTabOrder(previous, next);
    previous = next;
  }
}

void TSynthSound::ConnectHandlers() {
  for (int i = kLowHarmonic; i <= kHighHarmonic; ++i) {
    TTrackBar* bar = levelBars_[i];
    // Captures the bar by value, since the loop variable is gone when the signal fires; the
    // handler needs it to tell the sliders apart.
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

  for (int i = kLowHarmonic; i <= kHighHarmonic; ++i) {
    SetCaption(LevelList[i], QString::number(Synth().Amp[i]));
  }
  // The handlers are already connected, so a change of value here runs BaseFreqBarChange, which
  // needs the session made above. At 0 already, nothing fires, hence the explicit caption and
  // drawing below.
  BaseFreqBar->setValue(0);
  BaseFreqBar->Shown = {Synth().MinFreq, 1, Text(WindowLayout::kHzSuffix)};
  SetCaption(Label0, tr("%1 Hz").arg(Synth().BaseFreq));
  DrawWave();

  // Installed last because both callbacks use the session and its trace.
  PaintBox1->OnPaint = [this] { PaintBox1Paint(); };
  PaintBox1->OnResized = [this] { TraceAreaResized(); };
}

void TSynthSound::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TSynthSound::FormClose() {
  // Closing leaves the session object in place; FormDestroy releases it, so handlers can still
  // reach it after the window is closed.
  session_->FormClose();
}

void TSynthSound::FormDestroy() {
  // Cleared first: a paint or resize arriving after the reset below would otherwise use a null
  // session.
  PaintBox1->OnPaint = nullptr;
  PaintBox1->OnResized = nullptr;
  session_->FormDestroy();
  session_.reset();
}

void TSynthSound::UpdateSound() {
  // Must precede Rebuild: erasing retraces the points last drawn, and afterwards the trace holds
  // the new ones, leaving the old line on the image.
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
  // Runs inside the paint event, where Polyline does not request another paint. If the size
  // changed, TraceAreaResized has already run, so the points fit the image.
  DrawWave();
}

void TSynthSound::TraceAreaResized() {
  // The density changed: the trace follows the area's new size on a fresh surface.
  session_->TraceAreaResized(PaintBox1->PixelWidth(), PaintBox1->PixelHeight());
  // Nothing to erase on the new image. It already has the right size, so the size check inside
  // Polyline does not call back into this method.
  DrawWave();
}

void TSynthSound::TrackBarChange(TTrackBar* sender) {
  // The tag picks both the harmonic and its caption, so the tags in the layout table must agree
  // with the indexes in its level list.
  const int i = sender->Tag;
  session_->SetLevel(i, sender->maximum() - sender->value());
  SetCaption(LevelList[i], QString::number(Synth().Amp[i]));
  // Runs even when the level is unchanged, since the bar also raises Change on release and for
  // actions that do not move it.
  UpdateSound();
}

void TSynthSound::BaseFreqBarChange() {
  // The slider counts from zero, so the minimum is added: if MinFreq were 20, position 5 would set
  // 25.
  session_->SetBaseFreq(BaseFreqBar->value() + Synth().MinFreq);
  SetCaption(Label0, tr("%1 Hz").arg(Synth().BaseFreq));
  UpdateSound();
}

void TSynthSound::PlayBtnClick() {
  // The caption is not touched here; the session reports the playing state through ShowPlaying.
  session_->PlayBtnClick();
}

void TSynthSound::SaveBtnClick() {
  session_->SaveBtnClick();
}

void TSynthSound::CloseBtnClick() {
  // Goes through closeEvent, so the button and the title bar end the session the same way.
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
  // Blocks the calling session code until dismissed, but runs a nested event loop, so timers and
  // other events are still handled meanwhile.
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
  // The Qt option is a negative, hence the inversion: confirmOverwrite true leaves Qt's own
  // question on.
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, !settings.confirmOverwrite);
  // The list is checked too, because constFirst below requires at least one entry.
  const bool accepted =
      SaveDialog1->exec() == QDialog::Accepted && !SaveDialog1->selectedFiles().isEmpty();
  const QString chosen = accepted ? SaveDialog1->selectedFiles().constFirst() : QString();
  // Gone once closed: a file dialog keeps watching its folder, which would wake the idle program
  // whenever something there changes. Qt remembers the folder for the next one.
  SaveDialog1->deleteLater();
  // deleteLater acts only once control is back in the event loop; clearing the pointer now makes
  // the next save build a new dialog.
  SaveDialog1 = nullptr;
  // An empty result tells the caller that no file was chosen.
  if (!accepted) return std::nullopt;
  // A platform dialog may leave the default suffix to the program.
  return settings.WithDefaultSuffix(chosen.toStdString());
}
