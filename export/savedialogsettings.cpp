#include "export/savedialogsettings.h"

#include <filesystem>

std::string SaveDialogSettings::WithDefaultSuffix(const std::string& path) const {
  const std::filesystem::path name = std::filesystem::path(path).filename();
  // No file name (a folder) gets nothing; ".wav" alone counts as a name without extension.
  if (name.empty() || name.has_extension()) return path;
  return path + "." + defaultSuffix;
}
