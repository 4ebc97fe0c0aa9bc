#include "support/unprivileged.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace testsupport {

namespace {
// The reason with the system's explanation of errno.
std::string Failed(const char* what) {
  std::string text = what;
  text += ": ";
  text += std::strerror(errno);
  return text;
}
}  // namespace

Unprivileged::Unprivileged(const fs::path& mustReach) {
  if (::geteuid() != 0) return;
  constexpr uid_t kNobody = 65534;
  if (::seteuid(kNobody) != 0) {
    reason_ = Failed("cannot drop to an unprivileged user");
    return;
  }
  dropped_ = true;
  // The case must fail at the folder's own permission, not on the way to it.
  if (::faccessat(AT_FDCWD, mustReach.c_str(), X_OK, AT_EACCESS) != 0) {
    reason_ = Failed(("the unprivileged user cannot reach " + mustReach.string()).c_str());
  }
}

Unprivileged::~Unprivileged() {
  if (dropped_ && ::seteuid(0) != 0) std::abort();
}

}  // namespace testsupport
