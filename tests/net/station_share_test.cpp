// The own QSOs handed over as the logger changes them, seen through a link of the test's own: what
// the position publishes, in order, once it is in sync with the broker.
#include "net/station_share.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "device/host_log_files.h"
#include "tests/station_position.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// A broker that holds nothing: connected at once, every marker comes back.
struct EchoLink : StationLink {
  LinkInbox inbox;
  std::vector<std::string> sent;  // "NUMBER/VERSION" of each QSO published, "-" before a deletion
  void publish(const std::string& topic, const std::string& payload, bool retain) override {
    if (!retain) {
      inbox.messages.push_back({topic, payload, false});  // the marker, back to its sender
      return;
    }
    const DecodedMessage d = decodeMessage(payload);
    ASSERT_TRUE(d.message);
    EXPECT_EQ(topic, qsoTopic(d.message->group, d.message->id));
    sent.push_back((d.message->kind == MessageKind::kDeleted ? "-" : "") + std::to_string(d.message->id.number) + "/" +
                   std::to_string(d.message->version));
  }
  LinkInbox take(std::size_t) override {
    LinkInbox out = inbox;
    inbox.messages.clear();
    return out;
  }
  int wakeDescriptor() const override { return -1; }
  std::size_t unacknowledged() override { return 0; }
};

QsoRecord record(const char* call) {
  QsoRecord q;
  q.month = 11;
  q.day = 3;
  q.time = 2100;
  setField(q.call, call);
  return q;
}

TEST(StationShare, EveryChangeOfTheOwnLogIsSentOnceInSync) {
  std::string folder = (fs::temp_directory_path() / "tarn-share-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(folder.data()));
  HostLogFiles files;
  LogStore log;
  ASSERT_TRUE(station_test::openFolderLog(log, files, folder));
  appendQso(log, record("JA1OLD"));  // logged before the network was set up
  StationNet net;
  openOwnQsos(net.own, files, log, "JA1ZZZ", "RUN");
  openStationLogs(net.logs, files, folder, log.logName, "JA1ZZZ", "RUN");
  EchoLink link;
  startStationNet(net, link, log, 7);
  StationShare share(net, log);

  // Not in sync yet: kept, then sent with what the broker lacks.
  appendQso(log, record("JA1AAA"));
  share.qsoLogged(log.nodes.back().qso);
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(waitingOwnQsos(net), 1u);
  link.inbox.connections = 1;
  link.inbox.connected = true;
  serveStationNet(net);  // sends the marker
  serveStationNet(net);  // the marker is back
  EXPECT_TRUE(net.synced);
  EXPECT_EQ(link.sent, (std::vector<std::string>{"1/1", "2/1"}));
  EXPECT_EQ(waitingOwnQsos(net), 0u);

  link.sent.clear();
  appendQso(log, record("JA1BBB"));
  share.qsoLogged(log.nodes.back().qso);
  QsoRecord changed = log.nodes[1].qso;
  setField(changed.call, "JA1AAX");
  changeQso(log, 1, changed);
  share.editModeLeft(log.nodes.back().qso);
  deleteQso(log, 0);
  share.editModeLeft(log.nodes.back().qso);
  EXPECT_EQ(link.sent, (std::vector<std::string>{"3/1", "2/2", "-1/2"}));

  closeStationLogs(net.logs);
  closeIdentities(net.own.ids);
  closeLog(log);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tarn
