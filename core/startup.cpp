#include "core/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/command_line.h"
#include "core/edit_mode.h"
#include "core/entry_line.h"
#include "core/main_menu.h"
#include "core/qso_fields.h"
#include "core/clock.h"
#include "screen/line_input.h"
#include "screen/menu.h"
#include "base/sjis.h"

namespace tarn {
namespace {

void textAt(Tarn& t, int x, int y, std::string_view sjisText) { writeText(*t.screen, x, y, 7, sjisText); }

void stopDevices(Tarn& t) { runSteps(t.parts.lifecycle.stopDevices); }

}  // namespace

std::string askLogName(Tarn& t, bool& cancelled) {
  static const std::string kAsk = sjis("ログファイルの名前を入力して下さい。拡張子は必要ありません。");
  static const std::string kDefault = sjis("（ディフォルト log）");
  TextScreen& s = *t.screen;
  newLine(s);
  newLine(s);
  writeLine(s, kAsk);
  writeLine(s, kDefault);
  int y = std::min(whereY(s) + 1, 21);
  std::string name;
  cancelled = false;
  if (openMessageBox(t, 2, y, 13, y + 2, "File name")) {
    lineInput(t.wait, 1, 1, 8, InputGroups{}, "", name, cancelled);
    closeWindow(s, t.windows);
  }
  if (cancelled) return {};
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  std::size_t lead = name.find_first_not_of(' ');
  name = lead == std::string::npos ? "" : name.substr(lead);
  return name.empty() ? "log" : name;
}

void showTitleBox(Tarn& t) {
  // What the wait draws over the main screen (the CAPS state first of all) is there from the start,
  // before the box covers the screen and the first key is read.
  drawOverlays(t.wait);
  if (!openMessageBox(t, 20, 7, 60, 12, "")) return;
  TextScreen& s = *t.screen;
  writeAt(s, 38, 8, kAttrYellow, "Tarn");
  writeAt(s, 32, 9, kAttrWhite, "Version ACAG 4.1");
  writeAt(s, 33, 10, kAttrWhite, "August 20,1999");
  writeAt(s, 26, 11, kAttrCyan, "a contest logger for operators");
  presentScreen(s);
  waitAnyKey(t.wait);
  closeWindow(s, t.windows);
}

bool startLogging(Tarn& t, std::span<const std::string> args) {
  TextScreen& s = *t.screen;
  t.logging.qsoCounter = 0;
  LocalDateTime today = t.clock->localNow();
  secondCommandLinePass(t.commandLine, t.logging, t.settings, args, today.month, today.day);
  t.entry.jMode = t.commandLine.jModeAtStart;
  for (int b = 0; b < kBandTableSize; ++b) {
    t.logging.bandPower[b] = t.settings.power[b];
    t.logging.bandEnabled[b] = t.logging.bandEnabled[b] && t.settings.bandInUse[b];
  }
  resetSerialCounters(t.logging.serials, t.settings.serialStart);
  runSteps(t.parts.lifecycle.loadDataFiles);

  setConsoleWindow(s, 1, 1, kScreenColumns, kScreenRows);
  clearWindow(s);
  t.parts.display->drawTitleLine();
  if (!capsLocked(*t.keyboard)) {
    static const std::string kCaps = sjis("CAPS キーをロックして下さい");
    if (openMessageBox(t, 25, 10, 55, 12, "")) {
      textAt(t, 27, 11, kCaps);
      pauseMs(s, 2500);
      closeWindow(s, t.windows);
    }
  }
  if (t.commandLine.logName.empty()) {
    bool cancelled = false;
    std::string name = askLogName(t, cancelled);
    if (cancelled) {
      stopDevices(t);
      return false;
    }
    t.commandLine.logName = name;
  }

  nameLog(t.log, t.commandLine.logName, t.log.folder);
  if (!openLog(t.log)) {
    static const std::string kBusy = sjis("このログは他の Tarn が使用中です。終了します。");
    setConsoleWindow(s, 1, 1, kScreenColumns, kScreenRows);
    textAt(t, 2, 8, kBusy + " (" + t.log.logPath + ")");
    writeAt(s, 2, 9, kAttrWhite, "Hit any key");
    presentScreen(s);
    waitAnyKey(t.wait);
    stopDevices(t);
    throw ProgramEnd{1};
  }
  static const std::string kNew = sjis("このファイルは存在しません。新しくファイルをオープンします。");
  static const std::string kOld = sjis("このファイルはすでに存在します。データを追加します。");
  textAt(t, 2, 8, t.log.existed ? kOld : kNew);
  pauseMs(s, 800);
  removeBackupLeftovers(t.log, t.settings.bak);
  openMemoFile(t.log);

  t.logging.editMode = false;
  t.logging.entryRow = 21;
  clearWindow(s);
  QsoRecord& q = t.logging.currentQso;
  q.call.fill(' ');
  q.exchange.fill(' ');
  q.memoNo = 0;
  static const std::string kLoading = sjis("データ読み込み中・・・");
  if (t.log.existed) {
    textAt(t, 2, 8, kLoading);
    presentScreen(s);
  }
  loadLog(t.log, t.logging.serials, static_cast<int>(t.settings.serial));
  if (t.log.ignoredBytes > 0) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "%llu bytes at the end of the log were not a whole QSO;",
                  static_cast<unsigned long long>(t.log.ignoredBytes));
    writeAt(s, 2, 10, kAttrYellow, msg);
    writeAt(s, 2, 11, kAttrYellow, "they are kept in " + t.log.ignoredCopy);
    writeAt(s, 2, 12, kAttrWhite, "Hit any key");
    presentScreen(s);
    waitAnyKey(t.wait);
  }

  freshQsoDefaults(t);
  clearWindow(s);
  t.parts.display->drawFixedScreen();
  if (!t.log.nodes.empty()) {
    // What the replay settles differently from the file (a QSO killed before its settled records were
    // written) is written back before anything reads the log.
    replayWritingBack(t);
    t.parts.display->drawLogWindow();
    q = t.log.nodes.back().qso;
  }
  t.parts.display->drawStatus();
  t.parts.sending->drawKeyLabels();
  showTitleBox(t);
  t.logging.lastCall.fill(' ');
  drawIndicators(t, q);
  runSteps(t.parts.lifecycle.startDevices);
  return true;
}

}  // namespace tarn
