#include "tests/e2e/tmux_harness.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace tarn::e2e {
namespace {

using Clock = std::chrono::steady_clock;

std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Runs argv without a shell; returns its standard output and its exit status.
std::string run(const std::vector<std::string>& argv, int* status) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return text;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

std::string terminalName() {
  for (const char* dir : {"/usr/share/terminfo/t/", "/lib/terminfo/t/"}) {
    if (exists(std::string(dir) + "tmux-256color")) return "tmux-256color";
  }
  return "screen-256color";
}

}  // namespace

std::string makeScratchDir(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  return buffer.data();
}

const std::string kTarn = std::string(TARN_BIN_DIR) + "/tarn";

void writeExampleStation(const std::string& dir, const std::string& city, StationList list,
                         const std::string& more) {
  namespace fs = std::filesystem;
  std::ofstream(fs::path(dir) / "tarn.cfg") << "MYCALL JA1ZZZ\r\nCITY " << city << "\r\n"
                                            << (list == StationList::kOpen ? "UNDEFMULTI ON\r\n" : "") << more;
  if (list == StationList::kExample) fs::copy_file(TARN_EXAMPLES "/ACAG.DAT", fs::path(dir) / "ACAG.DAT");
}

TmuxSession::TmuxSession(const std::string& program, const std::vector<std::string>& args,
                         const TmuxOptions& options) {
  static std::atomic<int> counter{0};
  socket_ = "tarn-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  controlDir_ = makeScratchDir("tarn-tmux-");
  statusFile_ = controlDir_ + "/status";
  const std::string script = controlDir_ + "/run.sh";
  {
    std::ofstream out(script);
    out << "cd " << shellQuote(options.workingDir.empty() ? "." : options.workingDir) << " || exit 126\n";
    out << "unset LC_ALL LC_CTYPE\nexport LANG=C.UTF-8\n";
    for (const std::string& pair : options.environment) out << "export " << shellQuote(pair) << "\n";
    out << shellQuote(program);
    for (const std::string& a : args) out << " " << shellQuote(a);
    out << "\necho $? > " << shellQuote(statusFile_ + ".part") << "\n";
    out << "mv " << shellQuote(statusFile_ + ".part") << " " << shellQuote(statusFile_) << "\n";
    if (!options.afterExit.empty()) out << options.afterExit << "\n";
    // The pane stays for capture-pane; should the test die without killing the server, it ends soon.
    out << "exec sleep 600\n";
  }
  int status = 0;
  const std::string started =
      run({"tmux", "-L", socket_, "-f", "/dev/null", "start-server", ";", "set", "-s", "extended-keys",
           "always", ";", "set", "-s", "escape-time", "0", ";", "set", "-g", "default-terminal",
           terminalName(), ";", "new-session", "-d", "-s", "main", "-x", std::to_string(options.width),
           "-y", std::to_string(options.height), "sh " + shellQuote(script)},
          &status);
  if (status != 0) {
    tmux({"kill-server"});
    throw std::runtime_error("tmux did not start: " + started);
  }
}

TmuxSession::~TmuxSession() {
  tmux({"kill-server"});
  run({"rm", "-rf", controlDir_}, nullptr);
}

std::string TmuxSession::tmux(const std::vector<std::string>& args, int* status) {
  std::vector<std::string> argv = {"tmux", "-L", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, status);
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "main"};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

void TmuxSession::typeText(const std::string& text) { tmux({"send-keys", "-t", "main", "-l", text}); }

void TmuxSession::sendEscape(std::chrono::milliseconds settle) {
  const std::string before = capture();
  sendKey("Escape");
  waitForChange(before, settle);
}

std::string TmuxSession::capture() {
  lastCapture_ = tmux({"capture-pane", "-p", "-t", "main"});
  return lastCapture_;
}

// Captures the screen every 20 ms until `done` holds for it; false after `timeout`.
bool TmuxSession::pollScreen(const std::function<bool(const std::string&)>& done,
                             std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done(capture())) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TmuxSession::waitForText(const std::string& text, std::chrono::milliseconds timeout) {
  return pollScreen([&](const std::string& screen) { return screen.find(text) != std::string::npos; }, timeout);
}

bool TmuxSession::waitForTextGone(const std::string& text, std::chrono::milliseconds timeout) {
  return pollScreen([&](const std::string& screen) { return screen.find(text) == std::string::npos; }, timeout);
}

bool TmuxSession::waitForChange(const std::string& before, std::chrono::milliseconds timeout) {
  return pollScreen([&](const std::string& screen) { return screen != before; }, timeout);
}

bool TmuxSession::waitForScreen(const std::string& expected, std::chrono::milliseconds timeout) {
  return pollScreen([&](const std::string& screen) { return screen == expected; }, timeout);
}

std::optional<int> TmuxSession::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (exists(statusFile_)) {
      const std::string text = readFile(statusFile_);
      if (!text.empty()) return std::atoi(text.c_str());
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int TmuxSession::programPid() {
  const std::string pane = tmux({"display-message", "-p", "-t", "main", "#{pane_pid}"});
  const int shell = std::atoi(pane.c_str());
  if (shell <= 0) return 0;
  const std::string children =
      readFile("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
  return std::atoi(children.c_str());
}

}  // namespace tarn::e2e
