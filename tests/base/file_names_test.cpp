#include "base/file_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tarn {
namespace {

namespace fs = std::filesystem;

TEST(FileNames, FindsAFileThatDiffersOnlyInCase) {
  fs::path dir = fs::temp_directory_path() / ("tarn_fn_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "LOG1.bin") << "x";
  std::ofstream(dir / "tarn.cfg") << "x";
  EXPECT_EQ(resolveFileName((dir / "LOG1.BIN").string()), (dir / "LOG1.bin").string());
  EXPECT_EQ(resolveFileName((dir / "TARN.CFG").string()), (dir / "tarn.cfg").string());
  EXPECT_EQ(resolveFileName((dir / "tarn.cfg").string()), (dir / "tarn.cfg").string());
  // No match: the name asked for, so a new file gets it.
  EXPECT_EQ(resolveFileName((dir / "LOG2.BIN").string()), (dir / "LOG2.BIN").string());
  fs::remove_all(dir);
}

TEST(FileNames, BareNamesResolveInTheWorkingFolder) {
  fs::path dir = fs::temp_directory_path() / ("tarn_fn2_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto old = fs::current_path();
  fs::current_path(dir);
  std::ofstream("Acag.Dat") << "x";
  EXPECT_EQ(resolveFileName("ACAG.DAT"), "Acag.Dat");
  EXPECT_EQ(resolveFileName("missing.dat"), "missing.dat");
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarn
