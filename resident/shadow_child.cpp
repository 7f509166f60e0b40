/*
 * Runs in the forked child as the screen copy. It cuts itself off from the relay's descriptors and
 * signals, opens the emulator, then confines itself with a seccomp filter and serves frames read
 * from descriptor 3 until the socket closes. Setup that needs other system calls must come before
 * EnterSandbox, because afterwards the filter permits only reads and writes on the channel, memory
 * calls and exiting. HandleShadowFrame applies frames one at a time in arrival order, so a
 * snapshot reply reflects every frame sent before its request.
 */
#include "resident/shadow_child.h"

#include <fcntl.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace {

// KeepOnlyChannel moves the socket to this number, and the filter lets reads and writes through
// only on it.
constexpr int kChannel = 3;  // the socket's descriptor in the child
constexpr std::size_t kReadSize = 256 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// One argument test of a filter rule (the library's own macros are C-only).
scmp_arg_cmp Argument(unsigned index, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0) {
  scmp_arg_cmp test{};
  test.arg = index;
  test.op = op;
  test.datum_a = a;
  test.datum_b = b;
  return test;
}

// Under the sanitizers the runtime's own reports go to standard error, and
// a refused call fails rather than killing, so a report is still written.
bool EnterSandbox() {
  // Any call not allowed below kills the whole process; under the sanitizers it instead fails with
  // EPERM.
  scmp_filter_ctx filter = seccomp_init(kSanitized ? SCMP_ACT_ERRNO(EPERM) : SCMP_ACT_KILL_PROCESS);
  if (!filter) return false;
  auto allow = [&](int call) { return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0; };
  auto allowIf = [&](int call, scmp_arg_cmp test) {
    return seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call, 1, &test) == 0;
  };
  // The chain short-circuits: once a rule fails, later rules are skipped and the filter is never
  // loaded. mmap and mprotect pass only when the PROT_EXEC bit of their protection argument is
  // clear.
  bool ok = allowIf(SCMP_SYS(read), Argument(0, SCMP_CMP_EQ, kChannel)) &&
            allowIf(SCMP_SYS(write), Argument(0, SCMP_CMP_EQ, kChannel));
  // The runtime also reads the signal stack before each call that does not return.
  if (kSanitized)
    ok = ok && allowIf(SCMP_SYS(write), Argument(0, SCMP_CMP_EQ, 2)) &&
         allowIf(SCMP_SYS(sigaltstack), Argument(0, SCMP_CMP_EQ, 0));
  // Memory, but never executable memory.
  ok = ok && allowIf(SCMP_SYS(mmap), Argument(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) &&
       allowIf(SCMP_SYS(mprotect), Argument(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
  // These memory and exit calls are allowed with any arguments.
  ok = ok && allow(SCMP_SYS(munmap)) && allow(SCMP_SYS(mremap)) && allow(SCMP_SYS(brk)) &&
       allow(SCMP_SYS(madvise)) && allow(SCMP_SYS(exit)) && allow(SCMP_SYS(exit_group)) &&
       allow(SCMP_SYS(rt_sigreturn));
  // Releasing the context afterwards does not remove the filter already loaded.
  ok = ok && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return ok;
}

// Nothing of the relay's stays open here: not the terminal, not the
// program's pseudo-terminal, not the control socket.
void KeepOnlyChannel(int fd) {
  // If the socket already has descriptor 3, nothing moves.
  if (fd != kChannel) {
    dup2(fd, kChannel);
    close(fd);
  }
  // Standard input and output point at /dev/null, while standard error stays open under the
  // sanitizers for their reports. close_range then closes 4 and above, including the /dev/null
  // descriptor if it landed there.
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    if (!kSanitized) dup2(null, 2);
  }
  close_range(kChannel + 1, ~0U, 0);
}

// Dispositions and the signal mask survive fork, so they are reset to defaults; otherwise the
// relay's handlers and blocked signals would still apply.
void ResetSignals() {
  for (int signal = 1; signal < NSIG; ++signal)
    if (signal != SIGKILL && signal != SIGSTOP) ::signal(signal, SIG_DFL);
  sigset_t all;
  sigemptyset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
}

// Retries on EINTR. A zero-byte or failed write gives false.
bool WriteAllChannel(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t count = write(kChannel, bytes.data() + done, bytes.size() - done);
    if (count > 0) done += static_cast<std::size_t>(count);
    else if (count < 0 && errno == EINTR) continue;
    else return false;
  }
  return true;
}

}  // namespace

