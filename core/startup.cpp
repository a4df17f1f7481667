#include "core/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/command_line.h"
#include "core/entry_line.h"
#include "core/main_loop.h"
#include "core/clock.h"
#include "screen/line_input.h"
#include "screen/menu.h"
#include "base/sjis.h"

namespace tarn {
namespace {

constexpr std::uint8_t kTitleColour = 4;  // green

void textAt(Tarn& t, int x, int y, std::string_view sjisText) { writeText(*t.screen, x, y, 7, sjisText); }

// A framed message box with a blank inside (what lies under it does not show through); returns
// whether it opened.
bool openBox(Tarn& t, int x1, int y1, int x2, int y2, std::string_view title) {
  if (!openWindow(*t.screen, t.windows, static_cast<std::uint8_t>(x1), static_cast<std::uint8_t>(y1),
                  static_cast<std::uint8_t>(x2), static_cast<std::uint8_t>(y2), title, kTitleColour,
                  frameColour(t)))
    return false;
  setTextAttribute(*t.screen, kAttrWhite);
  clearWindow(*t.screen);
  return true;
}

void redrawLogWindow(Tarn& t) {
  if (t.parts.display) t.parts.display->drawLogWindow();
}

void replayLog(Tarn& t) {
  if (t.parts.rules) t.parts.rules->replayLog();
}

void showStatus(Tarn& t) {
  if (t.parts.display) t.parts.display->drawStatus();
}

void stopDevices(Tarn& t) { runSteps(t.parts.lifecycle.stopDevices); }

// The confirmation of a backup on the first line of the "Multipliers Info" window (screen row 20,
// cleared with the next QSO's information); a text too long for it keeps its end ("...").
void backupConfirmation(Tarn& t, std::string text) {
  constexpr int kLeft = 44, kWidth = 36;
  if (text.size() > kWidth) text = "..." + text.substr(text.size() - (kWidth - 3));
  writeAt(*t.screen, kLeft - 1, 20, kAttrWhite, std::string(kWidth + 1, ' '));
  writeAt(*t.screen, kLeft, 20, kAttrCyan, text);
}

}  // namespace

std::uint8_t frameColour(const Tarn& t) {
  return t.commandLine.frameColour >= 0 ? static_cast<std::uint8_t>(t.commandLine.frameColour) : kDefaultFrameColour;
}

void showBusyFrame(Tarn& t, std::string_view text) {
  int width = static_cast<int>(text.size()) + 4;
  int x1 = 40 - width / 2;
  if (openBox(t, x1, 11, x1 + width - 1, 13, "")) writeAt(*t.screen, x1 + 2, 12, kAttrWhite, text);
  presentScreen(*t.screen);
}

void backupCommand(Tarn& t) {
  showBusyFrame(t, "Saving...");
  replayLog(t);  // statistics recomputed from the log
  rewriteLog(t.log);
  closeWindow(*t.screen, t.windows);
  redrawLogWindow(t);
  showStatus(t);
  backupConfirmation(t, "Saved " + t.log.logPath + ", old " + t.log.backupPath);
}

namespace {

// A copy to the backup folder failed: the write-protect or disk-error message, the reason and the
// folder, until a key.
void showBackupError(Tarn& t, const BackupOutcome& o) {
  static const std::string kProtected = sjis("ライトプロテクトがかかっています");
  static const std::string kDisk = sjis("ディスクエラーです");
  constexpr int kLeft = 12, kRight = 68;
  constexpr std::size_t kWidth = kRight - kLeft - 5;
  if (!openBox(t, kLeft, 9, kRight, 16, "Error")) return;
  textAt(t, kLeft + 3, 11, o.result == BackupResult::kWriteProtected ? kProtected : kDisk);
  writeAt(*t.screen, kLeft + 3, 12, kAttrWhite, std::string(std::strerror(o.error)).substr(0, kWidth));
  // The folder: its end when it is too long, since that is where the names differ.
  const std::string& folder = t.settings.bak;
  writeAt(*t.screen, kLeft + 3, 13, kAttrWhite,
          folder.size() <= kWidth ? folder : ".." + folder.substr(folder.size() - (kWidth - 2)));
  writeAt(*t.screen, kLeft + 3, 14, kAttrWhite, "Hit any key");
  waitAnyKey(*t.keyboard);
  closeWindow(*t.screen, t.windows);
}

// What a copy found, told the operator only when the backup folder's state changed: the first
// failure, a failure of another kind, or the first failure after a copy that worked.
void noteBackupOutcome(Tarn& t, const BackupOutcome& o) {
  if (o.result == BackupResult::kDone || o.result == BackupResult::kNoFolder) {
    t.logging.backupErrorTold = 0;
    return;
  }
  const int state = o.error != 0 ? o.error : EIO;
  if (state == t.logging.backupErrorTold) return;
  t.logging.backupErrorTold = state;
  showBackupError(t, o);
}

}  // namespace

void backupFolderCopyNow(Tarn& t) {
  if (t.settings.bak.empty()) {
    backupConfirmation(t, "No backup folder: set BAK");
    return;
  }
  // Asked for now: a copy under way finishes, and this one, made here, says how it went.
  finishBackupCopy(t.log);
  takeBackupOutcome(t.log);
  showBusyFrame(t, "Saving...");
  BackupOutcome o;
  o.result = copyToBackupDirectory(t.log, t.settings.bak, &o.error);
  closeWindow(*t.screen, t.windows);
  if (o.result == BackupResult::kDone) {
    t.logging.backupErrorTold = 0;
    backupConfirmation(t, "Copied to " + t.settings.bak + t.log.logName + ".bin");
    return;
  }
  t.logging.backupErrorTold = o.error != 0 ? o.error : EIO;
  showBackupError(t, o);
}

void backupFolderCopy(Tarn& t) {
  if (t.settings.bak.empty()) return;
  tellBackupOutcome(t);
  startBackupCopy(t.log, t.settings.bak);
}

void tellBackupOutcome(Tarn& t) {
  if (std::optional<BackupOutcome> o = takeBackupOutcome(t.log)) noteBackupOutcome(t, *o);
}

void memoResetCommand(Tarn& t) {
  showBusyFrame(t, " Reset memo...");
  resetMemos(t.log);
  closeWindow(*t.screen, t.windows);
}

void exitCommand(Tarn& t) {
  static const std::string kQuestion = sjis("Tarn を終了します。よろしいですか？");
  bool edit = t.logging.editMode;
  if (edit) setReverse(*t.screen, false);
  if (!openBox(t, 20, 7, 60, 14, "")) return;
  textAt(t, 23, 9, kQuestion);
  writeAt(*t.screen, 23, 11, kAttrWhite, "Hit ESC to cancel");
  bool esc = waitAnyKey(*t.keyboard);
  closeWindow(*t.screen, t.windows);
  if (esc) {
    if (edit) setReverse(*t.screen, true);
    return;
  }
  showBusyFrame(t, "Saving...");
  replayLog(t);
  rewriteLog(t.log);
  closeWindow(*t.screen, t.windows);
  closeLog(t.log);
  stopDevices(t);
  setConsoleWindow(*t.screen, 1, 1, kScreenColumns, kScreenRows);
  clearPage(*t.screen);
  presentScreen(*t.screen);
  throw ProgramEnd{1};
}

void mainMenu(Tarn& t, QsoRecord& qso) {
  if (t.logging.editMode) return;
  static const std::vector<std::string> kEntries = {
      sjis("   バックアップ   "), sjis("   ＣＷ関係設定   "), sjis("　  　メモ       "),
      sjis("    メモ初期化    "), sjis("  マルチ交信状況  "), sjis("       終了       ")};
  std::uint16_t choice = menuSelect(*t.screen, t.windows, *t.keyboard, t.menus, 1, kEntries, 30, 5);
  switch (choice) {
    case 1: backupCommand(t); break;
    case 2: if (t.parts.sending) t.parts.sending->settingsMenu(); break;
    case 3: if (t.parts.tools) t.parts.tools->memo(qso); break;
    case 4: memoResetCommand(t); break;
    case 5: if (t.parts.tools) t.parts.tools->multiplierStatus(); break;
    case 6: exitCommand(t); break;
    default: break;
  }
}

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
  if (openBox(t, 2, y, 13, y + 2, "File name")) {
    lineInput(s, *t.keyboard, 1, 1, 8, InputGroups{}, "", name, cancelled);
    closeWindow(s, t.windows);
  }
  if (cancelled) return {};
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  std::size_t lead = name.find_first_not_of(' ');
  name = lead == std::string::npos ? "" : name.substr(lead);
  return name.empty() ? "log" : name;
}

