// The whole logger, built and wired in one place: the logging core, the contest rules and their
// screens, the operator tools, the CW and voice messages, the keyer's keys and the keyer's devices.
//
// Order of a run (app/main.cpp for the terminal; the whole-screen tests in-process):
//   wireProgram               the entry-line key table, the parts and the lifecycle lists
//   readSignFile              tarn.cod, when it exists, applied to the keyer's element table
//   readProgramConfiguration  -G, then tarn.cfg (its "!" lines and the missing-file message go to the
//                             plain terminal: nothing is drawn yet), then what start-up cannot use
//                             (an unknown switch, an unreadable super check partial file), told there
//   startProgramKeyer         the keyer's devices from the settings, the keyer thread, the voice player
//   runLogger                 start-up (the data-file steps, the log, the screen, the device steps)
//                             and the main loop, until the exit
// ~Program stops the keyer thread (every key line off) before anything it calls into goes.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "app/recorded_voice.h"
#include "config/config_file.h"
#include "core/contest_rules.h"
#include "core/tarn.h"
#include "cw/cw_sending.h"
#include "cw/keyer.h"
#include "cw/keyer_control.h"
#include "cw/keyer_keys.h"
#include "cw/message_keys.h"
#include "device/free_memory.h"
#include "device/host_log_files.h"
#include "device/keyer_devices.h"
#include "device/wake_signal.h"
#include "device/serial_tty.h"
#include "device/hamlib_rig.h"
#include "core/rig_follow.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "screen/wake_sources.h"
#include "serial/serial_line.h"
#include "serial/serial_link.h"
#include "app/station_network.h"
#include "net/station_presence.h"
#include "tools/tool_keys.h"

namespace tarn {

class Clock;

// What the program tells on the plain terminal before the screen exists (UTF-8 lines).
using PlainLine = std::function<void(const std::string& text)>;

struct Program {
  explicit Program(Clock& clock);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Clock& clock;
  HostLogFiles logFiles;  // the log store's files
  // The keyer state outlives its thread (keyerDevices), and both outlive nothing that uses them.
  KeyerState keyer;
  WakeSignal keyerNotices;  // raised by the keyer thread when the main thread has news of it
  KeyerDevices keyerDevices;
  DirectKeyer virtualKeyer{keyer};   // the keyer without its thread (startProgramKeyerInVirtualTime)
  TextScreen screen;
  Keyboard keyboard;
  Tarn t;
  MessageModuleState messages;
  VoiceState voice;
  RecordedVoice recordedVoice{voice};
  // SOUND lines met in the configuration file: the voice player is looked for once the sound output
  // is open (AUDIO may come later in the file), once per line.
  int voiceDetections = 0;
  KeyerKeysState keyerKeys;
  HostFreeMemory freeMemory;
  ToolsState tools;
  ListRules rules{t};
  StatusScreen display{t};
  CwSending sending{t, messages, keyerKeys};
  ToolMenus toolMenus{t, tools};
  SuperCheckPanel superCheckPanel{screen, tools.scp};
  CheckCallPanel checkCallPanel{screen, t.dupes.index, t.log.nodes, t.settings.bandInUse, &t.parts.station};
  OperatorIndicator operatorIndicator{screen, tools.operators};
  ConfigHooks configHooks;
  std::string endMessage;  // what the end of the run leaves on the plain terminal (UTF-8), "" for none
  // The serial line: its reader thread (serialTty) fills serialLine's ring, so it goes first.
  SerialLine serialLine;
  SerialLinkState serialLink;
  std::unique_ptr<SerialTty> serialTty;
  // The rig (RIG): its poll thread (rig) hands readings to rigState, which the entry line follows.
  RigFollowState rigState;
  RigFollower rigFollower{rigState, t};
  std::unique_ptr<HamlibRig> rig;
  // The station's presence and talk (app/station_tools.h): its link is the station network's, set
  // when that starts (startStationPresence); null without NET.
  StationPresence presence;
  // The station network's state as the station window tells it, when the station network gives it
  // (else the feed's below).
  std::function<NetworkState()> stationNetwork;
  // What the station network's serve may hand the presence at each step: the messages it passed on
  // (StationServe::passed) and the network's state; the presence's source takes them in once the
  // feed has seen a connection or a message.
  struct StationFeed {
    std::vector<LinkMessage> passed;
    std::uint64_t connections = 0;
    bool connected = false;
    std::string reason;          // why it is not connected
    std::size_t waitingQsos = 0;
    // Kept by the presence's serve: when the network went down (or the run began without it).
    std::int64_t downSinceClockMs = 0;
    bool wasConnected = false;
    // When the own presence or a silent position is due (monotonic ms), -1 for nothing.
    std::int64_t presenceDueAtMs = -1;
    bool ownSending = false;
    std::optional<std::pair<Band, Mode>> checkedBand;  // the band and mode last checked for others on it
    bool interlockShown = false;  // the status window's interlock line is drawn
  } stationFeed;
  // The station network itself (app/station_network.h): its threads stop before what they use goes.
  StationNetwork station;
};

// Every key, part and lifecycle step of the modules, in the order the program runs them.
void wireProgram(Program& p, PlainLine plain);

// The custom Morse signs of "tarn.cod" when the file exists. False when something under the name
// cannot be read: the message is shown and the program ends with exit code 1.
bool readSignFile(Program& p, const PlainLine& plain);
// -G, then the configuration file. False when it is missing or cannot be read: the message is shown,
// the stop steps run, and the program ends with exit code 1. Otherwise each unknown switch and a super
// check partial file that cannot be read are told on the plain terminal, and start-up goes on.
bool readProgramConfiguration(Program& p, std::span<const std::string> args, const PlainLine& plain);
// The keyer's devices opened from the settings and the keyer thread started; what could not be
// opened and what the SOUND lines found is shown on the plain terminal, each line for a second.
void startProgramKeyer(Program& p, const PlainLine& plain, TickerOptions options = {});
// In place of startProgramKeyer, for the whole-screen tests: the keyer state without devices or
// thread, in virtual time (nothing is played unless the caller advances it), no sound; what the
// SOUND lines found is shown as with the devices.
void startProgramKeyerInVirtualTime(Program& p, const PlainLine& plain);
// Start-up and the main loop; the exit code (1 after the exit command, 0 after a cancelled log-name
// prompt or an "@" call, the code of ProgramEnd, whose message is kept in endMessage). A RuntimeError
// goes to the caller.
int runLogger(Program& p, std::span<const std::string> args);
// The voice player looked for as the SOUND lines asked, with the sound output `audio` now open
// (null: none): one line per SOUND line, telling what was found.
std::vector<std::string> detectRequestedVoice(Program& p, Audio* audio);

}  // namespace tarn
