// A position as a program of its own, for the tests that kill it: it opens FOLDER's log as position
// NAME on the broker at URL, logs QSOs one after another (calls "K" and the record number, so every
// QSO of the position has a call of its own) until its log holds COUNT, and ends once the broker has
// every one of them.   station_position FOLDER URL NAME COUNT
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/station_position.h"

int main(int argc, char** argv) {
  using namespace tarn;
  using namespace tarn::station_test;
  if (argc != 5) {
    std::fprintf(stderr, "usage: station_position FOLDER URL NAME COUNT\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::size_t count = std::strtoul(argv[4], nullptr, 10);
  Position p(argv[3], std::filesystem::path(folder).parent_path().string());
  p.folder = folder;
  p.open(argv[2]);
  while (p.log.nodes.size() < count) {
    p.logQso("K" + std::to_string(p.log.nodes.size()));
    p.serve();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool sent = serveUntil({&p}, [&] { return p.net.synced && waitingOwnQsos(p.net) == 0; }, std::chrono::seconds(30));
  p.close();
  return sent ? 0 : 1;
}
