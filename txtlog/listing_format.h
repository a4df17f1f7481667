// One line of the text listing per QSO, under one header line.
//
// A line holds, side by side: month, day, time, call, the sent report and exchange (rebuilt from the
// SENDNR template or the own number), the received report and exchange, the multiplier, band, mode,
// points, and optionally the operator, the CQ mark and the memo. The exchange columns are 9 characters
// wide in the narrow listing and 30 in the wide one. Values outside the band, mode and power tables
// are written as "?", and control bytes of a damaged record as blanks. Lines are Shift-JIS and end in
// CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/qso_record.h"
#include "txtlog/romaji_kana.h"
#include "txtlog/run_settings.h"

namespace tarn {

// Everything a listing line is built from besides the QSO: the run settings and the romaji table.
struct ListingContext {
  const RunSettings& settings;
  const RomajiTable& romaji;
};

// The header line (with CR LF) of the wide (30) or narrow (9) listing.
std::string_view headerLine(int exchangeWidth);

// "1.9" .. "10G", "10", "18", "24", or "?" outside the table.
std::string_view listingBandText(int band);
// "SSB", "CW ", "FM ", "AM ", or "?  " outside the table.
std::string_view listingModeText(int mode);
// "P" .. "H", or with OLDPOWER "001" .. "1KW"; "?" outside the table.
std::string_view powerText(int power, bool oldPower);

// The sent exchange (without the report) of a QSO.
std::string sentExchange(const RunSettings& s, const QsoRecord& q);
// The received report and the first exchangeWidth characters of the exchange.
std::string receivedExchange(const ListingContext& c, const QsoRecord& q);
// The multiplier of a QSO by the listing's rules (prefix, or the exchange's first word with JARL, CUT,
// LCUT, TAIL and LTAIL) from the given exchange text, not padded.
std::string multiplierKeyOf(const RunSettings& s, const QsoRecord& q, std::string_view exchange);
// The multiplier column: six blanks unless the QSO was a new multiplier; at least 6 characters. The
// first word of a QSO flagged with "#" keeps its "#".
std::string multiplierField(const RunSettings& s, const QsoRecord& q);

// Appends one listing line with CR LF; memo is the QSO's memo text, nullopt when it has none.
void appendListingLine(std::string& out, const ListingContext& c, const QsoRecord& q,
                       std::optional<std::string_view> memo);

}  // namespace tarn
