// Positions of one station in one process, each with its own log folder and its own link, through a
// broker the test starts: QSOs shared both ways, edits, late joiners, partitions and broker restarts,
// a name used twice, and messages no position would send.
#include <gtest/gtest.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>

#include "config/settings.h"
#include "tests/mosquitto_broker.h"
#include "tests/station_position.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace station_test;

// Gives each test its own broker and scratch folder. Positions are held by pointer, so a reference
// returned by add stays good while the vector grows; clearing the vector ends it.
class StationNetwork : public testing::Test {
 protected:
  // A skip or a failed ASSERT here keeps the test body from running, but TearDown still runs, and
  // so it has to cope with a broker that was not started and an empty scratch.
  void SetUp() override {
    if (mosquittoProgram().empty()) GTEST_SKIP() << "mosquitto is not installed (scripts/setup.sh installs it)";
    std::string pattern = (fs::temp_directory_path() / "tarn-station-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    scratch = pattern;
    ASSERT_TRUE(broker.start()) << "the test's broker did not start";
  }
  void TearDown() override {
    // Positions go first: they have connections to the broker and log files in the scratch folder,
    // which is removed last.
    positions.clear();
    broker.stop();
    if (!scratch.empty()) fs::remove_all(scratch);
  }
  Position& add(const std::string& name, std::uint64_t nonce = 0) {
    positions.push_back(std::make_unique<Position>(name, scratch));
    positions.back()->open(broker.url(), nonce);
    return *positions.back();
  }
  // The list is made at the time of the call. A position added later is served only if the list is
  // built again, so the tests call this anew for each wait.
  std::vector<Position*> all() {
    std::vector<Position*> out;
    for (auto& p : positions) out.push_back(p.get());
    return out;
  }
  MosquittoBroker broker;
  std::string scratch;
  std::vector<std::unique_ptr<Position>> positions;
};

TEST_F(StationNetwork, ThreePositionsShareEveryQsoAndEveryEdit) {
  Position& a = add("RUN");
  Position& b = add("MULT");
  ASSERT_TRUE(serveUntil(all(), [&] { return a.net.synced && b.net.synced; }));
  a.logQso("JA1AAA");
  a.logQso("JA1AAB");
  b.logQso("JA2BBB");
  // Nothing moves by itself: the positions run in this process and make progress while serveUntil
  // serves them. The condition asks that both hold the same 3 QSOs.
  ASSERT_TRUE(serveUntil(all(), [&] { return allAgree(all(), 3); })) << describe(all());
  EXPECT_EQ(a.station(), (std::vector<std::string>{"MULT:JA2BBB", "RUN:JA1AAA", "RUN:JA1AAB"}));
  // The QSOs of another position are on disk beside the log, in the log's record format.
  EXPECT_EQ(fs::file_size(b.folder + "/LOG+RUN.bin"), 2 * kRecordSize);

  Position& c = add("B40");
  // Logged straight after joining, before the three older QSOs have been waited for, so sending
  // and catching up overlap. Three and one make the 4 awaited below.
  c.logQso("JA3CCC");
  ASSERT_TRUE(serveUntil(all(), [&] { return allAgree(all(), 4); })) << describe(all());

  // A change in place and a deletion at their owner reach everyone.
  QsoRecord changed = a.log.nodes[0].qso;
  setField(changed.call, "JA1AAX");
  // Each edit takes three steps in this order: the log, then the identities, which give the
  // message its new version, then the network. Sharing first would leave no message to send.
  changeQso(a.log, 0, changed);
  shareOwnQso(a.net, ownChanged(a.net.own, a.log, 0));
  deleteQso(a.log, 1);
  shareOwnQso(a.net, ownDeleted(a.net.own, 1));
  ASSERT_TRUE(serveUntil(all(), [&] { return allAgree(all(), 3); })) << describe(all());
  EXPECT_EQ(c.station(), (std::vector<std::string>{"B40:JA3CCC", "MULT:JA2BBB", "RUN:JA1AAX"}));
  EXPECT_EQ(ignoredMessages(b.net), 0u);
}

TEST_F(StationNetwork, LateJoinerGetsEverythingWithoutTheOwnerOnTheAir) {
  Position& a = add("RUN");
  ASSERT_TRUE(serveUntil(all(), [&] { return a.net.synced; }));
  for (int i = 0; i < 50; ++i) a.logQso("JA1A" + std::to_string(i));
  // Waiting for zero matters: a QSO still unsent when the owner closes would exist only on the
  // owner's disk, and the late joiner could not get it.
  ASSERT_TRUE(serveUntil(all(), [&] { return waitingOwnQsos(a.net) == 0; }));
  a.close();
  // Destroys the owner, so the reference a must not be used below. From here only the broker can
  // supply the 50 QSOs.
  positions.clear();
  Position& late = add("LATE");
  ASSERT_TRUE(serveUntil(all(), [&] { return late.station().size() == 50; })) << late.station().size();
}

// The broker goes away: both sides go on logging, are told once, and converge when it comes back;
// a position that joins after the broker's restart gets every QSO from its saved state.
TEST_F(StationNetwork, PartitionAndBrokerRestartConverge) {
  Position& a = add("RUN");
  Position& b = add("MULT");
  a.logQso("JA1AAA");
  ASSERT_TRUE(serveUntil(all(), [&] { return allAgree(all(), 1); })) << describe(all());
  broker.stop();
  // Both sides must have noticed the loss before logging goes on, so that the next QSOs are made
  // while disconnected.
  ASSERT_TRUE(serveUntil(all(), [&] { return !a.net.connected && !b.net.connected; }));
  for (int i = 0; i < 5; ++i) {
    a.logQso("JA1P" + std::to_string(i));
    b.logQso("JA2P" + std::to_string(i));
  }
  ASSERT_TRUE(serveUntil(all(), [&] { return !a.notices.empty() && !b.notices.empty(); }));
  // The five logged while cut off are waiting. The station holds six at RUN, those five and the
  // one shared earlier; MULT's five are still unknown here.
  EXPECT_EQ(waitingOwnQsos(a.net), 5u);
  EXPECT_EQ(a.station().size(), 6u);
  std::this_thread::sleep_for(std::chrono::seconds(1));  // more failed tries: still told only once
  for (Position* p : all()) p->serve();
  EXPECT_EQ(a.notices, (std::vector<std::string>{"network: not connected (connection lost)"}));

  ASSERT_TRUE(broker.start());
  const auto back = Clock::now();
  // One QSO from before the break and five from each side make 11.
  ASSERT_TRUE(serveUntil(all(), [&] { return allAgree(all(), 11); })) << describe(all());
  // With at most 5 s between tries, the worst case is a try just before the broker came up; the
  // other 2 s are for connecting and catching up.
  EXPECT_LT(Clock::now() - back, std::chrono::seconds(7)) << "tries again at most 5 s apart";

  // The positions are gone before the broker restarts, so none of them can send its QSOs again and
  // hide a broker that lost its state. The references a and b end here.
  positions.clear();
  broker.stop();
  ASSERT_TRUE(broker.start());
  Position& late = add("LATE");
  ASSERT_TRUE(serveUntil(all(), [&] { return late.station().size() == 11; })) << late.station().size();
}

// A position killed before its QSOs reached the broker sends them after its restart; one restarted
// from the same folder gets nothing twice.
TEST_F(StationNetwork, RestartedPositionSendsWhatItHadNotSent) {
  Position& b = add("MULT");
  broker.stop();
  {
    Position& a = add("RUN");
    for (int i = 0; i < 4; ++i) a.logQso("JA1K" + std::to_string(i));
    a.close();  // as killed: the QSOs are on its disk, never sent
  }
  ASSERT_TRUE(broker.start());
  // Same name and same parent folder, so this one finds the log the closed position left. The
  // closed one is still in positions, which is why the waits below name their two positions
  // instead of using all().
  Position& again = *positions.emplace_back(std::make_unique<Position>("RUN", scratch));
  again.open(broker.url());
  ASSERT_TRUE(serveUntil({&b, &again}, [&] { return allAgree({&b, &again}, 4); })) << describe({&b, &again});
  // Delivered again on a second restart: nothing doubles.
  again.close();
  again.open(broker.url());
  ASSERT_TRUE(serveUntil({&b, &again}, [&] { return again.net.synced; }));
  EXPECT_EQ(b.station().size(), 4u);
  // The file size is checked beside the count, as a doubled record would show there: four QSOs,
  // four records.
  EXPECT_EQ(fs::file_size(b.folder + "/LOG+RUN.bin"), 4 * kRecordSize);
}

// A position killed with SIGKILL at random moments while it logs, started again each time from the
// same folder: at the end every QSO its log holds is at the other position exactly once, and nothing
// else of it.
TEST_F(StationNetwork, PositionKilledWhileLoggingLosesNothing) {
  // RUN has to be a separate program here, since SIGKILL ends a whole process and would take the
  // test with it.
  const std::string program = std::string(TARN_BIN_DIR) + "/station_position";
  ASSERT_EQ(::access(program.c_str(), X_OK), 0) << program;
  Position& b = add("MULT");
  const std::string folder = scratch + "/RUN";
  fs::create_directories(folder);
  // Starts RUN in a child process with its output discarded and returns the pid. The count is the
  // number of QSOs the log is to reach, including those from earlier runs.
  auto start = [&](int count) {
    // In the child, either execl replaces the program or _exit ends it at once. Returning instead
    // would run the rest of the test a second time, destructors included.
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(program.c_str(), program.c_str(), folder.c_str(), broker.url().c_str(), "RUN",
              std::to_string(count).c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  };
  std::mt19937 random(27);
  for (int round = 0; round < 8; ++round) {
    // The count is set far beyond what a run of under half a second is meant to reach, so the kill
    // should fall while RUN is still logging.
    const pid_t pid = start(100000);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(80, 400)(random)));
    ::kill(pid, SIGKILL);
    // Waiting for the killed process ensures that it is gone, with its files closed, before the
    // next round opens the same folder. It also leaves no zombie behind.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // MULT lives in this process and takes in messages only when served, so it gets a turn between
    // the rounds.
    b.serve();
  }
  // The last run ends by itself once the broker has all of its QSOs.
  {
    LogStore probe;
    HostLogFiles files;
    ASSERT_TRUE(openFolderLog(probe, files, folder));
    // The target is the total in the log, not an amount to add: if the killed runs left 35
    // records, the last run is asked for 55 and logs 20 more.
    const int total = static_cast<int>(probe.nodes.size()) + 20;
    // Closed before the child starts, so that one process at a time has this log open.
    closeLog(probe);
    const pid_t pid = start(total);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit status 127 would mean the program could not be run, and an end by signal fails here
    // too. Only a normal end with 0 shows that the last run finished its sending.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the last run did not send everything";
  }
  LogStore a;
  HostLogFiles files;
  ASSERT_TRUE(openFolderLog(a, files, folder));
  std::vector<std::string> logged;
  for (const auto& n : a.nodes) logged.push_back("RUN:" + callText(n.qso));
  closeLog(a);
  std::sort(logged.begin(), logged.end());
  // The last run adds 20, so more than 20 means the killed runs left at least one record;
  // otherwise the kills would have tested nothing.
  ASSERT_GT(logged.size(), 20u);
  // adjacent_find compares neighbours only, so it finds repeated calls just because the list was
  // sorted above.
  EXPECT_EQ(std::adjacent_find(logged.begin(), logged.end()), logged.end()) << "a call logged twice at RUN";
  // Comparing whole lists catches a missing QSO, a doubled one and one RUN never logged, all in
  // the same condition.
  ASSERT_TRUE(serveUntil({&b}, [&] { return b.station() == logged; }))
      << "RUN logged " << logged.size() << ", MULT holds " << b.station().size();
}

