// The receiving thread files the other positions' QSOs in batches; the main thread takes one batch a
// serve, so a catch-up of thousands never holds a key for all of them: the rest follows at the next
// serves in the order it came, and the wake descriptor stays readable while a batch waits.
#include "device/station_receiver.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "device/host_log_files.h"
#include "tests/station_position.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using station_test::kGroup;

// A broker's retained state handed over as the link hands it: at most `most` messages a take, the
// descriptor raised while some wait.
struct HeldLink : StationLink {
  std::mutex mutex;
  std::vector<LinkMessage> held;
  std::size_t next = 0;
  int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ~HeldLink() override { ::close(fd); }
  void publish(const std::string&, const std::string&, bool) override {}
  LinkInbox take(std::size_t most) override {
    std::lock_guard lock(mutex);
    LinkInbox in;
    in.connections = 1;
    in.connected = true;
    while (next < held.size() && in.messages.size() < most) in.messages.push_back(held[next++]);
    if (next == held.size()) {
      std::uint64_t value;
      [[maybe_unused]] ssize_t n = ::read(fd, &value, sizeof value);
    }
    return in;
  }
  int wakeDescriptor() const override { return fd; }
  std::size_t unacknowledged() override { return 0; }
};

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

TEST(StationReceiver, AServeTakesOneBatchTheRestFollowsInOrder) {
  std::string folder = (fs::temp_directory_path() / "tarn-receiver-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(folder.data()));
  HostLogFiles files;
  LogStore log;
  ASSERT_TRUE(station_test::openFolderLog(log, files, folder));
  StationNet net;
  openOwnQsos(net.own, files, log, kGroup, "RUN");
  openStationLogs(net.logs, files, folder, log.logName, kGroup, "RUN");

  // A catch-up: two whole batches of MULT's QSOs and part of a third.
  constexpr std::size_t kQsos = 2 * kServeBatch + 17;
  HeldLink link;
  for (std::size_t i = 0; i < kQsos; ++i) {
    StationMessage m;
    m.group = kGroup;
    m.id = {"MULT", static_cast<std::uint32_t>(i + 1)};
    m.qso = station_test::record("JA" + std::to_string(i), static_cast<int>(i));
    link.held.push_back({qsoTopic(kGroup, m.id), encodeMessage(m), true});
  }
  const std::uint64_t one = 1;
  ASSERT_EQ(::write(link.fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  startStationNet(net, link, log, 7);
  StationReceiver receiver;
  receiver.start(net.logs, link);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (receiver.waiting() < 3 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(receiver.waiting(), 3u) << "all three batches filed";

  std::size_t taken = 0;
  for (int serve = 0; serve < 3; ++serve) {
    SCOPED_TRACE(serve);
    EXPECT_TRUE(readable(receiver.wakeDescriptor())) << "a batch waits";
    const StationServe s = serveStationNet(net, receiver);
    EXPECT_EQ(s.changes.size(), serve < 2 ? kServeBatch : 17u);
    EXPECT_EQ(s.more, serve < 2);
    for (const StationChange& c : s.changes) EXPECT_EQ(callText(c.after), "JA" + std::to_string(taken++));
    EXPECT_EQ(net.view["MULT"].size(), taken) << "the view follows what was taken, no more";
  }
  EXPECT_FALSE(readable(receiver.wakeDescriptor())) << "nothing left";
  const StationServe after = serveStationNet(net, receiver);
  EXPECT_TRUE(after.changes.empty());
  EXPECT_FALSE(after.more);
  for (std::size_t i = 0; i < kQsos; ++i) ASSERT_EQ(callText(net.view["MULT"][i]), "JA" + std::to_string(i));

  receiver.stop();
  closeStationLogs(net.logs);
  closeIdentities(net.own.ids);
  closeLog(log);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tarn
