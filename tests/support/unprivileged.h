#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Drops the effective user to an unprivileged one for its lifetime, so that permission bits
// count; a no-op when not running as root. Reason() is empty when that worked.
class Unprivileged {
 public:
  explicit Unprivileged(const std::filesystem::path& mustReach);
  ~Unprivileged();
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;
  const std::string& Reason() const { return reason_; }

 private:
  bool dropped_ = false;
  std::string reason_;
};

}  // namespace testsupport
