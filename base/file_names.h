// File names matched without regard to case, as on MS-DOS.
//
// Every file either program opens goes through resolveFileName first: when a file whose name differs
// from the asked one only in letter case exists in the same folder, that file is the one used, so tarn
// and TXTLOG always meet the same files. A name with no such file comes back unchanged, so new files
// get the names asked for.
#pragma once

#include <string>

namespace tarn {

// The existing path that matches `path` without regard to the case of its last component,
// or `path` itself when none does (or when it exists exactly as given).
std::string resolveFileName(const std::string& path);

}  // namespace tarn
