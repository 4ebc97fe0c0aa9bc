/*
 * Gives Qt's accessibility layer an interface for the window, its panels, the trace area and the
 * sliders. An object of another class gets null, which leaves Qt to ask its other factories.
 */
#include "ui/accessiblefactory.h"

#include <QAccessibleWidget>

#include "ui/tpaintbox.h"
#include "ui/tpanel.h"
#include "ui/tsynthsound.h"
#include "ui/ttrackbar.h"
#include "ui/ttrackbaraccessible.h"

namespace {

QAccessibleInterface* Factory(const QString& /*className*/, QObject* object) {
  if (auto* bar = qobject_cast<TTrackBar*>(object)) return new TTrackBarAccessible(bar);
  if (auto* trace = dynamic_cast<TPaintBox*>(object)) {
    return new QAccessibleWidget(trace, QAccessible::Graphic);
  }
  if (auto* panel = dynamic_cast<TPanel*>(object)) {
    return new QAccessibleWidget(panel, QAccessible::Pane);
  }
  if (auto* window = dynamic_cast<TSynthSound*>(object)) {
    return new QAccessibleWidget(window, QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibleFactory() {
  // The static's initializer runs on the first call alone, so repeated calls leave one factory
  // installed.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  static_cast<void>(installed);
}
