/*
 * Holds one relay for this process and drives it. ArmHotKeyOnTerminal may probe the terminal for
 * key-event reports. GoResident either hands the key to a disarmed relay already serving this
 * terminal or arms the local relay. StayResident then runs that relay, unless the hand-over
 * happened. rearmedElsewhere records that hand-over, so GoResident has to come before StayResident
 * for it to take effect.
 */
#include "resident/resident.h"

#include <unistd.h>

#include <cstdlib>

#include "resident/relay.h"
#include "resident/resident_socket.h"
#include "screen/write_all.h"

namespace {

// The resident copy of this process: the operations below are its only door.
Relay theRelay;
// GoResident handed the hot key to a disarmed relay of this terminal.
bool rearmedElsewhere = false;

// Over ssh the answer takes a round trip more.
int ProbeWaitMs() {
  return getenv("SSH_CONNECTION") || getenv("SSH_TTY") ? kKittyProbeRemoteWaitMs : kKittyProbeWaitMs;
}

}  // namespace

bool HasTerminal() { return isatty(0) && isatty(1); }

ArmedHotKey ArmHotKeyOnTerminal(std::uint16_t hotKey, std::string_view hotKeyText, std::string_view identification) {
  // A key with a legacy byte form, a key the terminal protocol cannot report, or no terminal at
  // all: plain ArmHotKey decides, and no probe is sent.
  if (HotKeyBytes(hotKey).count > 0 || !KittyCanReport(hotKey) || !HasTerminal()) return ArmHotKey(hotKey, hotKeyText);
  KittyBridge& bridge = theRelay.terminal.keyEvents;
  // The probe runs only while the bridge is not marked available, so a call after a successful
  // probe reuses its result.
  if (!bridge.available) {
    KittyProbe probe;
    bridge.available = ProbeKittyTerminal(0, 1, ProbeWaitMs(), probe);
    if (!probe.done) theRelay.terminal.lateProbeAnswers = Clock::now() + kLateAnswerWait;  // a slow link
    bridge.terminalFlags = probe.flags;
    // Inside a session this start never relays: the session's relay types
    // the keys for the shell instead.
    ResidentAnswer typed;
    // Keys typed during the probe go to a session's relay through TYPE; when none takes them, they
    // wait as this process's own program input.
    if (!probe.typeahead.empty() && !AskResident("TYPE", identification, probe.typeahead, typed))
      theRelay.program.input += probe.typeahead;
  }
  if (!bridge.available) return ArmHotKey(hotKey, hotKeyText);
  // Text that is empty or only spaces counts as unnamed, and the name is then derived from the key
  // code.
  bool named = hotKeyText.find_first_not_of(' ') != std::string_view::npos;
  return ArmedHotKey{hotKey, named ? std::string(hotKeyText) : HotKeyName(hotKey)};
}

int FindResident(std::string_view identification) {
  ResidentAnswer answer;
  if (!AskResident("FIND", identification, {}, answer) || answer.status != "ARMED") return 0;
  return answer.pid;
}

int GoResident(std::uint16_t hotKey, std::string_view identification, const PopupHook& hook,
               std::string_view options) {
  Relay& relay = theRelay;
  if (relay.input.armed || rearmedElsewhere) return kAlreadyArmed;
  ResidentAnswer answer;
  // Without key events, the key that ArmHotKey substitutes is the one handed over or armed, so it
  // is one this terminal can deliver.
  std::uint16_t armed = relay.terminal.keyEvents.available ? hotKey : ArmHotKey(hotKey, "").hotKey;
  if (AskResident("FIND", identification, {}, answer)) {
    if (answer.status == "ARMED") return kResidentExists;
    // The payload is the key in decimal, a line end, then the options: key 17 with options "x"
    // gives "17\nx".
    std::string payload = std::to_string(armed) + "\n" + std::string(options);
    ResidentAnswer done;
    // Only a DISARMED relay is re-armed; a failed ask or refusal falls through to arming locally.
    if (answer.status == "DISARMED" && AskResident("ARM", identification, payload, done) &&
        done.status == "DONE") {
      rearmedElsewhere = true;
      return kArmed;
    }
  }
  relay.input.armed = true;
  relay.input.hotKey = armed;
  relay.input.hotKeyForms = HotKeyBytes(armed);
  relay.popup.hook = hook;
  relay.control.identification = identification;
  return kArmed;
}

int StayResident(std::string_view banner, char* const* command) {
  if (rearmedElsewhere) {
    WriteAll(1, banner);
    return 0;
  }
  if (!HasTerminal()) {
    WriteAll(2, std::string(kNoTerminal) + "\n");
    return 1;
  }
  return RunRelay(theRelay, banner, command);
}

int RemoveResident(int resident, std::string_view identification) {
  ResidentAnswer answer;
  if (resident <= 0 || !AskResident("DISARM", identification, {}, answer)) return 0;
  // Success needs a DONE reply from exactly the pid the caller found; a relay that was already
  // disarmed answers DISARMED and gives 0.
  return answer.status == "DONE" && answer.pid == resident ? -1 : 0;
}
