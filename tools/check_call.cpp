#include "tools/check_call.h"

#include <cstdio>
#include <cstring>

#include "rules/check_windows.h"
#include "screen/windows.h"

namespace tarn {

namespace {

constexpr std::uint8_t kPanelText = 0xE1;
constexpr std::uint8_t kPanelLabel = 0xA1;
constexpr std::uint8_t kPanelHint = 0xC1;
constexpr std::size_t kLineWidth = 31;
constexpr std::size_t kShownWidth = 26;

// The QSO as the panel lists it: time, a blank, the 10 characters of the call, the first 8 of the
// exchange, the mode (or for another position's QSO, its mark).
std::string qsoText(const QsoRecord& q, std::string_view tail) {
  char time[8];
  std::snprintf(time, sizeof time, "%04d", std::max(0, std::min<int>(q.time, 9999)));
  std::string out(time);
  out += ' ';
  out.append(q.call.data(), q.call.size());
  out.append(q.exchange.data(), 8);
  out += tail;
  return out;
}

// A QSO's call up to its first blank, without a portable suffix (dupeKey, without a copy).
std::string_view dupeCallOfRecord(const QsoRecord& q) {
  const std::string_view call(q.call.data(), q.call.size());
  return dupeCallOf(call.substr(0, call.find(' ')));
}

}  // namespace

std::array<CheckCallLine, kCheckCallBands> checkCallLines(DupeIndex& index, const LogNodes& nodes, const QsoRecord& q,
                                                          const std::map<std::string, std::vector<QsoRecord>>* others) {
  std::array<CheckCallLine, kCheckCallBands> lines;
  std::size_t length = 0;
  if (q.call[0] != ' ')
    while (length < q.call.size() && q.call[length] != ' ') ++length;
  const std::string_view key = dupeCallOf(std::string_view(q.call.data(), length));
  if (key.empty()) return lines;
  syncDupeIndex(index, nodes);
  const PackedCall packed = packCall(key);
  const DupeIndex::Chain* chain = findChain(index, packed);
  bool fresh = true;
  for (std::uint32_t p = chain ? chain->first : DupeIndex::kNoNode; p != DupeIndex::kNoNode && fresh;
       p = index.links[p].next)
    fresh = p < nodes.size() && dupeCall(nodes[p]) == key;
  if (!fresh) {
    rebuildDupeIndex(index, nodes);
    chain = findChain(index, packed);
  }
  for (std::uint32_t p = chain ? chain->first : DupeIndex::kNoNode; p != DupeIndex::kNoNode; p = index.links[p].next) {
    const LogNode& n = nodes[p];
    if (n.qso.band >= kCheckCallBands) continue;
    std::string& line = lines[n.qso.band].text;
    if (line.size() >= kLineWidth) continue;
    line += qsoText(n.qso, modeLabel(n.qso.mode));
    if (line.size() > kLineWidth) line.resize(kLineWidth);
  }
  // The band and the room its line has left are asked first: the other positions may hold many
  // thousand QSOs, and the panel is drawn after every key.
  const auto matches = [&](const QsoRecord& r) {
    return r.band < kCheckCallBands && r.call[0] == key[0] && lines[r.band].text.size() < kLineWidth &&
           dupeCallOfRecord(r) == key;
  };
  for (const PositionQso& o : otherPositionsQsos(others, matches)) {
    CheckCallLine& line = lines[o.qso->band];
    if (line.text.size() >= kLineWidth) continue;
    if (line.text.empty()) line.position = *o.position;
    line.text += qsoText(*o.qso, positionMark(*o.position));
    if (line.text.size() > kLineWidth) line.text.resize(kLineWidth);
  }
  return lines;
}

int CheckCallPanel::bandsInUse() const {
  int n = 0;
  for (int b = 0; b < kCheckCallBands; ++b) n += bandInUse_[b] ? 1 : 0;
  return n;
}

void CheckCallPanel::draw(const QsoRecord& q) {
  const int n = bandsInUse();
  {
    KeptConsole kept(screen_);
    setConsoleWindow(screen_, 43, 3, 75, 4 + n);
    drawFrame(screen_, "CheckCall", kRoundedFrameSet, 2, 2);
  }
  writeAt(screen_, 44, 4 + n, kPanelHint, "Alt-P");
  writeAt(screen_, 50, 4 + n, kPanelHint, "to");
  writeAt(screen_, 53, 4 + n, kPanelHint, "close");
  StationQsos* station = station_ ? *station_ : nullptr;
  const auto lines = checkCallLines(index_, nodes_, q, station ? station->otherPositions() : nullptr);
  int row = 4;
  for (int b = 0; b < kCheckCallBands; ++b) {
    if (!bandInUse_[b]) continue;
    // The label and the blank after it: what a status drawn under the panel left there goes.
    writeAt(screen_, 44, row, kPanelLabel, bandLabel4(b) + " ");
    std::string shown = lines[b].text.substr(0, kShownWidth);
    shown.resize(kShownWidth, ' ');
    writeAt(screen_, 49, row, kPanelText, shown);
    // Another position's QSO: its mark in the mode's place, in another colour.
    if (!lines[b].position.empty())
      writeAt(screen_, 49 + static_cast<int>(kShownWidth - kPositionMarkWidth), row, kAttrMagenta,
              shown.substr(kShownWidth - kPositionMarkWidth));
    ++row;
  }
}

}  // namespace tarn
