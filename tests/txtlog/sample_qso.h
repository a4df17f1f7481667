// The QSO the converter's tests start from and the bytes of a log file made of QSOs.
#pragma once

#include <string>
#include <vector>

#include "base/qso_record.h"

namespace tarn::test {

// 12/20 12:34 JA1ABC on 7 MHz CW, power H, received 100110M, a new multiplier worth 1 point.
inline QsoRecord sevenMegaCwQso(const char* exchange = "100110M", int memoNo = 0) {
  QsoRecord q;
  q.month = 12;
  q.day = 20;
  q.time = 1234;
  setField(q.call, "JA1ABC");
  q.rst = 59;
  setField(q.exchange, exchange);
  q.band = kBand7;
  q.mode = kModeCw;
  q.power = 3;
  q.newMulti = 1;
  q.points = 1;
  q.memoNo = static_cast<std::int16_t>(memoNo);
  return q;
}

inline std::string logBytes(const std::vector<QsoRecord>& qsos) {
  std::string bytes;
  for (const QsoRecord& q : qsos) {
    RecordBytes b = encodeRecord(q);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  return bytes;
}

}  // namespace tarn::test
