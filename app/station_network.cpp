/*
 * Connects the station network to the logger's wait loop. Changes from other positions arrive
 * through the receiver, go into the duplicate index at once, and pass through a queue into the
 * shared figures, while the own QSOs are booked by a panel. Starting builds link, receiver, share
 * panel and figures in that order, and stopping detaches them from the logger before destroying
 * them. The overlays draw from the state this leaves behind, with `statusDue` telling when the
 * status table is stale.
 */
#include "app/station_network.h"

#include <algorithm>
#include <random>
#include <span>

#include "app/program.h"
#include "app/station_tools.h"
#include "core/contest_rules.h"
#include "tools/station_window.h"

namespace tarn {
namespace {

std::uint64_t runNonce() {
  // Two 32-bit draws fill the 64 bits; the cast comes before the shift because shifting a 32-bit
  // value by 32 is undefined.
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

void serveStationNetwork(Program& p, WaitStep& step) {
  StationNetwork& s = p.station;
  if (!s.receiver) return;
  StationServe served = serveStationNet(s.net, *s.receiver);
  followStationChanges(s.dupes, served.changes);
  const bool figuresDue = followStationFigures(p, served.changes);
  for (const std::string& notice : served.notices) raiseNotice(p.t.wait, "Network", notice);
  // What came for the presence, and the network's state, for the presence's source that follows.
  Program::StationFeed& feed = p.stationFeed;
  // Appended, since messages of an earlier pass may still be there; the state fields below are
  // simply overwritten.
  for (LinkMessage& m : served.passed) feed.passed.push_back(std::move(m));
  feed.connections = s.net.connections;
  feed.connected = s.net.connected;
  feed.reason = s.net.reason;
  feed.waitingQsos = waitingOwnQsos(s.net);
  // Asks for another pass while the receiver has more or booked changes are still queued, so a
  // backlog drains without new traffic.
  if (served.more || figuresDue) step.again = true;
}

}  // namespace

bool followStationFigures(Program& p, std::span<const StationChange> changes) {
  StationNetwork& s = p.station;
  // Queued behind older changes, because a QSO can only be taken out after it was booked:
  // unbooking a record not yet there does nothing, and its later booking would then stay. An empty
  // `changes` still works off the backlog.
  s.figuresDue.insert(s.figuresDue.end(), changes.begin(), changes.end());
  if (s.figuresDue.empty()) return false;
  const Settings& settings = p.t.settings;
  const RuleSwitches& sw = p.t.ruleSwitches;
  const int seconds = secondsOfDay(p.t);
  // Clock as hour * 100 + minute: 47130 seconds gives 13 * 100 + 785 % 60 = 1305.
  const int now = seconds / 3600 * 100 + seconds / 60 % 60;
  for (std::size_t n = 0; n < kFiguresPerStep && !s.figuresDue.empty(); ++n) {
    const StationChange& c = s.figuresDue.front();
    // A changed QSO passes both lines, out as it was and in as it is. Only an added one reaches
    // the rates, so a correction is not counted as a new arrival.
    if (c.kind != StationChangeKind::kAdded) unbookStationQso(*s.figures, settings, sw, c.position, c.before);
    if (c.kind != StationChangeKind::kRemoved) bookStationQso(*s.figures, settings, sw, c.position, c.after);
    if (c.kind == StationChangeKind::kAdded) stationQsoCame(*s.figures, c.after, now, seconds);
    s.figuresDue.pop_front();
  }
  s.statusDue = true;
  return !s.figuresDue.empty();
}

void attachStationFigures(Program& p) {
  StationNetwork& s = p.station;
  s.figures = std::make_unique<StationFigures>();
  rebookStation(*s.figures, p.t.multipliers, p.t.settings, p.t.ruleSwitches, p.t.log.nodes, s.net.view);
  // Keeps references to the figures and the view, so the figures must exist first.
  s.dupeCheck = std::make_unique<StationDupeCheck>(s.dupes, p.t.settings, p.t.ruleSwitches, p.t.rates, s.net.view,
                                                   *s.figures);
  p.t.parts.station = s.dupeCheck.get();
  s.figuresPanel = std::make_unique<StationFiguresPanel>(p);
  p.t.parts.panels.push_back(s.figuresPanel.get());
  s.statusDue = true;
}

void startStationNetwork(Program& p) {
  StationNetwork& s = p.station;
  const Settings& settings = p.t.settings;
  std::string group, problem;
  std::optional<BrokerLogin> login = brokerLoginFrom(settings, group, problem);
  // An empty `problem` means there is nothing to tell, and the start ends silently.
  if (!login) {
    if (!problem.empty()) raiseNotice(p.t.wait, "Network", problem);
    return;
  }
  addPresenceToLogin(*login, group, settings.netName);

  openOwnQsos(s.net.own, p.logFiles, p.t.log, group, settings.netName);
  openStationLogs(s.net.logs, p.logFiles, p.t.log.folder, p.t.log.logName, group, settings.netName);
  s.link = std::make_unique<MosquittoLink>();
  if (!s.link->start(std::move(*login), problem)) {
    raiseNotice(p.t.wait, "Network", problem);
    // With link and receiver both null, serving and stopping do nothing after a failed start.
    s.link.reset();
    closeStationLogs(s.net.logs);
    closeIdentities(s.net.own.ids);
    return;
  }
  startStationNet(s.net, *s.link, p.t.log, runNonce());
  s.receiver = std::make_unique<StationReceiver>();
  s.receiver->start(s.net.logs, *s.link);
  s.share = std::make_unique<StationShare>(s.net, p.t.log);
  p.t.parts.panels.push_back(s.share.get());
  // Emptied first, so that entries of an earlier run don't remain beside those of the view.
  s.dupes = {};
  for (const auto& [position, records] : s.net.view)
    for (const QsoRecord& q : records) addStationQso(s.dupes, position, q);
  attachStationFigures(p);
  startPresenceOn(p, *s.link, group);
}

void stopStationNetwork(Program& p) {
  StationNetwork& s = p.station;
  // Covers a network never started, one that failed to start and a second stop.
  if (!s.link) return;
  // The logger's list holds bare pointers, so both panels leave it before their owners are reset.
  std::erase(p.t.parts.panels, static_cast<Panel*>(s.share.get()));
  std::erase(p.t.parts.panels, static_cast<Panel*>(s.figuresPanel.get()));
  p.t.parts.station = nullptr;
  // The receiver was started on the link, so it stops first.
  s.receiver->stop();
  s.link->stop();
  p.presence.link = nullptr;
  closeStationLogs(s.net.logs);
  closeIdentities(s.net.own.ids);
  s.receiver.reset();
  s.share.reset();
  s.figuresPanel.reset();
  s.link.reset();
}

WaitSource stationNetworkSource(Program& p) {
  return {"station network", kEveryWait,
          [&p] { return p.station.receiver ? p.station.receiver->wakeDescriptor() : -1; },
          {},
          {},
          [&p](WaitStep& step) { serveStationNetwork(p, step); }};
}

std::string networkStateText(bool connected, std::size_t waiting) {
  std::string text = connected ? "NET" : "OFF";
  // Capped at 999 so the longest text, "NET 999", just fills the 7 columns; padding wipes a longer
  // text drawn before.
  if (!connected || waiting > 0) text += " " + std::to_string(std::min<std::size_t>(waiting, 999));
  text.resize(7, ' ');
  return text;
}

void StationFiguresPanel::qsoLogged(const QsoRecord& q) {
  bookOwnQso(*p_.station.figures, p_.t.settings, p_.t.ruleSwitches, q);
  p_.station.statusDue = true;
}

void StationFiguresPanel::editModeLeft(const QsoRecord&) {
  StationNetwork& s = p_.station;
  // Edit mode may have changed, removed or inserted any record, so the whole log is compared with
  // what was booked.
  followOwnLog(*s.figures, p_.t.settings, p_.t.ruleSwitches, p_.t.log.nodes);
  s.statusDue = true;
}

WaitOverlay stationStatusOverlay(Program& p) {
  return {"station status", [&p](TextScreen&) {
            if (!p.station.dupeCheck || p.t.parts.station == nullptr || !p.station.statusDue) return;
            p.station.statusDue = false;
            p.t.parts.display->drawStatus();
          }};
}

std::string networkDownText(bool connected, std::int64_t downSinceClockMs) {
  std::string text;
  if (!connected && downSinceClockMs > 0) text = "down since " + stationClockText(downSinceClockMs);
  text.resize(kNetworkDownWidth, ' ');
  return text;
}

WaitOverlay stationNetworkOverlay(Program& p) {
  return {"network state", [&p](TextScreen& s) {
            if (!p.station.link) return;
            constexpr int kColumn = 71, kRow = 14, kDownColumn = 60;
            const bool connected = p.station.net.connected;
            const std::size_t waiting = waitingOwnQsos(p.station.net);
            const std::uint8_t colour = !connected ? kAttrRed : waiting > 0 ? kAttrYellow : kAttrWhite;
            writeAt(s, kColumn, kRow, colour, networkStateText(connected, waiting));
            // Written while connected too: the blanks erase an earlier "down since" text.
            writeAt(s, kDownColumn, kRow - 1, kAttrRed, networkDownText(connected, p.stationFeed.downSinceClockMs));
          }};
}

}  // namespace tarn