TEST_F(StationNetwork, SecondPositionOfTheSameNameIsToldAtBoth) {
  // The last argument is the nonce. The two positions named RUN get 1 and 2, so they can be told
  // apart although they share name and group.
  Position& a = add("RUN", 1);
  ASSERT_TRUE(serveUntil(all(), [&] { return a.net.synced; }));
  // A parent folder of its own keeps the twin from opening the same log files; the name is the
  // only thing they share on the network.
  positions.push_back(std::make_unique<Position>("RUN", scratch + "/other"));
  Position& twin = *positions.back();
  twin.open(broker.url(), 2);
  const std::string told = "network: another position is named RUN";
  ASSERT_TRUE(serveUntil(all(), [&] { return !a.notices.empty() && !twin.notices.empty(); }));
  // The whole list is compared, so a second notice at either position would fail the test as well.
  EXPECT_EQ(a.notices, std::vector<std::string>{told});
  EXPECT_EQ(twin.notices, std::vector<std::string>{told});
}

TEST_F(StationNetwork, MessagesNoPositionSendsAreCountedAndIgnored) {
  const std::string pub = mosquittoPublisher();
  if (pub.empty()) GTEST_SKIP() << "mosquitto_pub is not installed";
  Position& b = add("MULT");
  ASSERT_TRUE(serveUntil(all(), [&] { return b.net.synced; }));
  StationMessage good;
  good.group = kGroup;
  good.id = {"RUN", 1};
  good.qso = record("JA1AAA", 0);
  // Each message is written to a file because its bytes cannot go on a shell command line. The
  // unnamed streams below close at the end of their statements, so the files are complete before
  // mosquitto_pub reads them.
  const std::string goodFile = scratch + "/good", escFile = scratch + "/esc", bigFile = scratch + "/big",
                    otherFile = scratch + "/other";
  std::ofstream(goodFile, std::ios::binary) << encodeMessage(good);
  StationMessage esc = good;
  // The call begins with an escape character, which could control a terminal if the call were ever
  // shown. The message is otherwise well formed and has the right topic, so the call alone gets it
  // refused.
  setField(esc.qso.call, "\x1b[2J");
  std::ofstream(escFile, std::ios::binary) << encodeMessage(esc);
  std::ofstream(bigFile, std::ios::binary) << std::string(100000, 'T');
  StationMessage other = good;
  other.group = "JA9XXX";
  std::ofstream(otherFile, std::ios::binary) << encodeMessage(other);
  // With -q 1 mosquitto_pub waits for the broker's acknowledgement, so a return value of 0 means
  // the broker has received the message.
  const std::string base = pub + " -h 127.0.0.1 -p " + std::to_string(broker.port) + " -q 1 ";
  const std::string topic = qsoTopic(kGroup, good.id);
  // Seven messages: the text and the escape file count as malformed (2), the big one as oversized
  // (1), JA9XXX as another group (1). The good bytes under another owner, another number and a
  // topic ending in x count as not the owner's (3).
  for (const std::string& cmd : {base + "-t " + topic + " -m 'not a message'",
                                 base + "-t " + topic + " -f " + escFile,
                                 base + "-t " + topic + " -f " + bigFile,
                                 base + "-t " + topic + " -f " + otherFile,
                                 base + "-t " + qsoTopic(kGroup, {"B40", 1}) + " -f " + goodFile,
                                 base + "-t " + qsoTopic(kGroup, {"RUN", 2}) + " -f " + goodFile,
                                 base + "-t tarn/1/JA1ZZZ/qso/RUN/x -f " + goodFile})
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ASSERT_TRUE(serveUntil(all(), [&] { return ignoredMessages(b.net) >= 7; })) << ignoredMessages(b.net);
  EXPECT_EQ(b.net.ignored[static_cast<int>(MessageFault::kMalformed)], 2u);
  // Oversized messages have a counter of their own beside the ignored array; ignoredMessages
  // includes both, or the wait for 7 above would not end.
  EXPECT_EQ(b.net.oversized, 1u);
  EXPECT_EQ(b.net.ignored[static_cast<int>(MessageFault::kOtherGroup)], 1u);
  EXPECT_EQ(b.net.ignored[static_cast<int>(MessageFault::kNotOwner)], 3u);
  EXPECT_TRUE(b.station().empty());
  // The one good message, on its own topic, is taken.
  ASSERT_EQ(std::system((base + "-t " + topic + " -f " + goodFile).c_str()), 0);
  ASSERT_TRUE(serveUntil(all(), [&] { return b.station().size() == 1; }));
}

