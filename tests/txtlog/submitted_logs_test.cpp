// The submitted logs (-EJ, -EC, -EA) of a small log, compared with files worked out by hand, and
// an ADIF file read back field by field.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/qso_record.h"
#include "base/sjis.h"
#include "tests/txtlog/sample_qso.h"
#include "tests/txtlog/txtlog_program.h"
#include "txtlog/adif_log.h"
#include "txtlog/converter_run.h"
#include "txtlog/export_qsos.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::memoRecord;
using test::RunResult;
using test::TxtlogProgram;

QsoRecord qso(int month, int day, int time, const char* call, int band, int mode, int rst, const char* exchange,
              int newMulti) {
  QsoRecord q = test::sevenMegaCwQso(exchange);
  q.month = static_cast<std::uint8_t>(month);
  q.day = static_cast<std::uint8_t>(day);
  q.time = static_cast<std::int16_t>(time);
  setField(q.call, call);
  q.band = static_cast<std::uint8_t>(band);
  q.mode = static_cast<std::uint8_t>(mode);
  q.rst = static_cast<std::uint8_t>(rst);
  q.newMulti = static_cast<std::uint8_t>(newMulti);
  return q;
}

const std::string kMemo = "名古屋から移動";  // 7 characters, 21 bytes of UTF-8, 14 of Shift-JIS

// A New Year contest on 7 and 14 MHz: CW and SSB, new multipliers, a QSO flagged "#" that was the
// 2004 multiplier of 14 MHz, a memo in Japanese, and QSOs just after midnight JST on 1 January.
std::string smallLog() {
  std::vector<QsoRecord> qs = {
      qso(12, 31, 2100, "JA1ABC", kBand7, kModeCw, 59, "100110M", 1),
      qso(12, 31, 2130, "JA2XYZ", kBand7, kModeSsb, 57, "2004H", 1),
      qso(12, 31, 2200, "JA3AAA", kBand14, kModeCw, 59, "#2004M", 1),
      qso(1, 1, 30, "JA1ABC", kBand14, kModeCw, 59, "100110M", 1),
      qso(1, 1, 45, "JH1QQQ", kBand14, kModeSsb, 59, "2004H", 0),
  };
  qs[0].operatorNo = 2;
  qs[1].memoNo = 1;
  qs[3].memoNo = 2;
  return test::logBytes(qs);
}

// The operator's summary file, in UTF-8.
const std::string kSummary =
    "; summary of the test station\n"
    "CONTESTNAME   第47回全市全郡コンテスト\n"
    "CATEGORYCODE  XMAH\n"
    "CALLSIGN      JA1ZZZ\n"
    "ADDRESS       〒170-0000\n"
    "ADDRESS       東京都豊島区1-2-3\n"
    "NAME          大塚 太郎\n"
    "EMAIL         ja1zzz@example.jp\n"
    "POWER         100\n"
    "OATH          私は、規約と法令に従い運用したことを誓います。\n"
    "DATE          2027年1月5日\n"
    "SIGNATURE     大塚 太郎\n"
    "CONTEST       JA-ACAG\n"
    "CATEGORY-OPERATOR  SINGLE-OP\n"
    "CATEGORY-BAND      ALL\n"
    "CATEGORY-MODE      MIXED\n"
    "CATEGORY-POWER     HIGH\n";

// Claimed: 7 MHz 2 QSOs, 2 points, 2 multipliers; 14 MHz 2 QSOs (the flagged one is a check QSO),
// 2 points, 2 multipliers (2004 passes to JH1QQQ); score 4 x 4 = 16.
const std::string kJarlLog =
    "<SUMMARYSHEET VERSION=R2.1>\r\n"
    "<CONTESTNAME>第47回全市全郡コンテスト</CONTESTNAME>\r\n"
    "<CATEGORYCODE>XMAH</CATEGORYCODE>\r\n"
    "<CALLSIGN>JA1ZZZ</CALLSIGN>\r\n"
    "<TOTALSCORE>16</TOTALSCORE>\r\n"
    "<ADDRESS>〒170-0000\r\n東京都豊島区1-2-3</ADDRESS>\r\n"
    "<NAME>大塚 太郎</NAME>\r\n"
    "<EMAIL>ja1zzz@example.jp</EMAIL>\r\n"
    "<POWER>100</POWER>\r\n"
    "<OATH>私は、規約と法令に従い運用したことを誓います。</OATH>\r\n"
    "<DATE>2027年1月5日</DATE>\r\n"
    "<SIGNATURE>大塚 太郎</SIGNATURE>\r\n"
    "</SUMMARYSHEET>\r\n"
    "<LOGSHEET TYPE=tarn>\r\n"
    "DATE(JST) TIME BAND MODE CALLSIGN SENTNo RCVNo Multi PTS\r\n"
    "2026-12-31 21:00 7 CW JA1ABC 599 100110H 599 100110M 100110 1\r\n"
    "2026-12-31 21:30 7 SSB JA2XYZ 59 100110H 57 2004H 2004 1\r\n"
    "2027-01-01 00:30 14 CW JA1ABC 599 100110H 599 100110M 100110 1\r\n"
    "2027-01-01 00:45 14 SSB JH1QQQ 59 100110H 59 2004H 2004 1\r\n"
    "#CHECKLOG\r\n"
    "2026-12-31 22:00 14 CW JA3AAA 599 100110H 599 2004M - 0\r\n"
    "</LOGSHEET>\r\n";

