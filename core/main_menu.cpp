#include "core/main_menu.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "base/sjis.h"
#include "screen/menu.h"

namespace tarn {
namespace {

constexpr std::uint8_t kTitleColour = 4;  // green

void textAt(Tarn& t, int x, int y, std::string_view sjisText) { writeText(*t.screen, x, y, 7, sjisText); }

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

bool openMessageBox(Tarn& t, int x1, int y1, int x2, int y2, std::string_view title) {
  if (!openWindow(*t.screen, t.windows, static_cast<std::uint8_t>(x1), static_cast<std::uint8_t>(y1),
                  static_cast<std::uint8_t>(x2), static_cast<std::uint8_t>(y2), title, kTitleColour,
                  frameColour(t)))
    return false;
  setTextAttribute(*t.screen, kAttrWhite);
  clearWindow(*t.screen);
  return true;
}

void showBusyFrame(Tarn& t, std::string_view text) {
  int width = static_cast<int>(text.size()) + 4;
  int x1 = 40 - width / 2;
  if (openMessageBox(t, x1, 11, x1 + width - 1, 13, "")) writeAt(*t.screen, x1 + 2, 12, kAttrWhite, text);
  presentScreen(*t.screen);
}

void backupCommand(Tarn& t) {
  showBusyFrame(t, "Saving...");
  t.parts.rules->replayLog();  // statistics recomputed from the log
  rewriteLog(t.log);
  closeWindow(*t.screen, t.windows);
  t.parts.display->drawLogWindow();
  t.parts.display->drawStatus();
  backupConfirmation(t, "Saved " + t.log.logPath + ", old " + t.log.backupPath);
}

namespace {

const std::string& backupErrorText(const BackupOutcome& o) {
  static const std::string kProtected = sjis("ライトプロテクトがかかっています");
  static const std::string kDisk = sjis("ディスクエラーです");
  return o.result == BackupResult::kWriteProtected ? kProtected : kDisk;
}

// A copy to the backup folder the operator asked for failed: the write-protect or disk-error message,
// the reason and the folder, until a key.
void showBackupError(Tarn& t, const BackupOutcome& o) {
  constexpr int kLeft = 12, kRight = 68;
  constexpr std::size_t kWidth = kRight - kLeft - 5;
  if (!openMessageBox(t, kLeft, 9, kRight, 16, "Error")) return;
  textAt(t, kLeft + 3, 11, backupErrorText(o));
  writeAt(*t.screen, kLeft + 3, 12, kAttrWhite, std::string(std::strerror(o.error)).substr(0, kWidth));
  // The folder: its end when it is too long, since that is where the names differ.
  const std::string& folder = t.settings.bak;
  writeAt(*t.screen, kLeft + 3, 13, kAttrWhite,
          folder.size() <= kWidth ? folder : ".." + folder.substr(folder.size() - (kWidth - 2)));
  writeAt(*t.screen, kLeft + 3, 14, kAttrWhite, "Hit any key");
  waitAnyKey(t.wait);
  closeWindow(*t.screen, t.windows);
}

// What a copy made beside the operator found, told only when the backup folder's state changed (the
// first failure, a failure of another kind, or the first failure after a copy that worked), in a
// background notice of the wait: it takes no key.
void noteBackupOutcome(Tarn& t, const BackupOutcome& o) {
  if (o.result == BackupResult::kDone || o.result == BackupResult::kNoFolder) {
    t.logging.backupErrorTold = 0;
    return;
  }
  const int state = o.error != 0 ? o.error : EIO;
  if (state == t.logging.backupErrorTold) return;
  t.logging.backupErrorTold = state;
  raiseNotice(t.wait, "Backup folder", backupErrorText(o) + " " + std::strerror(o.error) + "\r\n" + t.settings.bak);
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
  if (!openMessageBox(t, 20, 7, 60, 14, "")) return;
  textAt(t, 23, 9, kQuestion);
  writeAt(*t.screen, 23, 11, kAttrWhite, "Hit ESC to cancel");
  bool esc = waitAnyKey(t.wait);
  closeWindow(*t.screen, t.windows);
  if (esc) {
    if (edit) setReverse(*t.screen, true);
    return;
  }
  showBusyFrame(t, "Saving...");
  t.parts.rules->replayLog();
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
  // With the station network the station window comes before the exit.
  static const std::vector<std::string> kStationEntries = {
      kEntries[0], kEntries[1], kEntries[2], kEntries[3], kEntries[4], sjis("    局内の状況    "), kEntries[5]};
  const bool station = t.parts.tools->stationWindowOffered();
  std::uint16_t choice = menuSelect(t.wait, t.menus, 1, station ? kStationEntries : kEntries, 30, 5);
  if (station && choice == 6) {
    t.parts.tools->stationWindow();
    return;
  }
  if (station && choice == 7) choice = 6;
  switch (choice) {
    case 1: backupCommand(t); break;
    case 2: t.parts.sending->settingsMenu(); break;
    case 3: t.parts.tools->memo(qso); break;
    case 4: memoResetCommand(t); break;
    case 5: t.parts.tools->multiplierStatus(); break;
    case 6: exitCommand(t); break;
    default: break;
  }
}

}  // namespace tarn