TEST(StationNetworkStart, BrokerWithPasswordsTakesTheRightOneOnly) {
  if (mosquittoProgram().empty() || std::system("command -v mosquitto_passwd >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "mosquitto or mosquitto_passwd is not installed (scripts/setup.sh installs them)";
  std::string pattern = (fs::temp_directory_path() / "tarn-station-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(pattern.data()));
  MosquittoBroker broker;
  // The broker's folder is there from construction on, so the password file and extraConfig can be
  // prepared first. Both have to be in place before start, when the broker reads its
  // configuration.
  const std::string passwords = broker.folder + "/passwords";
  ASSERT_EQ(std::system(("mosquitto_passwd -b -c " + passwords + " run1 s3cret >/dev/null 2>&1").c_str()), 0);
  broker.extraConfig = "password_file " + passwords + "\n";
  ASSERT_TRUE(broker.start());
  {
    Position wrong("RUN1", pattern);
    wrong.user = "run1";
    wrong.password = "guess";
    wrong.open(broker.url());
    ASSERT_TRUE(serveUntil({&wrong}, [&] { return !wrong.notices.empty(); }));
    EXPECT_EQ(wrong.notices, std::vector<std::string>{"network: not connected (connection refused: not authorised)"});
    // Closed before the next position opens, because both use the same name under the same parent
    // folder and so the same log.
    wrong.close();
    Position right("RUN1", pattern);
    right.user = "run1";
    right.password = "s3cret";
    right.open(broker.url());
    ASSERT_TRUE(serveUntil({&right}, [&] { return right.net.synced; }));
  }
  // The block above has ended, so both positions are destroyed and their files closed before the
  // folder is removed.
  fs::remove_all(pattern);
}

// The broker configuration of examples/station: each position logs in with its name and writes only
// its own topics; a position writing as another is refused by the broker itself.
TEST(StationNetworkStart, ExampleBrokerLetsEachPositionWriteOnlyItsOwnTopics) {
  if (mosquittoProgram().empty() || mosquittoPublisher().empty() ||
      std::system("command -v mosquitto_passwd >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "mosquitto, mosquitto_pub or mosquitto_passwd is not installed (scripts/setup.sh installs them)";
  std::string pattern = (fs::temp_directory_path() / "tarn-station-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(pattern.data()));
  MosquittoBroker broker;
  const std::string passwords = broker.folder + "/passwords";
  // The -c option creates the file anew, so only the first command has it; on the second it would
  // drop RUN's entry and only MULT could log in.
  ASSERT_EQ(std::system(("mosquitto_passwd -b -c " + passwords + " RUN runpass && mosquitto_passwd -b " + passwords +
                         " MULT multpass").c_str()), 0);
  broker.extraConfig = "password_file " + passwords + "\nacl_file " + TARN_EXAMPLES + "/station/acl\n";
  ASSERT_TRUE(broker.start());
  {
    // Both can share one parent folder, since each keeps its log in a folder of its own name.
    Position run("RUN", pattern), mult("MULT", pattern);
    run.user = "RUN";
    run.password = "runpass";
    mult.user = "MULT";
    mult.password = "multpass";
    run.open(broker.url());
    mult.open(broker.url());
    run.logQso("JA1AAA");
    mult.logQso("JA2BBB");
    ASSERT_TRUE(serveUntil({&run, &mult}, [&] { return allAgree({&run, &mult}, 2); })) << describe({&run, &mult});
    // MULT writes a QSO as RUN's: the broker takes it from MULT (QoS 1) and passes it to nobody.
    StationMessage forged;
    forged.group = kGroup;
    // Number 99 is far from the one RUN has used, so if the message got through it would show up
    // as an extra QSO and not be passed over as an old version of a real one.
    forged.id = {"RUN", 99};
    forged.qso = record("JA9FAKE", 0);
    const std::string file = pattern + "/forged";
    std::ofstream(file, std::ios::binary) << encodeMessage(forged);
    ASSERT_EQ(std::system(("mosquitto_pub -h 127.0.0.1 -p " + std::to_string(broker.port) + " -u MULT -P multpass -q 1 -t " +
                           qsoTopic(kGroup, forged.id) + " -f " + file).c_str()), 0);
    mult.logQso("JA2BBC");  // after the forged one: once it is in, the forged one would be too
    ASSERT_TRUE(serveUntil({&run, &mult}, [&] { return allAgree({&run, &mult}, 3); })) << describe({&run, &mult});
    // Two of MULT's own and one of RUN's make the 3. The comparison names them, so the forged call
    // could not take the place of a real QSO unnoticed.
    EXPECT_EQ(mult.station(), (std::vector<std::string>{"MULT:JA2BBB", "MULT:JA2BBC", "RUN:JA1AAA"}));
  }
  fs::remove_all(pattern);
}

TEST(StationNetworkStart, UnreachableBrokerIsToldOnceAndJoinedWhenItComes) {
  if (mosquittoProgram().empty()) GTEST_SKIP() << "mosquitto is not installed (scripts/setup.sh installs it)";
  std::string pattern = (fs::temp_directory_path() / "tarn-station-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(pattern.data()));
  MosquittoBroker broker;
  {
    Position a("RUN", pattern);
    // The broker object already has its address although its program is not running, so the
    // position can be pointed at it and be refused.
    a.open(broker.url());
    a.logQso("JA1AAA");  // logged locally at once
    ASSERT_TRUE(serveUntil({&a}, [&] { return !a.notices.empty(); }));
    EXPECT_EQ(a.notices, std::vector<std::string>{"network: not connected (connection refused)"});
    EXPECT_EQ(waitingOwnQsos(a.net), 1u);
    ASSERT_TRUE(broker.start());
    // The position is not opened again: the same one keeps trying, connects and sends the QSO it
    // had waiting.
    ASSERT_TRUE(serveUntil({&a}, [&] { return a.net.synced && waitingOwnQsos(a.net) == 0; }));
    // Joining adds no notice, and neither did the failed tries in between.
    EXPECT_EQ(a.notices.size(), 1u);
  }
  fs::remove_all(pattern);
}

TEST(BrokerSettings, AddressesAndPasswordFiles) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
    bool tls;
  };
  // Without a port, mqtt gets 1883 and mqtts 8883. The brackets of an IPv6 address are not part of
  // the host. Ports run from 1 to 65535, so 0 and 65536 are refused, as are a user name in the
  // address and other schemes.
  const Case cases[] = {
      {"mqtt://shack", true, "shack", 1883, false},   {"mqtts://shack:8884", true, "shack", 8884, true},
      {"mqtt://[::1]:1884", true, "::1", 1884, false}, {"mqtts://10.0.0.2", true, "10.0.0.2", 8883, true},
      {"none", false, "", 0, false},                   {"mqtt://", false, "", 0, false},
      {"mqtt://shack:0", false, "", 0, false},          {"mqtt://shack:65536", false, "", 0, false},
      {"mqtt://user@shack", false, "", 0, false},       {"tcp://shack", false, "", 0, false},
  };
  for (const Case& c : cases) {
    const auto a = parseBrokerAddress(c.text);
    ASSERT_EQ(a.has_value(), c.ok) << c.text;
    // A refused address has nothing further to compare; host, port and tls in those rows are only
    // placeholders.
    if (!a) continue;
    EXPECT_EQ(a->host, c.host) << c.text;
    EXPECT_EQ(a->port, c.port) << c.text;
    EXPECT_EQ(a->tls, c.tls) << c.text;
  }

  std::string pattern = (fs::temp_directory_path() / "tarn-pass-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(pattern.data()));
  const std::string file = pattern + "/pass";
  std::ofstream(file) << "s3cret\n";
  std::string password, problem;
  ::chmod(file.c_str(), 0644);
  // Mode 0644 lets others read the file, so it is refused before a password is handed out: the
  // string stays empty and the problem names the command that helps.
  EXPECT_FALSE(readPasswordFile(file, password, problem));
  EXPECT_EQ(problem, "NETPASSFILE " + file + " may be read by others: chmod 600 " + file);
  EXPECT_TRUE(password.empty());
  ::chmod(file.c_str(), 0600);
  EXPECT_TRUE(readPasswordFile(file, password, problem));
  // The file ends in a newline, which is not part of the password.
  EXPECT_EQ(password, "s3cret");
  // A folder in place of a file has to fail as well. The variable password still holds the earlier
  // value, and the problem text must not repeat it.
  EXPECT_FALSE(readPasswordFile(pattern, password, problem));
  EXPECT_EQ(problem.find("s3cret"), std::string::npos);

  Settings s;
  std::string group;
  // No login with an empty problem means no network is wanted; no login with a text means the
  // settings are wrong. Callers need both to tell the two apart. The steps below fill in one more
  // setting at a time.
  EXPECT_FALSE(brokerLoginFrom(s, group, problem));
  EXPECT_EQ(problem, "");  // NET none: a single position
  s.net = "mqtt://127.0.0.1:1884";
  s.myCall = "JA1ZZZ";
  EXPECT_FALSE(brokerLoginFrom(s, group, problem));
  EXPECT_EQ(problem, "NET needs NETNAME: this position's name (1-8 letters and digits)");
  s.netName = "RUN-1";
  EXPECT_FALSE(brokerLoginFrom(s, group, problem));
  EXPECT_EQ(problem, "NETNAME RUN-1: 1-8 letters and digits");
  s.netName = "RUN1";
  s.netUser = "run1";
  s.netPassFile = file;
  const auto login = brokerLoginFrom(s, group, problem);
  ASSERT_TRUE(login) << problem;
  // NETGROUP is not set yet, so the group falls back to the station's own call.
  EXPECT_EQ(group, "JA1ZZZ");
  EXPECT_EQ(login->password, "s3cret");
  EXPECT_EQ(login->address.port, 1884);
  // Everything else is valid now, so the refusal comes from the file mode: 0640 lets the file's
  // group read it, and that is already too much.
  s.netGroup = "JA1YYY";
  ::chmod(file.c_str(), 0640);
  EXPECT_FALSE(brokerLoginFrom(s, group, problem));
  EXPECT_NE(problem.find("may be read by others"), std::string::npos);
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace tarn
