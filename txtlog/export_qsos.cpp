#include "txtlog/export_qsos.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <utility>

#include "base/jarl_cut.h"
#include "txtlog/converter_run.h"
#include "txtlog/listing_format.h"

namespace tarn {

namespace {

// A text as one token of a log line: blanks and control bytes removed, "-" when nothing is left.
void setToken(std::string& out, std::string_view text) {
  out.assign(text);
  std::erase_if(out, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
  if (out.empty()) out = "-";
}

void setReport(std::string& out, int rst, bool cw) {
  const int shown = rst <= 8 ? rst + 51 : rst;
  char digits[8];
  out.assign(digits, std::to_chars(digits, digits + sizeof digits, shown).ptr);
  if (cw) out += '9';
}

void putTwoDigits(char* at, int v) {
  at[0] = static_cast<char>('0' + v / 10 % 10);
  at[1] = static_cast<char>('0' + v % 10);
}

std::string_view exchangeField(const QsoRecord& q) { return {q.exchange.data(), q.exchange.size()}; }

// The multiplier text the listing's rules give the QSO, whether or not it was a new one (of a flagged
// QSO, the multiplier of the exchange after its "#").
std::string multiplierKey(const RunSettings& s, const QsoRecord& q) {
  std::string key = multiplierKeyOf(s, q, exchangeAfterFlagView(exchangeField(q)).value_or(exchangeField(q)));
  // Control bytes of a damaged record and blanks never reach the lines of a submitted log.
  std::erase_if(key, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
  // A cut that leaves nothing still marks the QSO's multiplier.
  return key.empty() ? std::string("?") : key;
}

// The multiplier each claimed QSO claims, in log order: the one the logger booked on it, or one the
// logger booked on a QSO not claimed that no claimed QSO of the band holds yet (it passes to the first).
class ClaimedMultipliers {
 public:
  explicit ClaimedMultipliers(const ExportPlan& p) : unclaimed_(p.bookedUnclaimed), held_(p.bookedClaimed) {
    for (const auto& k : unclaimed_) {
      if (k.first >= 0 && k.first < 32) bands_ |= 1u << k.first;
    }
  }
  std::string of(const RunSettings& s, const QsoRecord& q) {
    if (q.newMulti != 0) return multiplierKey(s, q);
    if (q.band >= 32 || (bands_ & (1u << q.band)) == 0) return {};
    std::pair<int, std::string> key{q.band, multiplierKey(s, q)};
    if (unclaimed_.contains(key) && held_.insert(key).second) return key.second;
    return {};
  }

 private:
  const std::set<std::pair<int, std::string>>& unclaimed_;
  std::set<std::pair<int, std::string>> held_;
  std::uint32_t bands_ = 0;
};

bool hasTime(const QsoRecord& q) { return q.time >= 0 && q.time / 100 <= 24 && q.time % 100 <= 60; }

// The first guess for a QSO without a real date: the month's last day at the QSO's time for a day
// past the month's end, else 1 January 00:00.
DateRepair firstGuess(std::size_t index, const QsoRecord& q, int year) {
  DateRepair r;
  r.index = index;
  r.record = q;
  const int days = daysInMonth(year, q.month);
  r.pastMonthEnd = days > 0 && q.day > days && q.day <= 31 && hasTime(q);
  if (r.pastMonthEnd) {
    r.local = shiftMinutes(CivilTime{year, q.month, days, 0, 0}, q.time / 100 * 60 + q.time % 100);
    r.basis = DateRepair::Basis::kMonthEnd;
  } else {
    r.local = CivilTime{year, 1, 1, 0, 0};
    r.basis = DateRepair::Basis::kYearStart;
  }
  return r;
}

// The guess settled by the moment of a QSO near it: the nearer of the two days, or that moment.
void settle(DateRepair& r, const CivilTime& near, DateRepair::Basis basis) {
  r.basis = basis;
  if (!r.pastMonthEnd) {
    r.local = near;
    return;
  }
  const CivilTime nextMonth = shiftMinutes(r.local, 24 * 60);
  if (std::labs(minutesBetween(near, nextMonth)) < std::labs(minutesBetween(near, r.local))) r.local = nextMonth;
}

}  // namespace

bool isFlaggedQso(const QsoRecord& q) { return exchangeAfterFlagView(exchangeField(q)).has_value(); }

bool isClaimedQso(const QsoRecord& q) { return q.band < kBandTableSize && !isFlaggedQso(q); }

void LogFileQsos::forEach(const Visit& visit, bool withMemos) const {
  std::string scratch;
  for (std::size_t at = 0; at + kRecordSize <= log_.size(); at += kRecordSize) {
    const QsoRecord q = decodeRecord(reinterpret_cast<const std::uint8_t*>(log_.data()) + at);
    visit(q, withMemos && q.memoNo > 0 ? memoView(memos_, q.memoNo, scratch) : std::nullopt);
  }
}

ExportPlan planExport(const RunSettings& s, const QsoSource& source, const ExportTimeRule& time,
                      const QsoPositions* station) {
  ExportPlan p;
  p.offsetMinutes = time.offsetMinutes;
  int changes = 0, lastMonth = 0, lastDay = 0;
  source.forEach(
      [&](const QsoRecord& q, std::optional<std::string_view>) {
        ++p.qsos;
        if (q.month >= 1 && q.month <= 12) {
          if (lastMonth != 0) changes += YearFollower::change(lastMonth, q.month);
          lastMonth = q.month;
          lastDay = q.day;
        }
        const bool claimed = isClaimedQso(q);
        if (!claimed) ++p.unclaimed;
        if (q.newMulti != 0) (claimed ? p.bookedClaimed : p.bookedUnclaimed).insert({q.band, multiplierKey(s, q)});
      },
      false);
  p.firstYear = time.firstYear ? *time.firstYear : firstYearFromFileDate(lastMonth, lastDay, changes, time.fileDate);

  YearFollower years(p.firstYear);
  ClaimedMultipliers multipliers(p);
  std::optional<CivilTime> before;
  std::size_t waitingFrom = 0;  // repairs from here on wait for a QSO after them
  std::size_t index = 0;
  source.forEach(
      [&](const QsoRecord& q, std::optional<std::string_view>) {
        const int year = years.step(q.month);
        if (const std::optional<CivilTime> local = localTimeOf(q, year)) {
          for (std::size_t w = waitingFrom; w < p.repairs.size(); ++w)
            settle(p.repairs[w], *local, DateRepair::Basis::kQsoAfter);
          waitingFrom = p.repairs.size();
          before = local;
        } else {
          p.repairs.push_back(firstGuess(index, q, year));
          if (before) {
            settle(p.repairs.back(), *before, DateRepair::Basis::kQsoBefore);
            waitingFrom = p.repairs.size();
          }
        }
        if (isClaimedQso(q) && !(station && station->duplicateAt(index)))
          countScore(p.claimed, q.band, q.points, !multipliers.of(s, q).empty());
        ++index;
      },
      false);
  return p;
}

void forEachExportQso(const RunSettings& s, const ExportPlan& plan, const QsoSource& source,
                      const std::function<void(const ExportQso&)>& visit, bool unclaimedOnly, bool withMultipliers) {
  YearFollower years(plan.firstYear);
  ClaimedMultipliers multipliers(plan);
  std::size_t repair = 0;
  std::size_t next = 0;
  ExportQso out;  // one for every QSO: its texts keep their room
  source.forEach(
      [&](const QsoRecord& q, std::optional<std::string_view> memo) {
        const std::size_t index = next++;
        const int year = years.step(q.month);
        const std::optional<std::string_view> afterFlag = exchangeAfterFlagView(exchangeField(q));
        const bool claimed = q.band < kBandTableSize && !afterFlag;  // isClaimedQso
        std::optional<CivilTime> local;
        if (repair < plan.repairs.size() && plan.repairs[repair].index == index) {
          local = plan.repairs[repair++].local;
        } else {
          local = localTimeOf(q, year);
        }
        if (unclaimedOnly && claimed) return;
        out.record = q;
        out.index = index;
        out.local = local.value_or(CivilTime{year, 1, 1, 0, 0});  // a plan made from another source
        out.utc = shiftMinutes(out.local, -plan.offsetMinutes);
        out.claimed = claimed;
        const bool cw = q.mode == kModeCw;
        const std::string_view call(q.call.data(), q.call.size());
        setToken(out.call, call.substr(0, call.find(' ')));  // the call up to its first blank, as callText
        out.sentReport = cw ? "599" : "59";
        setReport(out.receivedReport, q.rst, cw);
        setToken(out.sentNumber, sentExchange(s, q));
        setToken(out.receivedNumber, afterFlag.value_or(exchangeField(q)));
        out.multiplier.clear();
        if (claimed && withMultipliers) out.multiplier = multipliers.of(s, q);
        out.memo = memo;
        visit(out);
      },
      true);
}

void writeExports(const RunSettings& s, const ExportPlan& plan, const QsoSource& source,
                  std::span<ExportWriter* const> writers) {
  const bool multipliers = std::any_of(writers.begin(), writers.end(), [](const ExportWriter* w) {
    return w->wantsMultipliers();
  });
  forEachExportQso(
      s, plan, source,
      [&](const ExportQso& e) {
        for (ExportWriter* w : writers) w->qso(e);
      },
      false, multipliers);
  std::vector<ExportWriter*> checkLog;
  for (ExportWriter* w : writers)
    if (w->wantsCheckLog() && plan.unclaimed > 0) checkLog.push_back(w);
  if (!checkLog.empty()) {
    for (ExportWriter* w : checkLog) w->beginCheckLog();
    forEachExportQso(
        s, plan, source,
        [&](const ExportQso& e) {
          for (ExportWriter* w : checkLog) w->checkLogQso(e);
        },
        true);
  }
  for (ExportWriter* w : writers) w->end();
}

void finishExport(const RunSettings& s, const ExportPlan& plan, const QsoSource& source, ExportWriter& writer) {
  if (writer.wantsCheckLog() && plan.unclaimed > 0) {
    writer.beginCheckLog();
    forEachExportQso(
        s, plan, source, [&](const ExportQso& e) { writer.checkLogQso(e); }, true);
  }
  writer.end();
}

void SharedExportPass::produce(const RunSettings& s, const ExportPlan& plan, const QsoSource& source) {
  std::size_t sequence = 0;
  Batch* batch = nullptr;
  // The next batch to fill, once every reader is done with what it held.
  auto take = [&] {
    Batch& next = batches_[sequence % batches_.size()];
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return next.readersLeft == 0; });
    // Made whole once, never grown: the memo views point into the batch's own texts.
    if (next.qsos.empty()) {
      next.qsos.resize(kBatchQsos);
      next.memos.resize(kBatchQsos);
    }
    next.count = 0;
    batch = &next;
  };
  auto publish = [&](bool last) {
    {
      std::lock_guard lock(mutex_);
      batch->sequence = sequence;
      batch->last = last;
      batch->readersLeft = readers_;
    }
    changed_.notify_all();
    ++sequence;
  };
  try {
    take();
    forEachExportQso(
        s, plan, source,
        [&](const ExportQso& e) {
          if (batch->count == kBatchQsos) {
            publish(false);
            take();
          }
          ExportQso& copy = batch->qsos[batch->count];
          copy = e;  // the texts keep their room from batch to batch
          if (e.memo) {
            batch->memos[batch->count].assign(*e.memo);
            copy.memo = batch->memos[batch->count];
          }
          ++batch->count;
        },
        false, withMultipliers_);
    publish(true);
  } catch (...) {
    {
      std::lock_guard lock(mutex_);
      failed_ = true;
    }
    changed_.notify_all();
    throw;
  }
}

bool SharedExportPass::consume(const std::function<void(const ExportQso&)>& visit) {
  std::exception_ptr error;
  for (std::size_t sequence = 0;; ++sequence) {
    Batch& batch = batches_[sequence % batches_.size()];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return batch.sequence == sequence || failed_; });
      if (batch.sequence != sequence) return false;
    }
    if (visit && !error) {
      try {
        for (std::size_t i = 0; i < batch.count; ++i) visit(batch.qsos[i]);
      } catch (...) {
        error = std::current_exception();
      }
    }
    const bool last = batch.last;
    {
      std::lock_guard lock(mutex_);
      --batch.readersLeft;
    }
    changed_.notify_all();
    if (last) break;
  }
  if (error) std::rethrow_exception(error);
  return true;
}