const std::string kCabrilloLog =
    "START-OF-LOG: 3.0\r\n"
    "CONTEST: JA-ACAG\r\n"
    "CALLSIGN: JA1ZZZ\r\n"
    "CATEGORY-OPERATOR: SINGLE-OP\r\n"
    "CATEGORY-BAND: ALL\r\n"
    "CATEGORY-MODE: MIXED\r\n"
    "CATEGORY-POWER: HIGH\r\n"
    "EMAIL: ja1zzz@example.jp\r\n"
    "CLAIMED-SCORE: 16\r\n"
    "OPERATORS: JA1OPR\r\n"
    "CREATED-BY: tarn TXTLOG\r\n"
    "QSO:  7000 CW 2026-12-31 1200 JA1ZZZ        599 100110H    JA1ABC        599 100110M\r\n"
    "QSO:  7000 PH 2026-12-31 1230 JA1ZZZ        59  100110H    JA2XYZ        57  2004H\r\n"
    "X-QSO: 14000 CW 2026-12-31 1300 JA1ZZZ        599 100110H    JA3AAA        599 2004M\r\n"
    "QSO: 14000 CW 2026-12-31 1530 JA1ZZZ        599 100110H    JA1ABC        599 100110M\r\n"
    "QSO: 14000 PH 2026-12-31 1545 JA1ZZZ        59  100110H    JH1QQQ        59  2004H\r\n"
    "END-OF-LOG:\r\n";

struct AdifFile {
  std::string header;
  std::vector<std::map<std::string, std::string>> records;
  std::vector<std::size_t> fieldCounts;
  std::string error;
};

// A reader of .ADI text as a logbook program reads it: <NAME:length> then exactly length bytes.
AdifFile readAdif(const std::string& text) {
  AdifFile f;
  std::map<std::string, std::string> record;
  std::size_t pos = text.find('<');
  f.header = text.substr(0, pos);
  bool inHeader = true;
  while (pos != std::string::npos && pos < text.size()) {
    const std::size_t close = text.find('>', pos);
    if (close == std::string::npos) {
      f.error = "unclosed tag";
      break;
    }
    std::string tag = text.substr(pos + 1, close - pos - 1);
    for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::size_t next = close + 1;
    if (tag == "EOH") {
      inHeader = false;
      record.clear();
    } else if (tag == "EOR") {
      f.fieldCounts.push_back(record.size());
      f.records.push_back(record);
      record.clear();
    } else {
      const std::size_t colon = tag.find(':');
      if (colon == std::string::npos) {
        f.error = "no length in " + tag;
        break;
      }
      const std::size_t length = std::stoul(tag.substr(colon + 1));
      if (next + length > text.size()) {
        f.error = "data past the end in " + tag;
        break;
      }
      if (!inHeader) record[tag.substr(0, colon)] = text.substr(next, length);
      next += length;
    }
    pos = text.find('<', next);
  }
  return f;
}

class SubmittedLogs : public TxtlogProgram {
 protected:
  void SetUp() override {
    TxtlogProgram::SetUp();
    put("LOG1.BIN", smallLog());
    put("LOG1.MEM", memoRecord(sjis(kMemo)) + memoRecord("QSB, 2nd radio"));
    put("tarn.op", "JA1OPR                        Taro                Taro\r\n");
    put("tarn.sum", kSummary);
  }
};

