/*
 * Registers one factory function with Qt's accessibility layer, which calls it with an object and
 * takes the first interface that matches the object's type.
 */
#include "desktop/accessiblefactory.h"

#include <QAccessibleWidget>

#include "desktop/tpaintbox.h"
#include "desktop/tpanel.h"
#include "desktop/tsynthsound.h"
#include "desktop/ttrackbar.h"
#include "desktop/ttrackbaraccessible.h"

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
  // Null declines the object, and Qt goes on to its other factories.
  return nullptr;
}

}  // namespace

void InstallAccessibleFactory() {
  // The initialiser of a function-local static runs once, so Factory is not registered twice.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  static_cast<void>(installed);
}