void appendAsciiToken(std::string& out, std::string_view text) {
  const std::size_t from = out.size();
  out += text;
  for (std::size_t i = from; i < out.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(out[i]);
    if (b < 0x21 || b > 0x7E) out[i] = '?';
  }
}

std::string asciiToken(std::string_view text) {
  std::string out;
  appendAsciiToken(out, text);
  return out;
}

bool isPrintableAscii(std::string_view text, bool withBlanks) {
  if (text.empty()) return false;
  // Every byte looked at, without a branch per byte: memos are checked on every QSO.
  const unsigned char low = withBlanks ? 0x20 : 0x21;
  const unsigned char span = static_cast<unsigned char>(0x7E - low);
  unsigned char outside = 0;
  for (char c : text) outside |= static_cast<unsigned char>(static_cast<unsigned char>(c) - low) > span;
  return outside == 0;
}

void appendDate(std::string& out, const CivilTime& t, std::string_view separator) {
  char buf[4];
  if (t.year >= 0 && t.year <= 9999) {
    putTwoDigits(buf, t.year / 100);
    putTwoDigits(buf + 2, t.year % 100);
    out.append(buf, 4);
  } else {
    out += std::to_string(t.year);
  }
  putTwoDigits(buf, t.month);
  putTwoDigits(buf + 2, t.day);
  out += separator;
  out.append(buf, 2);
  out += separator;
  out.append(buf + 2, 2);
}

std::string dateText(const CivilTime& t, std::string_view separator) {
  std::string out;
  appendDate(out, t, separator);
  return out;
}

void appendTime(std::string& out, const CivilTime& t, std::string_view separator) {
  char buf[4];
  putTwoDigits(buf, t.hour);
  putTwoDigits(buf + 2, t.minute);
  out.append(buf, 2);
  out += separator;
  out.append(buf + 2, 2);
}

std::string timeText(const CivilTime& t, std::string_view separator) {
  std::string out;
  appendTime(out, t, separator);
  return out;
}

}  // namespace tarn
