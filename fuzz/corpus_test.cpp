// Every committed seed and regression input of the fuzz targets (fuzz/corpus/TARGET,
// fuzz/regressions/TARGET), and the seeds fuzz/seeds.txt names in examples/ and in the real data,
// fed through the same target functions the fuzzers run: a property broken by any of them fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "fuzz/fuzz_target.h"

namespace tarn::fuzz {
namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The seeds.txt entries of a target whose path begins with `prefix` ("examples/", "shared/").
std::vector<std::string> listedSeeds(std::string_view target, std::string_view prefix) {
  std::ifstream in(fs::path(TARN_FUZZ_DIR) / "seeds.txt");
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, path;
    fields >> name >> path;
    if (name == target && path.starts_with(prefix)) out.push_back(path.substr(prefix.size()));
  }
  return out;
}

// Runs the target over one input; the failure names the file and the property.
void runInput(const Target& t, const fs::path& file) {
  ASSERT_TRUE(fs::is_regular_file(file)) << file;
  const std::string bytes = readWhole(file);
  try {
    t.run(bytes);
  } catch (const PropertyBroken& e) {
    ADD_FAILURE() << file << ": " << e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << file << ": exception " << e.what();
  }
}

class FuzzInputs : public testing::TestWithParam<Target> {};

}  // namespace

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

namespace {

TEST_P(FuzzInputs, CommittedSeedsAndRegressionsKeepEveryProperty) {
  const Target& t = GetParam();
  std::size_t count = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    const fs::path dir = fs::path(TARN_FUZZ_DIR) / folder / t.name;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      runInput(t, entry.path());
      ++count;
    }
  }
  for (const std::string& example : listedSeeds(t.name, "examples/")) {
    runInput(t, fs::path(TARN_EXAMPLES) / example);
    ++count;
  }
  EXPECT_GT(count, 0u) << "no seed for " << t.name;
}

TEST(FuzzInputs, RealDataSeedsKeepEveryProperty) {
  if (!fs::is_directory(TARN_SHARED_DATA)) GTEST_SKIP() << "no real test data in " << TARN_SHARED_DATA;
  std::size_t count = 0;
  for (const Target& t : targets())
    for (const std::string& seed : listedSeeds(t.name, "shared/")) {
      const fs::path file = fs::path(TARN_SHARED_DATA) / seed;
      if (!fs::exists(file)) continue;
      runInput(t, file);
      ++count;
    }
  if (count == 0) GTEST_SKIP() << "none of the real data fuzz/seeds.txt names is in " << TARN_SHARED_DATA;
}

// The properties themselves must be able to fail: a broken one names itself.
TEST(FuzzProperties, ABrokenPropertyNamesItself) {
  try {
    expect(false, "the property");
    FAIL() << "expect(false) did not throw";
  } catch (const PropertyBroken& e) {
    EXPECT_STREQ(e.what(), "the property");
  }
  EXPECT_NO_THROW(expect(true, "the property"));
}

TEST(FuzzProperties, PiecesSplitAtTheBreakLine) {
  EXPECT_EQ(pieces("a\n==\nb\n==\nc", 2), (std::vector<std::string_view>{"a", "b\n==\nc"}));
  EXPECT_EQ(pieces("a", 3), (std::vector<std::string_view>{"a", "", ""}));
}

TEST(FuzzProperties, ControlCodesAreFound) {
  EXPECT_FALSE(holdsControl("JA1ZZZ \xe3\x81\x82 \x82\xa0"));   // UTF-8 and Shift-JIS text
  for (std::string_view s : {"a\x1b[2J", "\t", "\x7f", "\xc2\x9b" "2J", "\r"})
    EXPECT_TRUE(holdsControl(s)) << testing::PrintToString(s);
  EXPECT_FALSE(holdsControlByte("\xc2\x81\xa0 \x82\xa0"));   // Shift-JIS: no C1 controls
  EXPECT_TRUE(holdsControlByte("JA1ZZZ\n"));
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputs, testing::ValuesIn(targets().begin(), targets().end()),
                         [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn::fuzz
