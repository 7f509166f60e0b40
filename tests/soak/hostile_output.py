#!/usr/bin/env python3
"""Writes hostile output to its terminal for a while: random bytes, sequences
that once brought terminal emulators down, long and cut-off sequences, screen
switches and clears, with a word now and then for the pop-up to find. Keys and
terminal replies that come in are read and thrown away, so nothing the
terminal answers is ever run as a command."""
import os, random, select, sys, termios, time, tty

PATTERNS = [
    b"x\x1b[" + b";" * 16 + b"\x18X\n",
    b"x\x1b[" + b"1;" * 18 + b"4660\x18X\n",
    b"A\xc2\x85\x1b[5b",
    b"\x1b[4h\xc2\x85A\x1b[4l\n",
    b"x\xe2\x82\x07A",
    b"\x1b[" + b"9" * 40 + b"A",
    b"\x1b[" + b"1" * 5000 + b"m",
    b"\x1b[5;200r\x1b[200B\n\n",
    b"\x1b[?1049h\x1b[Halternate happy",
    b"\x1b[?1049l",
    b"\x1b[?47h", b"\x1b[?47l",
    b"\x1b[H\x1b[2J",
    b"\x1bc",
    b"\xe6\x96\x87\xe6\x96\x87\xe6\x96\x87",
    b"\x1b]0;title\x07", b"\x1bP" + b"q" * 3000,
    b"\x1b[?2026h", b"\x1b[?2026l",
]

def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 600
    fd = sys.stdin.fileno()
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    out = sys.stdout.buffer
    end = time.monotonic() + seconds
    rng = random.Random(int(os.environ.get("HOSTILE_SEED", "0")) or None)
    try:
        while time.monotonic() < end:
            choice = rng.random()
            if choice < 0.45:
                out.write(os.urandom(rng.randint(1, 4096)))
            elif choice < 0.75:
                out.write(rng.choice(PATTERNS))
            elif choice < 0.85:
                out.write(b"\x1b[0m\r\nsome text then a happy")
                out.flush()
                time.sleep(0.3)
            else:
                out.write(bytes(rng.randint(0x20, 0x7e) for _ in range(200)))
            out.flush()
            while select.select([fd], [], [], 0)[0]:
                if not os.read(fd, 4096):
                    return
            time.sleep(rng.random() * 0.01)
    finally:
        termios.tcsetattr(fd, termios.TCSANOW, saved)
        out.write(b"\x1b[?2026l\x1b[?1049l\x1bc\r\nHOSTILE DONE\r\n")
        out.flush()

main()