TEST_F(SubmittedLogs, HandComputedFilesBesideTheListing) {
  RunResult r = run("-EJ -EC -EA -Y2026 LOG1", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(get("LOG1.JRL"), sjis(kJarlLog));
  EXPECT_EQ(get("LOG1.CBR"), kCabrilloLog);
  EXPECT_EQ(listingLines().size(), 6u) << "the listing is written as before";
  EXPECT_NE(r.out.find("QSO year 2026 (-Y), local time UTC+9:00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("total     4      4     4   score 16"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("LOG1.CBR: left out, not plain ASCII: NAME, ADDRESS"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("gives no"), std::string::npos) << r.out;

  const AdifFile adif = readAdif(get("LOG1.ADI"));
  ASSERT_EQ(adif.error, "");
  EXPECT_NE(adif.header.find("tarn TXTLOG"), std::string::npos);
  ASSERT_EQ(adif.records.size(), 5u);
  // Every QSO has its ten fields and the station's call; the first its operator, the fourth its memo
  // in ASCII; the memo in Japanese is no field of the .ADI.
  EXPECT_EQ(adif.fieldCounts, (std::vector<std::size_t>{11, 10, 10, 11, 10}));
  for (char c : get("LOG1.ADI")) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "the .ADI is ASCII";
  const auto& first = adif.records[0];
  EXPECT_EQ(first.at("CALL"), "JA1ABC");
  EXPECT_EQ(first.at("QSO_DATE"), "20261231");
  EXPECT_EQ(first.at("TIME_ON"), "1200");
  EXPECT_EQ(first.at("BAND"), "40m");
  EXPECT_EQ(first.at("MODE"), "CW");
  EXPECT_EQ(first.at("RST_SENT"), "599");
  EXPECT_EQ(first.at("STX_STRING"), "100110H");
  EXPECT_EQ(first.at("SRX_STRING"), "100110M");
  EXPECT_EQ(first.at("OPERATOR"), "JA1OPR");
  EXPECT_EQ(first.at("STATION_CALLSIGN"), "JA1ZZZ");
  EXPECT_EQ(adif.records[1].count("COMMENT"), 0u);
  EXPECT_EQ(adif.records[3].at("COMMENT"), "QSB, 2nd radio");
  EXPECT_NE(r.out.find("LOG1.ADI: 1 memo not in ASCII left out (ADIF's .ADI holds ASCII only; -EX writes them "
                       "into LOG1.ADX as COMMENT_INTL)"),
            std::string::npos)
      << r.out;  EXPECT_EQ(adif.records[1].at("RST_RCVD"), "57");
  EXPECT_EQ(adif.records[2].at("SRX_STRING"), "2004M") << "the flag is no part of the exchange";
  // 00:30 JST on 1 January 2027 is 15:30 UTC on the last day of 2026.
  EXPECT_EQ(adif.records[3].at("QSO_DATE"), "20261231");
  EXPECT_EQ(adif.records[3].at("TIME_ON"), "1530");
  EXPECT_EQ(adif.records[4].at("BAND"), "20m");
  EXPECT_EQ(adif.records[4].at("MODE"), "SSB");
  for (const auto& rec : adif.records) EXPECT_EQ(rec.count("CONTEST_ID"), 0u) << "ACAG is not enumerated";
}

TEST_F(SubmittedLogs, YearFromTheLogFilesDateIsPrinted) {
  // Written on 3 January 2027: the last QSO, on 1 January, is of 2027 and the first of 2026.
  ASSERT_EQ(std::system(("touch -d '2027-01-03 12:00' '" + (dir_ / "LOG1.BIN").string() + "'").c_str()), 0);
  RunResult r = run("-EJ LOG1", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("QSO year 2026 from the date of LOG1.BIN (-Y<year> sets it)"), std::string::npos) << r.out;
  EXPECT_EQ(get("LOG1.JRL"), sjis(kJarlLog));
}

TEST_F(SubmittedLogs, TheFileDateIsTakenInTheLogsZoneNotTheMachines) {
  // Last written at 00:50 JST on 1 January 2027, which is still 31 December 2026 on a machine kept in UTC:
  // the last QSO (00:45 on 1 January) is of 2027 by the log's clock.
  const char* saved = std::getenv("TZ");
  const std::string savedTz = saved ? saved : "";
  ::setenv("TZ", "UTC", 1);
  ASSERT_EQ(std::system(("touch -d '2026-12-31 15:50' '" + (dir_ / "LOG1.BIN").string() + "'").c_str()), 0);
  RunResult r = run("-EJ LOG1", "100110\n");
  saved ? ::setenv("TZ", savedTz.c_str(), 1) : ::unsetenv("TZ");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("QSO year 2026 from the date of LOG1.BIN"), std::string::npos) << r.out;
  EXPECT_EQ(get("LOG1.JRL"), sjis(kJarlLog));
}

TEST_F(SubmittedLogs, AdifAloneReadsTheSummaryAndTheXmlFormCarriesTheJapaneseMemo) {
  // The ADIF log without its timestamp, which is the time of the run.
  auto adifWithoutTimestamp = [&] {
    std::string text = get("LOG1.ADI");
    const std::size_t at = text.find("<CREATED_TIMESTAMP:");
    const std::size_t close = text.find('>', at);
    const std::size_t length = std::stoul(text.substr(at + 19, close - at - 19));
    return text.erase(at, close + 1 + length - at);
  };
  RunResult r = run("-EA -Y2026 LOG1", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string alone = adifWithoutTimestamp();
  EXPECT_NE(r.out.find("total     4      4     4   score 16"), std::string::npos) << "any -E switch prints the claim";
  const AdifFile adif = readAdif(get("LOG1.ADI"));
  ASSERT_EQ(adif.records.size(), 5u);
  for (const auto& rec : adif.records) EXPECT_EQ(rec.at("STATION_CALLSIGN"), "JA1ZZZ");
  r = run("-EA -EJ -EC -EX -Y2026 LOG1", "100110\ny\ny\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(adifWithoutTimestamp(), alone) << "the same switch gives the same file";
  const std::string adx = get("LOG1.ADX");
  EXPECT_TRUE(adx.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << adx;
  EXPECT_NE(adx.find("<CALL>JA2XYZ</CALL>"), std::string::npos);
  EXPECT_NE(adx.find("<COMMENT_INTL>" + kMemo + "</COMMENT_INTL>"), std::string::npos) << adx;
  EXPECT_NE(adx.find("<COMMENT>QSB, 2nd radio</COMMENT>"), std::string::npos) << adx;
  std::size_t records = 0;
  for (std::size_t at = adx.find("<RECORD>"); at != std::string::npos; at = adx.find("<RECORD>", at + 1)) ++records;
  EXPECT_EQ(records, 5u);
  EXPECT_TRUE(adx.ends_with("</RECORDS>\r\n</ADX>\r\n"));
  EXPECT_NE(r.out.find("LOG1.ADX: 1 memo not in ASCII as COMMENT_INTL"), std::string::npos) << r.out;
}

TEST_F(SubmittedLogs, SummaryFileInShiftJisGivesTheSameLog) {
  put("tarn.sum", sjis(kSummary));
  RunResult r = run("-EJ -Y2026 LOG1", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(get("LOG1.JRL"), sjis(kJarlLog));
  EXPECT_FALSE(exists("LOG1.CBR"));
  EXPECT_FALSE(exists("LOG1.ADI"));
}

TEST_F(SubmittedLogs, MissingOrIncompleteSummaryNamesTheTagsAndWritesTheLog) {
  std::string logSheet = kJarlLog.substr(kJarlLog.find("<LOGSHEET"));
  fs::remove(dir_ / "tarn.sum");
  RunResult r = run("-EJ -EC -Y2026 LOG1", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("TARN.SUM" + sjisToUtf8(sjis(" がみつかりません"))), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("LOG1.JRL: the summary file gives no CONTESTNAME, CATEGORYCODE, CALLSIGN, ADDRESS, NAME, "
                       "EMAIL, POWER, OATH, DATE, SIGNATURE"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("LOG1.CBR: the summary file gives no CONTEST, CALLSIGN, CATEGORY-OPERATOR"), std::string::npos);
  const std::string jrl = get("LOG1.JRL");
  EXPECT_TRUE(jrl.starts_with("<SUMMARYSHEET VERSION=R2.1>\r\n<TOTALSCORE>16</TOTALSCORE>\r\n</SUMMARYSHEET>\r\n"));
  EXPECT_TRUE(jrl.ends_with(sjis(logSheet)));
  EXPECT_NE(get("LOG1.CBR").find("QSO:  7000 CW 2026-12-31 1200 -             599 100110H    JA1ABC"),
            std::string::npos);

  // A folder under the summary file's name is said with its reason; the logs are still written.
  fs::remove(dir_ / "LOG1.JRL");
  fs::create_directory(dir_ / "tarn.sum");
  r = run("-EJ -Y2026 LOG1", "100110\ny\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("TARN.SUM: a folder, not a file"), std::string::npos) << r.out;
  EXPECT_TRUE(get("LOG1.JRL").ends_with(sjis(logSheet)));
  fs::remove(dir_ / "tarn.sum");

  // A summary with a value that tries to close its tag early, and without the oath.
  put("tarn.sum", "CALLSIGN JA1ZZZ</CALLSIGN><TOTALSCORE>99999\nCONTESTNAME ACAG\n");
  fs::remove(dir_ / "LOG1.JRL");
  r = run("-EJ -Y2026 LOG1", "100110\ny\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(get("LOG1.JRL").find(sjis("<CALLSIGN>JA1ZZZ＜/CALLSIGN＞＜TOTALSCORE＞99999</CALLSIGN>")),
            std::string::npos);
  EXPECT_NE(r.out.find("gives no CATEGORYCODE, ADDRESS"), std::string::npos) << r.out;
}

TEST_F(SubmittedLogs, SameQuestionBeforeReplacingAndAFileKeptIsUntouched) {
  put("LOG1.JRL", "old summary");
  put("LOG1.ADI", "old adif");
  // Answers: the own number, the listing is new; keep LOG1.JRL, replace LOG1.ADI.
  RunResult r = run("-EJ -EA -Y2026 LOG1", "100110\nn\ny\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(get("LOG1.JRL"), "old summary");
  EXPECT_TRUE(get("LOG1.ADI").starts_with("tarn TXTLOG"));
  EXPECT_NE(r.out.find("LOG1.JRL" + sjisToUtf8(sjis(" が存在します。上書きしてよろしいですか？ "))), std::string::npos);
  EXPECT_EQ(r.out.find("creating ... LOG1.JRL"), std::string::npos);
  EXPECT_TRUE(exists("LOG1.TXT"));
  // Declining the listing ends the run as before: nothing is written.
  const std::string listing = get("LOG1.TXT");
  r = run("-EJ -EA -Y2026 LOG1", "100110\nn\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(get("LOG1.TXT"), listing);
  EXPECT_EQ(get("LOG1.JRL"), "old summary");
}

TEST_F(SubmittedLogs, ALogThatCannotBeWrittenIsARuntimeErrorAndTheOthersAreWhole) {
  fs::create_directory(dir_ / "LOG1.CBR");  // exists, so the question comes; cannot be replaced by a file
  RunResult r = run("-EJ -EC -EA -Y2026 LOG1", "100110\ny\n");
  EXPECT_EQ(r.code, EISDIR) << r.out;
  EXPECT_NE(r.out.find("Runtime error " + std::to_string(EISDIR) + " at rename LOG1.CBR"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("completed"), std::string::npos);
  EXPECT_EQ(get("LOG1.JRL"), sjis(kJarlLog)) << "written whole beside it";
  EXPECT_EQ(listingLines().size(), 6u);
  EXPECT_EQ(readAdif(get("LOG1.ADI")).records.size(), 5u);
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

  // A log that fails before it reads a QSO (its temporary file cannot be made) holds up no other.
  fs::remove(dir_ / "LOG1.CBR");
  fs::remove(dir_ / "LOG1.JRL");
  fs::remove(dir_ / "LOG1.ADI");
  fs::create_directory(dir_ / "LOG1.JRL.tmp");
  r = run("-EJ -EC -EA -Y2026 LOG1", "100110\ny\n");
  EXPECT_EQ(r.code, EISDIR) << r.out;
  EXPECT_NE(r.out.find("Runtime error " + std::to_string(EISDIR) + " at create"), std::string::npos) << r.out;
  EXPECT_EQ(get("LOG1.CBR"), kCabrilloLog);
  EXPECT_FALSE(exists("LOG1.JRL"));
}

TEST_F(SubmittedLogs, UnreadableYearOrOffsetStopsBeforeAnyQuestion) {
  for (const char* args : {"-EJ -Y26 LOG1", "-EA -YABCD LOG1", "-EJ -TZJST LOG1", "-EC -TZ+15 LOG1"}) {
    RunResult r = run(args, "100110\n");
    EXPECT_EQ(r.code, 1) << args;
    EXPECT_EQ(r.out.find("TXTLOG.EXE"), std::string::npos) << args << r.out;
    EXPECT_FALSE(exists("LOG1.TXT")) << args;
  }
  // Another offset: a log kept in UTC is written in JST on the log sheet and unchanged in Cabrillo.
  put("tarn.sum", kSummary);
  RunResult r = run("-EJ -EC -TZ0 -Y2026 LOG1", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(get("LOG1.JRL").find("2027-01-01 06:00 7 CW JA1ABC"), std::string::npos);
  EXPECT_NE(get("LOG1.CBR").find("QSO:  7000 CW 2026-12-31 2100 JA1ZZZ"), std::string::npos);
}

TEST_F(SubmittedLogs, DamagedRecordsStayOneLineAndReachNoFileAsControlBytes) {
  QsoRecord q = qso(13, 40, 9999, "JA\x1b[2J", 20, 9, 200, "12\r\n34\x7f", 1);
  q.memoNo = 300;       // beyond the memo file
  q.operatorNo = 200;   // beyond the operator list
  put("LOG1.BIN", smallLog() + test::logBytes({q}) + "xyz");
  RunResult r = run("-EJ -EC -EA -Y2026 LOG1", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("the last 3 bytes are not a whole QSO record"), std::string::npos) << r.out;
  for (const char* name : {"LOG1.JRL", "LOG1.CBR", "LOG1.ADI"}) {
    const std::string text = get(name);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(text[i]);
      const bool lineEnd = text.compare(i, 2, "\r\n") == 0 || (i > 0 && text.compare(i - 1, 2, "\r\n") == 0);
      ASSERT_TRUE(lineEnd || (b >= 0x20 && b != 0x7F)) << name << " byte " << i;
    }
  }
  // The damaged QSO is a check QSO (its band is none of the contest's) at the time of the QSO before it,
  // and the operator is told.
  EXPECT_NE(get("LOG1.JRL").find("2027-01-01 00:45 ? ? JA[2J 59 100110H 200 1234 - 0\r\n</LOGSHEET>"),
            std::string::npos)
      << get("LOG1.JRL");
  EXPECT_NE(get("LOG1.CBR").find("X-QSO:     ? ?? 2026-12-31 1545"), std::string::npos) << get("LOG1.CBR");
  EXPECT_NE(r.out.find("LOG1.BIN: QSO 6 (JA?[2J) is dated 13-40 9999, which is no date: written as "
                       "2027-01-01 00:45 (the time of the QSO before it)"),
            std::string::npos)
      << r.out;
  const AdifFile adif = readAdif(get("LOG1.ADI"));
  ASSERT_EQ(adif.error, "");
  ASSERT_EQ(adif.records.size(), 6u);
  EXPECT_EQ(adif.records[5].at("QSO_DATE"), "20261231");
  EXPECT_EQ(adif.records[5].count("COMMENT"), 0u);
  EXPECT_EQ(adif.records[5].count("OPERATOR"), 0u);
  EXPECT_NE(get("LOG1.JRL").find("<TOTALSCORE>16</TOTALSCORE>"), std::string::npos);
}

// The QSOs of records as the submitted logs carry them.
std::vector<ExportQso> exportQsos(const std::vector<QsoRecord>& records, const ExportTimeRule& time,
                                  ExportPlan* planOut = nullptr) {
  const std::string bytes = test::logBytes(records);
  const LogFileQsos source(bytes, "");
  const ExportPlan plan = planExport(RunSettings{}, source, time);
  std::vector<ExportQso> qsos;
  forEachExportQso(RunSettings{}, plan, source, [&](const ExportQso& e) { qsos.push_back(e); });
  if (planOut) *planOut = plan;
  return qsos;
}

TEST(ExportQsos, AFlagAnywhereInTheFirstWordMakesACheckQsoAsTheLoggerBooksIt) {
  const std::vector<QsoRecord> records = {qso(8, 1, 2105, "JA1ABC", kBand14, kModeCw, 59, "59#2004M", 1),
                                          qso(8, 1, 2110, "JA2ABC", kBand14, kModeCw, 59, "2004H", 0),
                                          qso(8, 1, 2115, "JA3ABC", kBand14, kModeCw, 59, "2004H 1#", 0)};
  ExportPlan plan;
  const std::vector<ExportQso> qsos = exportQsos(records, {2026, {}, kJstOffsetMinutes}, &plan);
  ASSERT_EQ(qsos.size(), 3u);
  EXPECT_FALSE(qsos[0].claimed);
  EXPECT_EQ(qsos[0].receivedNumber, "2004M");
  EXPECT_EQ(qsos[0].multiplier, "");
  EXPECT_TRUE(qsos[1].claimed);
  EXPECT_EQ(qsos[1].multiplier, "2004");
  EXPECT_TRUE(qsos[2].claimed) << "a '#' after the first word is no flag";
  EXPECT_EQ(qsos[2].multiplier, "");
  EXPECT_EQ(totalScore(plan.claimed), 2);
  EXPECT_EQ(plan.unclaimed, 1u);
}

TEST(ExportQsos, DatesTheRecordCannotHoldAreMadeRealAndNamed) {
  using Basis = DateRepair::Basis;
  struct Case {
    const char* what;
    std::vector<QsoRecord> records;
    std::size_t index;    // the QSO repaired
    CivilTime local;      // the date written for it
    Basis basis;
  };
  auto at = [](int month, int day, int time) { return qso(month, day, time, "JA1ABC", kBand7, kModeCw, 59, "1001H", 0); };
  const Case cases[] = {
      {"CTRL O from 1 March 00:00", {at(2, 28, 2358), at(2, 29, 2359), at(3, 1, 1)}, 1, {2027, 2, 28, 23, 59},
       Basis::kQsoBefore},
      {"CTRL P from 28 February 23:59", {at(2, 28, 2359), at(2, 29, 0), at(3, 1, 5)}, 1, {2027, 3, 1, 0, 0},
       Basis::kQsoBefore},
      {"the first QSO: the one after it decides", {at(2, 29, 2359), at(3, 1, 10)}, 0, {2027, 2, 28, 23, 59},
       Basis::kQsoAfter},
      {"alone: the month's last day", {at(2, 29, 1200)}, 0, {2027, 2, 28, 12, 0}, Basis::kMonthEnd},
      {"31 April", {at(4, 30, 2300), at(4, 31, 10)}, 1, {2027, 5, 1, 0, 10}, Basis::kQsoBefore},
      {"no date at all", {at(6, 1, 1200), at(13, 40, 9999), at(6, 1, 1210)}, 1, {2027, 6, 1, 12, 0},
       Basis::kQsoBefore},
      {"no date, first", {at(0, 0, 0), at(6, 1, 1210)}, 0, {2027, 6, 1, 12, 10}, Basis::kQsoAfter},
  };
  for (const Case& c : cases) {
    ExportPlan plan;
    const std::vector<ExportQso> qsos = exportQsos(c.records, {2027, {}, kJstOffsetMinutes}, &plan);
    ASSERT_EQ(plan.repairs.size(), 1u) << c.what;
    EXPECT_EQ(plan.repairs[0].index, c.index) << c.what;
    EXPECT_EQ(plan.repairs[0].basis, c.basis) << c.what;
    EXPECT_EQ(qsos[c.index].local, c.local) << c.what;
    EXPECT_EQ(qsos[c.index].utc, shiftMinutes(c.local, -kJstOffsetMinutes)) << c.what;
  }
  // 29 February of a leap year is a date.
  ExportPlan plan;
  const std::vector<ExportQso> leap = exportQsos({at(2, 29, 2359)}, {2028, {}, kJstOffsetMinutes}, &plan);
  EXPECT_TRUE(plan.repairs.empty());
  EXPECT_EQ(leap[0].local, (CivilTime{2028, 2, 29, 23, 59}));
}

TEST(AdifLog, ALogNameCannotOpenAFieldAndTheXmlFormIsEscaped) {
  QsoRecord q = qso(8, 1, 2105, "JA<1&", kBand7, kModeCw, 59, "100110M", 1);
  q.memoNo = 1;
  const std::string bytes = test::logBytes({q});
  const std::string memos = memoRecord(sjis("移動 <QRP> & ") + "\x81");  // a lead byte without its pair
  const LogFileQsos source(bytes, memos);
  const ExportPlan plan = planExport(RunSettings{}, source, {2026, {}, kJstOffsetMinutes});
  std::string adi, adx;
  AdifWriter adiWriter({}, emptyOperatorTable(), {"A<EOR>ログ", "20260802 000000"}, false,
                       [&](std::string_view t) { adi += t; });
  AdifWriter adxWriter({}, emptyOperatorTable(), {"A--B>", "20260802 000000"}, true,
                       [&](std::string_view t) { adx += t; });
  ExportWriter* const writers[] = {&adiWriter, &adxWriter};
  writeExports(RunSettings{}, plan, source, writers);
  const AdifFile adif = readAdif(adi);
  ASSERT_EQ(adif.error, "");
  EXPECT_EQ(adif.header, "tarn TXTLOG: A?EOR>??????\r\n");
  ASSERT_EQ(adif.records.size(), 1u);
  EXPECT_EQ(adif.records[0].at("TIME_ON"), "1205");
  EXPECT_EQ(adif.records[0].at("CALL"), "JA<1&");
  EXPECT_EQ(adif.records[0].count("COMMENT"), 0u);
  EXPECT_EQ(adiWriter.internationalMemos(), 1u);
  EXPECT_EQ(adx,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- tarn TXTLOG: A-?B> -->\r\n<ADX>\r\n<HEADER>\r\n"
            "<ADIF_VER>3.1.4</ADIF_VER><PROGRAMID>tarn</PROGRAMID><CREATED_TIMESTAMP>20260802 000000"
            "</CREATED_TIMESTAMP></HEADER>\r\n<RECORDS>\r\n"
            "<RECORD><CALL>JA&lt;1&amp;</CALL><QSO_DATE>20260801</QSO_DATE><TIME_ON>1205</TIME_ON><BAND>40m</BAND>"
            "<MODE>CW</MODE><RST_SENT>599</RST_SENT><RST_RCVD>599</RST_RCVD><STX_STRING>H</STX_STRING>"
            "<SRX_STRING>100110M</SRX_STRING><COMMENT_INTL>移動 &lt;QRP&gt; &amp; \xEF\xBF\xBD</COMMENT_INTL>"
            "</RECORD>\r\n</RECORDS>\r\n</ADX>\r\n");
}

TEST(Claim, FiguresWiderThanTheirColumnsStayApart) {
  ScoreSheet sheet;
  sheet.bands[kBand7] = {950608, 950608, 1345};
  sheet.bands[kBand14] = {12, 1234567, 3};
  const std::vector<std::string> lines = claimLines(sheet);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "   7 950608 950608  1345");
  EXPECT_EQ(lines[2], "  14     12 1234567     3");
  EXPECT_EQ(lines[3], "total 950620 2185175  1348   score " + std::to_string(2185175LL * 1348));
}

// On a station's log (this position RUN, by NETNAME; MULT's QSO kept beside it): the Cabrillo lines of a
// category of several transmitters end in the logging position's number (positions in name order: MULT 0,
// RUN 1), of one transmitter they do not; the ADIF records name the position, and OPERATOR comes from
// the own operator list only for the own QSOs (MULT's operator 2 is not this list's JA1OPR).
TEST_F(SubmittedLogs, StationLogsCarryThePositionOfEachQso) {
  put("tarn.cfg", "NETNAME run\r\n");
  put("LOG1.NET", "MULT\n");
  QsoRecord mult = qso(12, 31, 2115, "JA4MMM", kBand7, kModeCw, 59, "1005M", 1);
  mult.operatorNo = 2;
  put("LOG1+MULT.bin", test::logBytes({mult}));
  const struct {
    const char* transmitters;
    const char* runLine;
    const char* multLine;
  } cases[] = {
      {"TWO", "QSO:  7000 CW 2026-12-31 1200 JA1ZZZ        599 100110H    JA1ABC        599 100110M    1\r\n",
       "QSO:  7000 CW 2026-12-31 1215 JA1ZZZ        599 100110H    JA4MMM        599 1005M      0\r\n"},
      {"UNLIMITED", "JA1ABC        599 100110M    1\r\n", "JA4MMM        599 1005M      0\r\n"},
      {"ONE", "JA1ABC        599 100110M\r\n", "JA4MMM        599 1005M\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transmitters);
    put("tarn.sum", kSummary + "CATEGORY-TRANSMITTER " + c.transmitters + "\n");
    for (const char* name : {"LOG1.TXT", "LOG1.CBR", "LOG1.ADI", "LOG1.ADX"}) fs::remove(dir_ / name);
    RunResult r = run("-EC -EA -EX -Y2026 LOG1", "100110\n");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("station: RUN 5, MULT 1 QSOs (6 in all)"), std::string::npos) << r.out;
    const std::string cabrillo = get("LOG1.CBR");
    EXPECT_NE(cabrillo.find(c.runLine), std::string::npos) << cabrillo;
    EXPECT_NE(cabrillo.find(c.multLine), std::string::npos) << cabrillo;
  }
  const AdifFile adif = readAdif(get("LOG1.ADI"));
  ASSERT_EQ(adif.error, "");
  ASSERT_EQ(adif.records.size(), 6u);
  EXPECT_EQ(adif.records[0].at("CALL"), "JA1ABC");
  EXPECT_EQ(adif.records[0].at("APP_TARN_POSITION"), "RUN");
  EXPECT_EQ(adif.records[0].at("OPERATOR"), "JA1OPR");
  EXPECT_EQ(adif.records[1].at("CALL"), "JA4MMM");
  EXPECT_EQ(adif.records[1].at("APP_TARN_POSITION"), "MULT");
  EXPECT_EQ(adif.records[1].at("STATION_CALLSIGN"), "JA1ZZZ");
  EXPECT_EQ(adif.records[1].count("OPERATOR"), 0u);
  const std::string adx = get("LOG1.ADX");
  EXPECT_NE(adx.find("<CALL>JA4MMM</CALL>"), std::string::npos) << adx;
  EXPECT_NE(adx.find("<APP PROGRAMID=\"tarn\" FIELDNAME=\"POSITION\" TYPE=\"S\">MULT</APP>"), std::string::npos) << adx;
}

}  // namespace
}  // namespace tarn
