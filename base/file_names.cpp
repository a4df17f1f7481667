#include "base/file_names.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <memory>

namespace tarn {

std::string resolveFileName(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) == 0) return path;
  auto slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return path;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return path;
  std::string found;
  while (dirent* e = ::readdir(d.get())) {
    if (::strcasecmp(e->d_name, base.c_str()) != 0) continue;
    // Several candidates (LOG1.bin and log1.BIN): take the first in name order, so the choice is stable.
    if (found.empty() || found > e->d_name) found = e->d_name;
  }
  if (found.empty()) return path;
  return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

}  // namespace tarn
