// TXTLOG run as a program with standard input and output piped, in a scratch folder per test.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarn::test {

namespace fs = std::filesystem;

inline std::string memoRecord(const std::string& text) {
  std::string r(256, '\0');
  r[0] = static_cast<char>(text.size());
  r.replace(1, text.size(), text);
  return r;
}

struct RunResult {
  int code = -1;
  std::string out;  // standard output and error
};

class TxtlogProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/txtlog_test_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    put("tarn.cfg", "; converter test\r\n");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool exists(const std::string& name) { return fs::exists(dir_ / name); }

  RunResult run(const std::string& args, const std::string& input = "") {
    put(".stdin", input);
    // A run that hangs ends after 20 s with exit code 124 instead of stopping the test.
    std::string cmd = "cd '" + dir_.string() + "' && timeout 20 '" TARN_BIN_DIR "/TXTLOG' " + args +
                      " < .stdin > .stdout 2>&1";
    int status = std::system(cmd.c_str());
    RunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = get(".stdout");
    return r;
  }

  std::vector<std::string> listingLines(const std::string& name = "LOG1.TXT") {
    std::vector<std::string> lines;
    std::string text = get(name);
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) {
        lines.push_back(text.substr(pos) + "<no CR LF>");
        break;
      }
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }

  fs::path dir_;
};

}  // namespace tarn::test