void showTitleBox(Tarn& t) {
  if (!openBox(t, 20, 7, 60, 12, "")) return;
  TextScreen& s = *t.screen;
  writeAt(s, 38, 8, kAttrYellow, "Tarn");
  writeAt(s, 32, 9, kAttrWhite, "Version ACAG 4.1");
  writeAt(s, 33, 10, kAttrWhite, "August 20,1999");
  writeAt(s, 26, 11, kAttrCyan, "a contest logger for operators");
  presentScreen(s);
  waitAnyKey(*t.keyboard);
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
  if (t.parts.display) t.parts.display->drawTitleLine();
  if (!capsLocked(*t.keyboard)) {
    static const std::string kCaps = sjis("CAPS キーをロックして下さい");
    if (openBox(t, 25, 10, 55, 12, "")) {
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
    waitAnyKey(*t.keyboard);
    stopDevices(t);
    throw ProgramEnd{1};
  }
  static const std::string kNew = sjis("このファイルは存在しません。新しくファイルをオープンします。");
  static const std::string kOld = sjis("このファイルはすでに存在します。データを追加します。");
  textAt(t, 2, 8, t.log.existed ? kOld : kNew);
  pauseMs(s, 800);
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
    waitAnyKey(*t.keyboard);
  }

  freshQsoDefaults(t);
  clearWindow(s);
  if (t.parts.display) t.parts.display->drawFixedScreen();
  if (!t.log.nodes.empty()) {
    replayLog(t);
    redrawLogWindow(t);
    q = t.log.nodes.back().qso;
  }
  showStatus(t);
  if (t.parts.sending) t.parts.sending->drawKeyLabels();
  showTitleBox(t);
  t.logging.lastCall.fill(' ');
  drawIndicators(t, q);
  runSteps(t.parts.lifecycle.startDevices);
  return true;
}

}  // namespace tarn
