// The station network plugged into the logger (NET): started with the devices once the log is loaded,
// one source of the wait (what the receiving thread filed and the notices; what came for the
// presence, and the network's state, handed to the presence's source through Program::stationFeed),
// the own QSOs handed over through a panel, stopped with the devices. Without NET nothing of it runs.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>

#include "app/station_figures.h"
#include "config/settings.h"
#include "device/mosquitto_link.h"
#include "device/station_receiver.h"
#include "net/station_dupes.h"
#include "net/station_net.h"
#include "net/station_share.h"
#include "core/logger_parts.h"
#include "rules/exchange_rules.h"
#include "screen/wait.h"

namespace tarn {

struct Program;

// The station's duplicate check of the other positions' QSOs and its figures, as the logger asks them.
class StationDupeCheck : public StationQsos {
 public:
  using Positions = std::map<std::string, std::vector<QsoRecord>>;
  StationDupeCheck(StationDupes& dupes, const Settings& settings, const RuleSwitches& switches,
                   const RateHistory& ownRates, const Positions& others, StationFigures& figures)
      : dupes_(dupes), settings_(settings), switches_(switches), ownRates_(ownRates), others_(others),
        figures_(figures) {}
  std::optional<std::string> workedAt(const QsoRecord& q) override {
    return stationWorkedAt(dupes_, q, settings_.mode);
  }
  std::optional<std::string> exchangeElsewhere(const QsoRecord& q) override { return stationExchange(dupes_, q); }
  const Statistics* statistics() const override { return &figures_.statistics; }
  MultiplierList* multipliers() override { return &figures_.list; }
  MultiplierInfo multiplierInfo(const QsoRecord& q, const MultiplierInfo& own) override {
    return stationMultiplierInfo(figures_, settings_, switches_, q, own);
  }
  const RateHistory* rates() const override {
    shownRates_ = stationRates(figures_, ownRates_);
    return &shownRates_;
  }
  std::optional<ScoreSheet> claimedScore() override {
    return stationClaimedSheet(figures_, settings_, switches_);
  }
  const Positions* otherPositions() const override { return &others_; }

 private:
  StationDupes& dupes_;
  const Settings& settings_;
  const RuleSwitches& switches_;
  const RateHistory& ownRates_;
  const Positions& others_;
  StationFigures& figures_;
  mutable RateHistory shownRates_;   // as rates() last gave them
};

// Books the own QSOs into the station's figures: each logged QSO as it is logged, everything again
// when edit mode ends.
class StationFiguresPanel : public Panel {
 public:
  explicit StationFiguresPanel(Program& p) : p_(p) {}
  void qsoLogged(const QsoRecord& q) override;
  void editModeLeft(const QsoRecord& current) override;

 private:
  Program& p_;
};

struct StationNetwork {
  StationNet net;
  std::unique_ptr<MosquittoLink> link;
  std::unique_ptr<StationReceiver> receiver;
  std::unique_ptr<StationShare> share;
  StationDupes dupes;                       // the other positions' QSOs by duplicate key
  std::unique_ptr<StationDupeCheck> dupeCheck;
  std::unique_ptr<StationFigures> figures;  // every position's QSOs (made when the network starts)
  std::unique_ptr<StationFiguresPanel> figuresPanel;
  bool statusDue = false;                   // the figures changed since the status was drawn
  std::deque<StationChange> figuresDue;     // the other positions' changes not yet in the figures
};

// Starts it when NET is set: a setting it cannot use is told as a notice and the position logs alone.
void startStationNetwork(Program& p);
void stopStationNetwork(Program& p);
// The station's figures, duplicate check and the panel that books the own QSOs, over the view as it
// stands (part of the start; a program whose network is fed otherwise takes them by itself).
void attachStationFigures(Program& p);
// The station's figures follow the other positions' QSOs that came, changed or went (the view holds
// them already): each taken out as it was and booked as it is; a QSO that came while new counts in
// the station's rates. At most kFiguresPerStep changes a call, in the order they came, so a catch-up
// of thousands holds no key: true when some are left for the next call.
inline constexpr std::size_t kFiguresPerStep = 500;
bool followStationFigures(Program& p, std::span<const StationChange> changes);
// The wait's source of the station network.
WaitSource stationNetworkSource(Program& p);
// The network's state on the status window's free row, after the interlock's line: "NET" while
// connected with nothing to send, "NET n" with n own QSOs not yet at the broker, "OFF n" while not
// connected; while not connected, the row above it says since when ("down since hh:mm:ss", the
// local time the connection was lost, or the run began without one). Nothing without NET.
WaitOverlay stationNetworkOverlay(Program& p);
// The status table drawn again when the station's figures changed (before the network state).
WaitOverlay stationStatusOverlay(Program& p);
// Those texts (the second blank, of its width, while connected or when the time is not known).
std::string networkStateText(bool connected, std::size_t waiting);
inline constexpr std::size_t kNetworkDownWidth = 19;
std::string networkDownText(bool connected, std::int64_t downSinceClockMs);

}  // namespace tarn
