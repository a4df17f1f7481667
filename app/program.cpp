#include "app/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/station_tools.h"
#include "core/command_line.h"
#include "core/edit_mode.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "cw/keyer_settings.h"
#include "device/audio.h"
#include "device/host_clock.h"
#include "device/host_files.h"
#include "base/runtime_error.h"
#include "base/sjis.h"
#include "rules/status_display.h"

namespace tarn {
namespace {

// The multiplier list file named by DAT, as read from the disk (none for the open list).
ListFile multiplierListFile(const Settings& s) {
  if (s.undefMulti) return {};
  FileRead file = readWholeFile(s.dat);
  return {file.state == FileState::kRead, std::move(file.bytes),
          file.state == FileState::kMissing ? "" : file.problem};
}

// What the page shows of the sub-screen's text file, read from the disk only as far as that.
SubScreenFile subScreenFile(const std::string& name) {
  const OpenedFile file = openRegularFile(name, O_RDONLY);
  if (file.fd < 0) return {"", file.state == FileState::kMissing ? "" : file.problem};
  std::uint64_t offset = 0;
  std::string problem;
  std::string page = subScreenPage([&](char* into, std::size_t room) -> std::size_t {
    const long long n = readFileAt(file.fd, offset, into, room);
    if (n < 0) problem = std::strerror(errno);
    if (n <= 0) return 0;
    offset += static_cast<std::uint64_t>(n);
    return static_cast<std::size_t>(n);
  });
  ::close(file.fd);
  if (!problem.empty()) return {"", problem};
  return {std::move(page), ""};
}

// The super check partial file named by SPC (or -SC / -SP); without a readable file the list is empty
// (start-up told why on the plain terminal).
void loadSuperCheckList(Tarn& t, ToolsState& tools) {
  const FileRead file = readWholeFile(t.settings.spc);
  if (file.state != FileState::kRead) return;
  writeLine(*t.screen, " " + t.settings.spc + " read");
  tools.scp = loadScpList(file.bytes);
}

// tarn.op when it exists; without it the operator tools are off. Something under the name that cannot
// be read (a folder, a FIFO) ends the program with the run-time error.
void loadOperatorList(ToolsState& tools) {
  const FileRead file = readWholeFile("tarn.op");
  if (file.state == FileState::kMissing) return;
  if (file.state != FileState::kRead) throwRuntimeError(file.error, "read " + file.path + ": " + file.problem);
  tools.operators = readOperatorList(file.bytes);
}

}  // namespace

Program::Program(Clock& c) : clock(c) {
  keyerInit(keyer);
  keyerStart(keyer);
  // The console's pauses are the clock's.
  screen.sleepMs = [&c](std::uint32_t ms) { c.sleepMs(static_cast<int>(ms)); };
  t.clock = &clock;
  t.log.files = &logFiles;
  t.screen = &screen;
  t.keyboard = &keyboard;
}

// The keyer thread calls into the voice player: it stops before the modules go.
Program::~Program() { stopKeyerDevices(keyerDevices); }

namespace {

// The serial line opened on COMPORT at BAUD (or -RS); one that cannot be opened is told with its
// name and the reason, and the logger runs on without it.
void startSerialLine(Program& p) {
  Tarn& t = p.t;
  SerialLine& line = p.serialLine;
  serialStart(line, t.settings.retCrLf);
  line.baudCode = serialBaudCode(t);
  p.serialLink.deviceName = t.settings.comPort;
  if (t.settings.comPort.empty()) return;
  std::string error;
  p.serialTty = SerialTty::open(t.settings.comPort, line.baudCode, line.ring, &error);
  if (!p.serialTty) {
    serialNotice(t, openFailureText(t.settings.comPort, error));
    return;
  }
  line.port = p.serialTty.get();
}

void stopSerialLine(Program& p) {
  p.serialLine.port = nullptr;
  p.serialTty.reset();
}

// The rig's newest reading, when there is one not taken yet, for the entry line to follow.
void takeNewRigReading(Program& p) {
  if (!p.rig) return;
  bool fresh = false;
  RigReading reading = p.rig->latest(&fresh);
  if (fresh) takeRigReading(p.rigState, std::move(reading));
}

// The rig named by RIG, polled on its own thread; a RIG that names no rig is told as its failure.
void startRig(Program& p) {
  p.rigState.name = p.t.settings.rig;
  std::string error;
  const std::optional<RigAddress> address = parseRigSetting(p.t.settings.rig, &error);
  if (!address) {
    if (!error.empty()) takeRigReading(p.rigState, {false, 0, "", error});
    return;
  }
  p.rig = std::make_unique<HamlibRig>(*address);
  // A call being typed: the rig is read at once and quickly, so the QSO takes the band it is on.
  p.rigFollower.callTyped = [&p] {
    if (p.rig) p.rig->hurry();
  };
}

void stopRig(Program& p) { p.rig.reset(); }

// The rig's newest reading taken; at the call field's wait (outside edit mode) the QSO follows it.
void serveRig(Program& p, const WaitStep& step) {
  takeNewRigReading(p);
  if (step.place == kCallField && !p.t.logging.editMode && p.t.entry.waitingQso)
    followRigMove(p.t, p.rigFollower.follow(*p.t.entry.waitingQso));
}

// The rig's frequency in the status area's free columns.
void drawRigFrequency(Program& p, TextScreen& s) {
  if (!p.rig) return;
  const RigReading& shown = p.rigState.reading;
  std::string text = shown.answering ? rigFrequencyText(shown.hz) : "";
  text.resize(12, ' ');
  writeAt(s, 57, 3, kAttrQsoLine, text);
}

// Everything the main thread serves and draws while it waits for a key, in the order it is done.
void registerWaitWork(Program& p) {
  Wait& w = p.t.wait;
  w.nowMs = [&p] { return p.clock.monotonicMs(); };
  // An ESC typed while the terminal is too small still stops the sending, as at the entry line.
  w.escapeWhileHidden = [&p] { (void)p.t.parts.sending->stopSending(); };
  w.sources = {
      // The keyer thread's news: a device that failed is told.
      keyerNoticesSource(p.t, p.messages, p.keyerKeys, [&p] { return p.keyerNotices.fd(); },
                         [&p] { p.keyerNotices.drain(); }),
      // Received lines (assembled as they arrive, so a command that came is served before the wait
      // begins again), a line that went away; in the entry line's fields one remote command at each
      // poll, the next one at once.
      {"serial line and remote commands", kEveryWait,
       [&p] { return p.serialTty && p.serialLine.port ? p.serialTty->wakeFd() : -1; },
       [&p] {
         p.serialTty->drainWake();
         assembleLines(p.serialLine);
       },
       {},
       [&p](WaitStep& step) {
         serialIdle(p.serialLine, p.serialLink, p.t);
         if (step.place != kModalWait && remoteCommandPending(p.serialLine)) {
           handleRemoteCommand(p.serialLine, p.t);
           step.again = true;
         }
       }},
      // The rig's readings, followed by the call field.
      {"rig readings", kEveryWait, [&p] { return p.rig ? p.rig->wakeFd() : -1; },
       [&p] { p.rig->drainWake(); }, {}, [&p](WaitStep& step) { serveRig(p, step); }},
      // The -CL clock is drawn again at each new second.
      {"clock second", kEveryWait, {}, {},
       [&p] { return p.t.commandLine.terminalClock ? msToNextSecond(p.clock.localNow()) : -1; }, {}},
      // A character from the paddle, taken into the call field before the typed keys.
      paddleSource(p.messages, p.keyerKeys),
      // The station network: what its receiving thread filed, its notices; it hands the presence's
      // source below what came for it.
      stationNetworkSource(p),
      // The station's presence and talk: what the station network's source handed over.
      stationPresenceSource(p),
  };
  // The work sending leaves pending for the entry line, at its moments.
  p.t.parts.pendingWork = {
      {"TAB repeat check", [&p](EntryContext& c, PendingMoment moment) { return tabRepeatCheck(c, p.messages, moment); }},
  };
  w.overlays = {
      // A "!TM" message, on row 24 once, as it came.
      {"remote message", [&p](TextScreen& s) { drawRemoteMessage(p.serialLine, s, frameColour(p.t)); }},
      // The entry line the rig moved, under everything drawn after it.
      {"entry line moved by the rig", [&p](TextScreen&) { drawMovedEntryLine(p.t); }},
      {"sending indicator", [&p](TextScreen& s) { drawSendingIndicator(s, p.messages); }},
      {"CAPS indicator",
       [&p](TextScreen& s) { drawCapsIndicator(s, capsLocked(p.keyboard), p.keyboard.hostCapsSuspected); }},
      {"serial activity mark", [&p](TextScreen& s) { drawActivityIndicator(p.serialLine, s); }},
      {"clock", [&p](TextScreen& s) { drawSwitchedClock(s, p.t); }},
      {"rig frequency", [&p](TextScreen& s) { drawRigFrequency(p, s); }},
      {"operator line", [&p](TextScreen&) { p.operatorIndicator.drawFor(p.t.entry.waitingQso); }},
      stationStatusOverlay(p),
      interlockStateOverlay(p),
      stationNetworkOverlay(p),
      // Last: the panels cover what was drawn under them.
      {"operator panels",
       [&p](TextScreen&) {
         p.superCheckPanel.drawFor(p.t.entry.waitingQso);
         p.checkCallPanel.drawFor(p.t.entry.waitingQso);
       }},
  };
}

// The heap one more QSO takes in every structure that holds one (the log's nodes, the duplicate index,
// the multiplier bookings, the statistics), by the allocator's own count: a scratch logger with this
// one's settings and multiplier list takes in a log of kProbeQsos QSOs as start-up takes in a loaded
// log, each QSO of a call not in the log before (the costlier case: a new key in the index). The count
// falls between two doublings of the growing arrays, so their spare room counts as it does on average.
double measureBytesPerQso(const Tarn& t) {
  constexpr int kProbeQsos = 24576;
  const auto heapInUse = [] {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
  };
  auto scratch = std::make_unique<Tarn>();
  scratch->settings = t.settings;
  scratch->commandLine = t.commandLine;
  scratch->multipliers = t.multipliers;
  scratch->ruleSwitches = t.ruleSwitches;
  ListRules rules(*scratch);
  QsoRecord model = t.log.nodes.empty() ? QsoRecord{} : t.log.nodes.back().qso;
  const double before = heapInUse();
  for (int i = 0; i < kProbeQsos; ++i) {
    setField(model.call, "P" + std::to_string(i));
    scratch->log.nodes.push_back(LogNode{model});
  }
  rules.replayLog();
  const double perQso = (heapInUse() - before) / kProbeQsos;
  return std::max(perQso, static_cast<double>(sizeof(LogNode)));
}

}  // namespace

void wireProgram(Program& p, PlainLine plain) {
  Tarn& t = p.t;
  // The keyer thread runs once the configuration has named its devices; until then nothing is sent.
  p.messages.keyer = &p.keyerDevices;
  p.messages.voice = &p.recordedVoice;
  p.voice.openRecording = openRecordingFile;

  // The entry line's keys: the core's, the checks', the messages', the keyer's (its CTRL L row keeps
  // the core's CTRL L for the key alone).
  addCoreEntryCommands(t.entryCommands);
  addEditModeCommands(t.entryCommands);
  addCheckCommands(t.entryCommands);
  p.tools.freeMemory = &p.freeMemory;
  // Measured at the first gauge, on the log and multiplier list then loaded.
  p.tools.bytesPerQso = [&t, perQso = 0.0]() mutable {
    if (perQso == 0.0) perQso = measureBytesPerQso(t);
    return perQso;
  };
  p.tools.readSubScreen = subScreenFile;
  p.tools.superCheckPanel = &p.superCheckPanel;
  p.tools.checkCallPanel = &p.checkCallPanel;
  // The scratch sheet offers the rig's frequency on a new line while the rig answers.
  p.tools.rigFrequency = [&p]() -> std::int64_t {
    const RigReading& r = p.rigState.reading;
    return p.rig && r.answering ? r.hz : 0;
  };
  wireStationTools(p);
  addToolCommands(t.entryCommands, p.tools);
  addMessageCommands(t.entryCommands, p.messages);
  addKeyerCommands(t.entryCommands, p.messages, p.keyerKeys);
  addSerialCommands(t.entryCommands, p.serialLine);

  t.parts.rules = &p.rules;
  t.parts.display = &p.display;
  t.parts.sending = &p.sending;
  t.parts.tools = &p.toolMenus;
  t.parts.panels = {&p.superCheckPanel, &p.checkCallPanel, &p.operatorIndicator};
  // $O: the operator's text for CW or for phone.
  p.messages.operatorText = [&p](int operatorNo, bool cw) -> std::string {
    const OperatorTable& ops = p.tools.operators;
    if (operatorNo < 1 || operatorNo > ops.count) return {};
    const OperatorEntry& e = ops.entries[static_cast<std::size_t>(operatorNo)];
    return cw ? e.cwText : e.phoneText;
  };

  Lifecycle& life = t.parts.lifecycle;
  // After the configuration file and the command line.
  life.loadDataFiles = {
      // The command line may change what the keyer uses (-L: the CQ loop pause in tenths of a second).
      {"keyer settings",
       [&t, &p] {
         if (t.commandLine.cqRepeatTenths >= 0) t.settings.loop = t.commandLine.cqRepeatTenths / 10.0;
         p.messages.keyer->withKeyer([&](KeyerState& k) { applyKeyerSettings(k, t.settings); });
       }},
      // The super check partial list's line stands above the multiplier list's, on the screen for the
      // pause that follows them.
      {"super check partial list", [&t, &p] { loadSuperCheckList(t, p.tools); }},
      {"operator list", [&p] { loadOperatorList(p.tools); }},
      {"multiplier list", [&t] { loadMultiplierListAtStart(t, multiplierListFile(t.settings)); }},
      {"message banks", [&t, &p] { applyMessageSettings(p.messages, t.settings); }},
  };
  life.startDevices = {
      {"serial line", [&p] { startSerialLine(p); }},
      {"rig", [&p] { startRig(p); }},
      {"station network", [&p] { startStationNetwork(p); }},
  };
  registerWaitWork(p);
  life.stopDevices = {
      {"voice messages", [&p] { closeVoice(p.voice); }},
      {"serial line", [&p] { stopSerialLine(p); }},
      {"rig", [&p] { stopRig(p); }},
      {"station network", [&p] { stopStationNetwork(p); }},
  };

  // What configuration lines ask while the file is read: a "!" line is shown for 4 s, a SOUND line
  // asks for the voice player.
  p.configHooks.showLine = [plain, &p](const std::string& sjisText) {
    plain(sjisToUtf8(sjisText));
    p.clock.sleepMs(4000);
  };
  p.configHooks.detectVoiceDriver = [&p] { ++p.voiceDetections; };
}

bool readSignFile(Program& p, const PlainLine& plain) {
  const FileRead signs = readWholeFile("tarn.cod");
  if (signs.state == FileState::kMissing) return true;
  if (signs.state != FileState::kRead) {
    plain(signs.path + " が読めません (" + signs.problem + ")");
    return false;
  }
  applySignFile(p.keyer, signs.bytes);
  return true;
}

namespace {

// What start-up cannot use, told on the plain terminal before the screen starts, each line for a
// second; tarn goes on without it: a switch it does not know, and a super check partial file (SPC, or
// -SC / -SP) that is there but cannot be read, or was named and is not there.
void tellStartProblems(Program& p, std::span<const std::string> args, const PlainLine& plain) {
  std::vector<std::string> lines;
  for (const std::string& arg : unknownSwitches(args)) lines.push_back("tarn: unknown switch " + arg + " ignored");
  CommandLineState cl = p.t.commandLine;
  LoggingState logging;
  Settings settings = p.t.settings;
  secondCommandLinePass(cl, logging, settings, args, 1, 1);
  const OpenedFile spc = openRegularFile(settings.spc, O_RDONLY);
  if (spc.fd >= 0) ::close(spc.fd);
  const bool named = !cl.spcFile.empty() || settings.spc != Settings{}.spc;
  if (spc.state != FileState::kRead && (spc.state != FileState::kMissing || named))
    lines.push_back("tarn: the super check partial file " + settings.spc + " cannot be read (" +
                    (spc.problem.empty() ? std::string("not found") : spc.problem) + "); the list is empty");
  for (const std::string& line : lines) {
    plain(line);
    p.clock.sleepMs(1000);
  }
}

}  // namespace

bool readProgramConfiguration(Program& p, std::span<const std::string> args, const PlainLine& plain) {
  Tarn& t = p.t;
  firstCommandLinePass(t.commandLine, args);
  const std::string& name = t.commandLine.configFile;
  const FileRead config = readWholeFile(name);
  if (config.state == FileState::kRead) {
    readConfiguration(t.settings, config.bytes, t.bakEnvironment, p.configHooks);
    tellStartProblems(p, args, plain);
    return true;
  }
  plain(config.state == FileState::kMissing ? missingConfigMessage(name) : unreadableConfigMessage(name, config.problem));
  if (config.state == FileState::kMissing) plain(missingConfigHint(name));
  runSteps(t.parts.lifecycle.stopDevices);
  return false;
}

namespace {

// What could not be opened and what the SOUND lines found, each line for a second.
void showKeyerLines(Program& p, const PlainLine& plain, std::vector<std::string> lines, Audio* audio) {
  for (const std::string& line : detectRequestedVoice(p, audio)) lines.push_back(line);
  for (const std::string& line : lines) {
    plain(sjisToUtf8(line));
    p.clock.sleepMs(1000);
  }
}

}  // namespace

void startProgramKeyer(Program& p, const PlainLine& plain, TickerOptions options) {
  Tarn& t = p.t;
  applyKeyerSettings(p.keyer, t.settings);
  TickerDevices voice = keyerVoiceCalls(p.voice);
  voice.notice = [&p] { p.keyerNotices.raise(); };  // ends the main thread's key wait
  startKeyerDevices(p.keyerDevices, p.keyer, t.settings, voice, options);
  showKeyerLines(p, plain, p.keyerDevices.notices, p.keyerDevices.audio.get());
  // The duplicate beep through the sound device.
  if (Audio* audio = p.keyerDevices.audio.get())
    t.dupes.beep = [audio](int hz, int ms) { audio->beep(static_cast<float>(hz), ms); };
  else
    t.dupes.beep = nullptr;
}

void startProgramKeyerInVirtualTime(Program& p, const PlainLine& plain) {
  applyKeyerSettings(p.keyer, p.t.settings);
  p.messages.keyer = &p.virtualKeyer;
  showKeyerLines(p, plain, {}, nullptr);
  p.t.dupes.beep = nullptr;
}

std::vector<std::string> detectRequestedVoice(Program& p, Audio* audio) {
  std::vector<std::string> lines;
  for (int i = 0; i < p.voiceDetections; ++i) lines.push_back(detectVoiceDriver(p.voice, p.t.settings.voiceDir, audio));
  p.voiceDetections = 0;
  return lines;
}

int runLogger(Program& p, std::span<const std::string> args) {
  try {
    return startLogging(p.t, args) ? runMainLoop(p.t) : 0;
  } catch (const ProgramEnd& end) {
    p.endMessage = end.message;
    return end.code;
  }
}

}  // namespace tarn
