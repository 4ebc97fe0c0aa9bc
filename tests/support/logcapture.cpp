/*
 * Routes Qt's message handler, a plain function without an object, to the living LogCapture
 * through a file-wide pointer. Destruction clears the rules and restores the default handler.
 */
#include "support/logcapture.h"

#include <QLoggingCategory>
#include <QtGlobal>

namespace {

LogCapture* current = nullptr;

void Keep(QtMsgType, const QMessageLogContext& context, const QString& text) {
  // A std::string must not be built from a null category.
  if (current) current->messages.push_back({context.category ? context.category : "", text});
}

}  // namespace

LogCapture::LogCapture(const QString& rules) {
  current = this;
  qInstallMessageHandler(Keep);
  QLoggingCategory::setFilterRules(rules);
}

LogCapture::~LogCapture() {
  QLoggingCategory::setFilterRules(QString());
  qInstallMessageHandler(nullptr);
  current = nullptr;
}

std::vector<QString> LogCapture::In(const std::string& category) const {
  std::vector<QString> texts;
  for (const Message& message : messages) {
    if (message.category == category) texts.push_back(message.text);
  }
  return texts;
}
