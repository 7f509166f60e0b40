// The last line of defence for a program that holds the terminal raw: the
// signals that would end it without its own ending (USR1, USR2, ALRM,
// VTALRM, PROF, IO, SYS, XCPU, XFSZ, PWR) and the crash signals (SEGV,
// BUS, FPE, ILL, ABRT, on their own stack so that a stack overflow is
// caught too) give the terminal back before the program dies of them:
// the area a pop-up covers painted back, the reset bytes (pen, cursor,
// synchronized update, the alternate screen the program entered), the
// saved mode. A child (the relay's shell) is hung up first.
//
// Everything a handler needs is copied into static storage when the guard
// is armed; the handlers only write, tcsetattr, kill, sigaction and raise.
// Writes go through a non-blocking descriptor of the terminal's own and
// give up on a terminal that does not read, so a dying program never
// hangs on it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

// The most a pop-up's give-back may take; more and only the reset is written.
inline constexpr std::size_t kExitGiveBackSize = 64 * 1024;
// A stop signal the program has not obeyed within this long is obeyed for it.
inline constexpr unsigned kExitWatchdogSeconds = 2;

struct ExitGuardTerminal {
  int modeFd = -1;   // where the saved mode goes back
  int outputFd = -1; // the terminal the reset bytes are written to
  termios mode{};    // the mode to give back
  std::string_view reset;  // pen, cursor, synchronized update, alternate screen
};

// Takes over the guarded signals (a signal the program was started with
// ignored stays ignored) and the crash signals. False when the reset bytes
// do not fit. Arming again replaces the terminal.
bool ArmExitGuard(const ExitGuardTerminal& terminal);
// Gives the signals back as they were and cancels a running watchdog.
void DisarmExitGuard();
bool ExitGuardArmed();

// The child hung up (SIGHUP) before the program dies; -1 for none.
void SetExitGuardChild(pid_t child);

// The bytes that paint a pop-up's covered area back, kept while it shows.
// False when they do not fit: a death then gives back only the mode.
bool SetExitGiveBack(std::string_view bytes);
void ClearExitGiveBack();

// Bytes written after the reset bytes, for terminal state the program
// changed after arming (a keyboard protocol's flags). False when they do
// not fit; empty clears them.
bool SetExitRestore(std::string_view bytes);

// ---- Async-signal-safe ----

// Writes the give-back and the reset bytes and sets the saved mode now.
void RestoreGuardedTerminal();
// Restores, hangs up the child and dies of `signal` (its default action,
// so the status shows it).
[[noreturn]] void DieOfSignal(int signal);
// For a stop signal the main loop acts on: the first starts the watchdog,
// after which the program is ended for it with status 128 + signal; a
// second ends it so at once.
void NoteStopSignal(int signal);
