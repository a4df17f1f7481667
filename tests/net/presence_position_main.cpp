// A position with its presence as a program of its own, for the test that kills it: position NAME,
// its log in PARENT/NAME, on the broker at URL with its last will set, tells the station it is on
// 50 MHz and serves until it is killed.   presence_position PARENT URL NAME
#include <cstdio>
#include <thread>

#include "tests/presence_position.h"

int main(int argc, char** argv) {
  using namespace tarn::station_test;
  if (argc != 4) {
    std::fprintf(stderr, "usage: presence_position PARENT URL NAME\n");
    return 2;
  }
  Station s(argv[3], argv[1], argv[2]);
  s.own.band = tarn::Band::k50;
  for (;;) {
    s.serve();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