bool HandleShadowFrame(ShadowScreen& shadow, const Frame& frame, std::string& reply) {
  switch (frame.type) {
    case 'P':
      ShadowPlain(shadow, frame.payload.data(), frame.payload.size());
      return true;
    case 'V':
      ShadowVerbatim(shadow, frame.payload.data(), frame.payload.size());
      return true;
    case 'Z': {
      int rows = 0, columns = 0;
      if (!DecodeResize(frame.payload, rows, columns)) return false;
      ResizeShadow(shadow, rows, columns);
      return true;
    }
    // FlushShadow runs first so pending output reaches the screen before the snapshot is taken.
    // The sequence is echoed so the relay can match the answer to its request.
    case 'S': {
      std::uint32_t sequence = 0;
      if (!DecodeSequence(frame.payload, sequence)) return false;
      FlushShadow(shadow);
      AppendFrame(reply, 's', EncodeSnapshot(sequence, TakeSnapshot(shadow)));
      return true;
    }
    // A ping: the payload is only checked to decode, then echoed back unchanged as an 'h' frame.
    case 'H': {
      std::uint32_t sequence = 0;
      if (!DecodeSequence(frame.payload, sequence)) return false;
      AppendFrame(reply, 'h', frame.payload);
      return true;
    }
    default:
      return false;
  }
}

void RunShadowChild(int fd, int rows, int columns) {
  // PR_SET_PDEATHSIG is set only after fork. If the parent died in between, getppid has changed
  // and the child leaves at once.
  pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  ResetSignals();
  KeepOnlyChannel(fd);
  if (!kSanitized) {
    // Caps address space at 512 MiB, but not under the sanitizers, whose runtime reserves far more
    // address space.
    rlimit memory{512u << 20, 512u << 20};
    setrlimit(RLIMIT_AS, &memory);
  }
  ShadowScreen shadow;
  if (!OpenShadow(shadow, rows, columns)) _exit(1);
  std::string inbox;
  std::string reply;
  inbox.reserve(kReadSize);
  // Refuse to run unconfined: a copy that cannot be sandboxed is no copy.
  if (!EnterSandbox()) _exit(1);
  std::size_t offset = 0;
  for (;;) {
    // Reclaims consumed input: all of it at once when every byte was used, or by erasing the
    // prefix once more than kReadSize bytes have piled up, so a partial frame stays at the front.
    if (offset > 0 && offset == inbox.size()) {
      inbox.clear();
      offset = 0;
    } else if (offset > kReadSize) {
      inbox.erase(0, offset);
      offset = 0;
    }
    std::size_t had = inbox.size();
    inbox.resize(had + kReadSize);
    // The buffer grows by kReadSize and is cut back to what arrived. EINTR counts as 0 bytes; end
    // of file or any other error means the relay is gone.
    ssize_t count = read(kChannel, inbox.data() + had, kReadSize);
    if (count < 0 && errno == EINTR) count = 0;
    else if (count <= 0) _exit(0);
    inbox.resize(had + static_cast<std::size_t>(count));
    Frame frame;
    bool bad = false;
    while (NextFrame(inbox, offset, frame, bad)) {
      // An unknown or malformed frame ends the copy with status 1; a failed reply write exits with
      // 0, as a closed socket does.
      if (!HandleShadowFrame(shadow, frame, reply)) _exit(1);
      if (!reply.empty()) {
        if (!WriteAllChannel(reply)) _exit(0);
        reply.clear();
      }
    }
    if (bad) _exit(1);
  }
}
