#pragma once

#include <QString>
#include <string>
#include <vector>

// Turns logging rules on and keeps every message logged while it lives, instead of printing it.
// One at a time.
class LogCapture {
 public:
  struct Message {
    std::string category;
    QString text;
  };

  explicit LogCapture(const QString& rules);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The texts logged in a category, in order.
  std::vector<QString> In(const std::string& category) const;

  std::vector<Message> messages;
};
