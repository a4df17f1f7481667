// Screen output figures: a full repaint of an 80 x 25 page of Japanese text through the terminal device,
// and a one-cell change: bytes sent to the terminal and CPU time of the drawing thread.
// The terminal is a pseudo-terminal (TERM=xterm-256color) whose other side is drained and counted.
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "device/terminal_output.h"
#include "base/sjis.h"
#include "screen/text_screen.h"

namespace {

double threadCpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

std::atomic<long> received{0};

// Waits until the terminal side has been quiet for 20 ms, then returns the bytes received so far.
long settle() {
  long last = -1;
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    long now = received.load();
    if (now == last) return now;
    last = now;
  }
}

void fillPage(tarn::TextScreen& s, const std::string& line, std::uint16_t colour) {
  for (int y = 1; y <= tarn::kScreenRows; ++y) tarn::writeText(s, 1, y, colour, line);
}

struct Figures {
  double cpuMicros;  // per draw, drawing thread only
  double bytes;      // per draw, as the terminal received them
};

// Draws step(i) for i in 0..count-1; the CPU time of the draws and the bytes they sent, per draw.
Figures measure(tarn::TerminalOutput& t, int count, const std::function<const tarn::TextScreen&(int)>& step) {
  long before = settle();
  double cpu = 0;
  for (int i = 0; i < count; ++i) {
    const tarn::TextScreen& s = step(i);
    double c0 = threadCpuMicros();
    tarn::drawScreen(t, s);
    cpu += threadCpuMicros() - c0;
    if (i % 20 == 19) settle();  // keep the terminal's buffer from filling
  }
  return Figures{cpu / count, static_cast<double>(settle() - before) / count};
}

}  // namespace

int main() {
  setenv("TERM", "xterm-256color", 1);
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    std::perror("openpty");
    return 1;
  }
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    char buf[65536];
    while (!stop) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) received += n;
    }
  });

  tarn::TerminalOutput t;
  std::string error;
  if (!tarn::openTerminalOutput(t, slave, slave, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Two pages of 40 double-width characters a row that differ in every cell.
  const std::string a = tarn::sjis("日本語のテキスト、コンテスト交信記録。東京都千代田区一〇〇一番地の無線局です！！");
  const std::string b = tarn::sjis("北海道札幌市中央区、全市全郡コンテスト。無線局の呼出符号表示と交信局数の集計表。");
  tarn::TextScreen pageA, pageB;
  fillPage(pageA, a, 7);
  fillPage(pageB, b, 6);
  tarn::drawScreen(t, pageA);
  settle();

  const Figures repaint = measure(t, 400, [&](int i) -> const tarn::TextScreen& { return i % 2 ? pageA : pageB; });
  std::printf("full repaint (80x25, 2000 cells of Japanese text): %.1f us CPU, %.0f bytes  [goal <= 1000 us]\n",
              repaint.cpuMicros, repaint.bytes);

  tarn::TextScreen s = pageA;
  tarn::drawScreen(t, s);
  // One cell of the entry line changes, as when the operator types a key.
  const Figures cell = measure(t, 2000, [&](int i) -> const tarn::TextScreen& {
    tarn::putCell(s, 10 + i % 10, 25, 0xE1, static_cast<std::uint8_t>('A' + i % 26));
    return s;
  });
  std::printf("one-cell change: %.1f us CPU, %.1f bytes  [goal <= 64 bytes]\n", cell.cpuMicros, cell.bytes);
  // A double-width character replaced in the middle of a row.
  const Figures wide = measure(t, 2000, [&](int i) -> const tarn::TextScreen& {
    tarn::writeText(s, 41, 12, 7, i % 2 ? a.substr(0, 2) : b.substr(0, 2));
    return s;
  });
  std::printf("one double-width character changed: %.1f us CPU, %.1f bytes\n", wide.cpuMicros, wide.bytes);

  tarn::restoreTerminalOutput(t);
  stop = true;
  reader.join();
  return 0;
}
