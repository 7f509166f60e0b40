// How a later start finds the relay of its terminal: a Unix socket in the
// abstract namespace (no file to go stale), named from the user id and the
// device number of the pseudo-terminal the relay serves. Anyone can connect
// to an abstract socket, so both ends check the other's credentials and
// talk only to the same user.
//
// One message each way (SOCK_SEQPACKET):
//   request  "FIND <identification>"
//            "DISARM <identification>"
//            "ARM <identification>\n<hot key>\n<options>"
//   reply    "ARMED <pid> <identification>"     (FIND: the relay is armed)
//            "DISARMED <pid> <identification>"  (disarmed; DISARM of a disarmed relay)
//            "DONE <pid> <identification>"      (DISARM and ARM carried out)
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

struct Relay;

// The abstract socket name: a NUL, then "synorama-<uid>-<major>.<minor>".
std::string ResidentSocketName(uid_t user, dev_t terminal);

// The device number of this process's controlling terminal.
bool ControllingTerminal(dev_t& device);

// Relay side.
void OpenResidentListener(Relay& relay, int slave);
void CloseResidentListener(Relay& relay);

// Start side: sends one request to the relay of this terminal. False when
// there is none, it belongs to another user, or it does not answer in time.
struct ResidentAnswer {
  std::string status;  // ARMED, DISARMED or DONE
  int pid = 0;
};
bool AskResident(std::string_view verb, std::string_view identification, std::string_view payload,
                 ResidentAnswer& answer);
