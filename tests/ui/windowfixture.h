/*
 * Builds the main window around a fake wave device and answers the modal boxes it raises. The
 * constructor does not show the window; tests call show() themselves.
 */
#pragma once

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "desktop/tpaintbox.h"
#include "desktop/tsynthsound.h"
#include "desktop/ttrackbar.h"
#include "support/fakewaveout.h"

// A main window on a fake device, shown and active.
struct WindowFixture {
  // Not owned: the factory hands the fake over as a WaveOut, so this pointer lasts only as long as
  // that object.
  FakeWaveOut* device = nullptr;
  std::unique_ptr<TSynthSound> window;

  explicit WindowFixture(bool failOpen = false) {
    window = std::make_unique<TSynthSound>([this, failOpen](MessageQueue& queue) {
      auto fake = std::make_unique<FakeWaveOut>(queue);
      fake->FailOpen = failOpen;
      device = fake.get();
      return std::unique_ptr<WaveOut>(std::move(fake));
    });
  }

  template <class T>
  T* Child(const char* name) const {
    // Null when no child has that name and type; Text and PlayCaption need a match.
    return window->findChild<T*>(QLatin1String(name));
  }
  QString Text(const char* label) const { return Child<QLabel>(label)->text(); }
  QString PlayCaption() const { return Child<QPushButton>("PlayBtn")->text(); }
};

// Closes the next modal message box once it shows, keeping what it said.
struct MessageBoxWatcher {
  QString title, text;
  int buttons = -1;
  bool seen = false;

  // Call before the click that opens the box: its modal loop blocks the caller, and the timer
  // fires inside it.
  void Arm() {
    QTimer::singleShot(0, [this] { Poll(); });
  }
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      QTimer::singleShot(10, [this] { Poll(); });
      return;
    }
    seen = true;
    title = box->windowTitle();
    text = box->text();
    buttons = static_cast<int>(box->buttons().size());
    box->button(QMessageBox::Ok)->click();
  }
};
