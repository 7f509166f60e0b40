// The hot key among the key events of the progressive keyboard protocol.
// Such a terminal reports a modifier key pressed alone, so every HotKey
// can be recognised here, Ctrl with left Shift (0x042A) among them: the
// press of the key whose PC make code is the HotKey's low byte, while
// exactly the shift keys of its high byte are held (1 right Shift, 2 left
// Shift, 4 Ctrl, 8 Alt; the lock keys do not count, any other modifier
// spoils it).
//
// The mods field names no side, so the keys held are kept from press and
// release events. The field still corrects the set for events missed
// (keys held or let go while another window had the focus); it is not
// trusted for the kind of the modifier key an event is about, whose own
// bit terminals set differently: kitty before 0.32 gives the state before
// the event, later versions the state after it.
#pragma once

#include <cstdint>

#include "resident/kitty_keys.h"

struct HeldModifiers {
  std::uint16_t keys = 0;  // bit (code - kKittyLeftShift) for each modifier key held
};

// The PC make code of a key, 0 for a key the PC keyboard does not have.
int KittyScanCode(std::uint32_t code);

// The PC shift mask of the keys held, `except` left out; -1 while Super,
// Hyper or Meta is held.
int PcShiftMask(const HeldModifiers& held, std::uint32_t except);

// Whether key events can carry `hotKey`: a PC key such terminals report,
// with only the four shift keys in its mask.
bool KittyCanReport(std::uint16_t hotKey);

// Notes one key event; true when it is the press of `hotKey`.
bool TrackKeyEvent(HeldModifiers& held, const KittyKey& key, std::uint16_t hotKey);
