#!/usr/bin/env python3
"""End-to-end tests: the built k55eedi in a real terminal.

Each scenario runs the programme inside its own tmux server (its own socket in
the scenario's temporary directory, so scenarios run in parallel and never
touch a user's tmux) on an 80 x 25 window (80 x 26 where the status line is
under test), with the virtual pager's memory, HOME and XDG_STATE_HOME in a
fresh temporary directory. Keys go in as a terminal sends them (tmux
send-keys); the screen, the cursor and the colours are read back from tmux.
Every wait polls the screen with a bounded timeout. The tool scenario runs
k55tool as a plain command, without tmux.

    k55e2e.py --binary build/k55eedi --tool build/k55tool --golden tests/e2e/golden SCENARIO

With --standin build/ppdev-standin (or build/gpio-standin, build/ftdi-standin) the standin
scenarios compare the link through that stand-in with the virtual pager; with
--through-standin as well, every programme of any scenario runs through the
stand-in.
"""

import argparse
import json
import os
import pty
import re
import secrets
import shutil
import shlex
import signal
import subprocess
import sys
import tempfile
import time
import traceback

POLL = 0.03  # seconds between two looks at the screen
WAIT = 8.0  # seconds before a wait gives up
STANDIN_WAIT = 60.0  # the same through the port stand-in, where each line change is a round trip
COLS, ROWS = 80, 25
STATUS_ROW = ROWS + 1  # shown only when the terminal has a row below the screen

# The PC's text colours as a terminal shows them (ANSI foreground, 0 to 15).
GREEN, CYAN, LIGHT_GREY, YELLOW, LIGHT_RED = 2, 6, 7, 11, 9


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


# ---------------------------------------------------------------- the terminal


class Terminal:
    """One programme run on its own tmux server."""

    def __init__(self, env, args=(), size=(COLS, ROWS), extra_env=None, command=None, standin=False):
        self.env = env
        self.rows = size[1]
        run_dir = env.fresh_dir("run")
        self.socket = os.path.join(run_dir, "tmux.sock")
        self.rc_file = os.path.join(run_dir, "rc")
        self.tty_file = os.path.join(run_dir, "tty")
        self.err_file = os.path.join(run_dir, "stderr")
        conf = os.path.join(run_dir, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g status off\n")
            f.write("set -g default-terminal %s\n" % env.term)
            f.write("set -g remain-on-exit on\n")
        process_env = env.process_env(extra_env)
        if command is None:
            command = [env.wrapper, env.work, run_dir] + env.launch(env.binary, standin) + list(args)
        self._tmux(
            ["-f", conf, "new-session", "-d", "-s", "t", "-x", str(size[0]), "-y", str(size[1])]
            + command
            + [";", "set", "-g", "window-size", "manual"],
            env=process_env,
        )

    def _tmux(self, args, env=None):
        result = subprocess.run(
            ["tmux", "-u", "-S", self.socket] + args,
            env=env if env is not None else self.env.tmux_env,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
            timeout=10,
        )
        if result.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(args[:3]), result.stderr.strip()))
        return result.stdout

    def close(self):
        subprocess.run(
            ["tmux", "-u", "-S", self.socket, "kill-server"],
            env=self.env.tmux_env,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            timeout=10,
        )

    # keys
    def keys(self, *names):
        """Key names as tmux knows them: F1, Escape, Up, NPage, Space, Enter, y ..."""
        self._tmux(["send-keys", "-t", "t"] + list(names))

    def text(self, literal):
        self._tmux(["send-keys", "-t", "t", "-l", literal])

    def resize(self, cols, rows):
        self._tmux(["resize-window", "-t", "t", "-x", str(cols), "-y", str(rows)])
        self.rows = rows

    # reading back
    def lines(self):
        """The screen's 25 rows, and the rows below it on a taller terminal."""
        count = max(ROWS, self.rows)
        out = self._tmux(["capture-pane", "-p", "-t", "t"])
        rows = out.split("\n")[:count]
        return [r.rstrip() for r in rows] + [""] * (count - len(rows))

    def row(self, row):
        """Row counted from 1, as the programme counts them."""
        return self.lines()[row - 1]

    def cursor(self):
        """(column, row) counted from 1."""
        x, y = self._tmux(["display", "-p", "-t", "t", "#{cursor_x} #{cursor_y}"]).split()
        return int(x) + 1, int(y) + 1

    def pane(self, fmt):
        return self._tmux(["display", "-p", "-t", "t", fmt]).strip()

    def colours(self):
        """Per row, the list of (character, foreground) cells."""
        out = self._tmux(["capture-pane", "-p", "-e", "-t", "t"])
        return [parse_sgr_line(r) for r in out.split("\n")[:ROWS]]

    def fg_at(self, col, row, length):
        cells = self.colours()[row - 1]
        return {fg for _, fg in cells[col - 1 : col - 1 + length]}

    def dump(self):
        try:
            shown = "\n".join("%2d|%s" % (i + 1, r) for i, r in enumerate(self.lines()))
            return "screen:\n%s\ncursor %s" % (shown, self.cursor())
        except Failure as e:
            return "screen unavailable: %s" % e

    # waiting
    def wait(self, pred, what, timeout=None):
        deadline = time.monotonic() + (timeout or self.env.wait)
        while True:
            try:
                if pred():
                    return
            except Failure:
                pass
            if time.monotonic() > deadline:
                raise Failure("timed out waiting for %s\n%s" % (what, self.dump()))
            time.sleep(POLL)

    def wait_text(self, row, text, col=None, timeout=None):
        """Waits until row shows text (at col, when given)."""

        def shown():
            line = self.row(row)
            return line[col - 1 : col - 1 + len(text)] == text if col else text in line

        self.wait(shown, "%r on row %d" % (text, row), timeout)

    def wait_screen(self, expected, what, timeout=None):
        try:
            self.wait(lambda: self.lines()[:ROWS] == expected, what, timeout)
        except Failure:
            raise Failure("%s differs:\n%s" % (what, screen_diff(expected, self.lines()[:ROWS])))

    def wait_cursor(self, col, row, timeout=None):
        self.wait(lambda: self.cursor() == (col, row), "cursor at column %d, row %d" % (col, row), timeout)

    def wait_exit(self, timeout=None):
        """Waits for the programme to end; returns its exit status."""
        self.wait(lambda: os.path.exists(self.rc_file), "the programme to end", timeout)
        with open(self.rc_file) as f:
            return int(f.read().strip())

    def stderr(self):
        with open(self.err_file, errors="replace") as f:
            return f.read()

    def check_restored(self):
        """After the end: terminal modes as before, main screen back, cursor shown."""
        with open(self.tty_file) as f:
            check(f.read().strip() == "same", "terminal modes not restored after the end")
        check(self.pane("#{alternate_on}") == "0", "still on the alternate screen after the end")
        check(self.pane("#{cursor_flag}") == "1", "cursor left hidden after the end")


def parse_sgr_line(line):
    """Cells of one capture-pane -e row: (character, foreground 0-15 or None for default)."""
    cells, fg, bold, i = [], None, False, 0
    while i < len(line):
        m = re.match(r"\x1b\[([0-9;:]*)m", line[i:])
        if m:
            fg, bold = apply_sgr(m.group(1), fg, bold)
            i += m.end()
            continue
        m = re.match(r"\x1b[^a-zA-Z]*[a-zA-Z]", line[i:])
        if m:
            i += m.end()
            continue
        shown = fg
        if fg is not None and fg < 8 and bold:
            shown = fg + 8
        cells.append((line[i], shown))
        i += 1
    return cells


def apply_sgr(params, fg, bold):
    codes = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
    k = 0
    while k < len(codes):
        c = codes[k]
        if c == 0:
            fg, bold = None, False
        elif c == 1:
            bold = True
        elif c == 22:
            bold = False
        elif 30 <= c <= 37:
            fg = c - 30
        elif 90 <= c <= 97:
            fg = c - 90 + 8
        elif c == 39:
            fg = None
        elif c in (38, 48) and k + 1 < len(codes):
            if codes[k + 1] == 5 and k + 2 < len(codes):
                if c == 38:
                    fg = codes[k + 2]
                k += 2
            elif codes[k + 1] == 2:
                k += 4
        k += 1
    return fg, bold


def screen_diff(expected, actual):
    out = []
    for i in range(ROWS):
        e = expected[i] if i < len(expected) else ""
        a = actual[i] if i < len(actual) else ""
        if e != a:
            out.append("row %2d expected |%s|\n       shown    |%s|" % (i + 1, e, a))
    return "\n".join(out)


# ---------------------------------------------------------------- environment


WRAPPER = """#!/bin/sh
# Runs the programme in the pane; notes its exit status and whether the
# terminal modes came back as they were.
cd "$1" || exit 99
run="$2"
shift 2
before=$(stty -g)
"$@" 2>"$run/stderr"
rc=$?
after=$(stty -g)
if [ "$before" = "$after" ]; then echo same >"$run/tty"; else echo changed >"$run/tty"; fi
echo "$rc" >"$run/rc.new" && mv "$run/rc.new" "$run/rc"
printf '[ended]'
exec sleep 600
"""


class Env:
    """The temporary world of one scenario."""

    def __init__(self, binary, tool, golden, standin=None, through=False):
        self.binary = os.path.abspath(binary)
        self.tool = os.path.abspath(tool) if tool else None
        self.standin = os.path.abspath(standin) if standin else None
        self.through = through
        self.wait = STANDIN_WAIT if through else WAIT
        self.golden_dir = golden
        # The programme folds typed letters to capitals, so the directory in
        # which files are saved has an upper-case name.
        base = tempfile.gettempdir()
        while True:
            self.root = os.path.join(base, "K55E2E_%d_%s" % (os.getpid(), secrets.token_hex(4).upper()))
            try:
                os.mkdir(self.root, 0o700)
                break
            except FileExistsError:
                continue
        self.work = os.path.join(self.root, "WORK")
        self.home = os.path.join(self.root, "home")
        self.state = os.path.join(self.root, "state")
        for d in (self.work, self.home, self.state):
            os.mkdir(d)
        self.pager = os.path.join(self.root, "pager.bin")
        self.wrapper = os.path.join(self.root, "run.sh")
        with open(self.wrapper, "w") as f:
            f.write(WRAPPER)
        os.chmod(self.wrapper, 0o755)
        self.term = "tmux-256color" if terminfo_exists("tmux-256color") else "xterm-256color"
        self.tmux_env = {k: v for k, v in os.environ.items() if not k.startswith(("K55EEDI_", "TMUX", "LC_"))}
        self.tmux_env["LANG"] = "C.UTF-8"
        self.runs = 0
        self.terminals = []

    def fresh_dir(self, stem):
        self.runs += 1
        d = os.path.join(self.root, "%s%d" % (stem, self.runs))
        os.mkdir(d)
        return d

    def process_env(self, extra):
        e = dict(self.tmux_env)
        e.update(HOME=self.home, XDG_STATE_HOME=self.state, K55EEDI_PAGER=self.pager, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        e.update(extra or {})
        return e

    def launch(self, program, standin=False):
        """The command that runs program, through the port stand-in when asked or when every run goes through it."""
        if standin or self.through:
            return [self.standin, "--", program]
        return [program]

    def start(self, args=(), size=(COLS, ROWS), extra_env=None, command=None, standin=False):
        t = Terminal(self, args, size, extra_env, command, standin)
        self.terminals.append(t)
        return t

    def golden(self, name):
        with open(os.path.join(self.golden_dir, name), encoding="utf-8") as f:
            rows = [r.rstrip() for r in f.read().split("\n")[:ROWS]]
        return rows + [""] * (ROWS - len(rows))

    def close(self, keep):
        for t in self.terminals:
            t.close()
        if not keep:
            shutil.rmtree(self.root, ignore_errors=True)


def terminfo_exists(name):
    try:
        found = subprocess.run(["infocmp", name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except OSError:
        return False
    return found.returncode == 0


def put(screen, col, row, text):
    """A copy of screen with text written from (col, row)."""
    out = list(screen)
    line = out[row - 1].ljust(COLS)
    out[row - 1] = (line[: col - 1] + text + line[col - 1 + len(text) :]).rstrip()
    return out


def checksum_ok(image):
    return image[127] == (~sum(image[:127])) & 0xFF


# ---------------------------------------------------------------- scenarios

BAR_ROW = 24  # the configuration programmer's message line
BAR = " [SP] SELECT  [F1] WR PAGER  [F2] RD PAGER  [F3] SAVE  [F4] LOAD  [ESC] EXIT"
LEGEND_5001 = "[SP] SELECT  [F1] WR 5001  [F2] RD 5001  [ESC] EXIT"


def message(t, text):
    """Waits for the message line (columns 2 to 78) to show exactly text."""
    t.wait(lambda: t.row(BAR_ROW)[1:78].rstrip() == text.rstrip(), "message %r" % text)


def quit_programme(t):
    t.keys("Escape")
    message(t, " Exit? (Y/N)")
    t.keys("y")
    check(t.wait_exit() == 0, "exit status after Esc, y")
    t.check_restored()


def check_colours(t, table):
    """Rows of (what, column, row, length, allowed foregrounds)."""
    for what, col, row, length, allowed in table:
        got = t.fg_at(col, row, length)
        check(got and got <= allowed, "%s: colours %s, expected %s" % (what, got, allowed))


def scenario_screens(env):
    """Both pages of the configuration programmer, cell for cell, with colours."""
    t = env.start()
    page1 = env.golden("page1.txt")
    t.wait_screen(page1, "page 1 at start")
    t.wait_cursor(17, 5)
    grey = {LIGHT_GREY, None}  # the terminal's default foreground may stand for it
    check_colours(
        t,
        [
            ("PgDn in the title", 8, 2, 4, {LIGHT_RED}),
            ("the rest of the title", 12, 2, 66, grey),
            ("frame", 1, 1, 79, grey),
            ("key name [F1]", 15, 24, 4, {LIGHT_RED}),
            ("meaning WR PAGER", 20, 24, 8, grey),
            ("label PN", 3, 5, 13, grey),
            ("pager number", 17, 5, 7, {CYAN}),
            ("message type", 17, 6, 7, {GREEN}),
            ("folder title", 17, 14, 8, {CYAN}),
            ("folder active", 17, 16, 6, {GREEN}),
        ],
    )
    t.keys("NPage")
    t.wait_screen(env.golden("page2.txt"), "page 2")
    t.wait_cursor(23, 4)
    check_colours(
        t,
        [
            ("PgUp in the title", 8, 2, 4, {LIGHT_RED}),
            ("hello message", 23, 4, 28, {CYAN}),
            ("baud rate", 60, 12, 4, {GREEN}),
            ("channel frequency", 60, 16, 8, {CYAN}),
        ],
    )
    t.keys("PPage")
    t.wait_screen(page1, "page 1 after PgUp")
    quit_programme(t)


def edit_session(t):
    """Edits both pages; returns the two pages as they must look afterwards."""
    # Page 1: pager number 1 (in range, same frame as address 2), message type
    # of address 2, title of folder 1.
    t.text("2004800")
    t.wait_cursor(33, 5)
    t.keys("Down", "Space")
    t.wait_text(6, "PRIVATE", col=33)
    t.keys("Down", "Down", "Down", "Down", "Down", "Down")
    t.wait_cursor(26, 14)
    t.text("0123abcd")
    t.wait_cursor(35, 14)
    page1 = put(put(put(t.env.golden("page1.txt"), 17, 5, "2004800"), 33, 6, "PRIVATE"), 26, 14, "0123ABCD")
    t.wait_screen(page1, "page 1 after editing")
    # Page 2: hello message, tone A, LCD hold time, alert time, baud rate, channel frequency.
    t.keys("NPage")
    t.wait_cursor(23, 4)
    t.text("0123456789abcdef0123456789ab")
    t.wait_text(4, "0123456789ABCDEF0123456789AB", col=23)
    t.keys("Down")
    t.text("1234")
    t.keys("Down", "Down", "Down")
    t.text("123")
    t.keys("Down", "Space")
    t.wait_text(9, "32", col=23)
    t.keys("Right", "Down", "Down", "Down", "Space")
    t.wait_text(12, "512 ", col=60)
    t.keys("Down", "Down", "Down", "Down")
    t.wait_cursor(60, 16)
    t.text("152.6500")
    page2 = t.env.golden("page2.txt")
    for col, row, text in [
        (23, 4, "0123456789ABCDEF0123456789AB"),
        (23, 5, "1234"),
        (23, 8, "123"),
        (23, 9, "32"),
        (60, 12, "512 "),
        (60, 16, "152.6500"),
    ]:
        page2 = put(page2, col, row, text)
    t.wait_screen(page2, "page 2 after editing")
    return page1, page2


def scenario_session(env):
    """Edit both pages, write with F1, quit; start again and read back with F2."""
    t = env.start()
    t.wait_screen(env.golden("page1.txt"), "page 1 at start")
    page1, page2 = edit_session(t)
    t.keys("F1")
    message(t, " Verifying...ok!")
    t.keys("Space")
    message(t, BAR)
    t.wait_screen(page2, "page 2 after the write")
    check(os.path.getsize(env.pager) == 242, "the pager's memory file is not 242 bytes")
    quit_programme(t)

    t = env.start()
    t.wait_screen(env.golden("page1.txt"), "page 1 at the second start")
    t.keys("F2")
    t.wait_screen(page1, "page 1 read back from the pager")
    t.wait_cursor(17, 5)
    t.keys("NPage")
    t.wait_screen(page2, "page 2 read back from the pager")
    quit_programme(t)


def scenario_files(env):
    """Save with F3 and load with F4, overwrite question, errors, damaged file."""
    t = env.start()
    t.wait_screen(env.golden("page1.txt"), "page 1 at start")
    page1, page2 = edit_session(t)
    os.mkdir(os.path.join(env.work, "CFG"))
    saved = os.path.join(env.work, "CFG", "SAVED.K55")

    def save(name):
        t.keys("F3")
        message(t, " Save config. to file.  Filename: ")
        t.wait_cursor(36, 24)
        t.text(name)
        t.wait_text(BAR_ROW, name.upper(), col=36)
        got = t.fg_at(36, BAR_ROW, len(name))
        check(got == {YELLOW}, "typed file name in colours %s, not yellow" % got)
        t.keys("Enter")

    def load(name):
        t.keys("F4")
        message(t, " Load file to config.   Filename: ")
        t.text(name)
        t.keys("Enter")

    save("NODIR/SAVED.K55")
    message(t, " Saving to file... write file error!")
    t.keys("Space")
    message(t, BAR)
    save("CFG/saved.k55")  # typed in lower case, stored under the folded name
    message(t, " Saving to file... ok!")
    t.keys("Space")
    message(t, BAR)
    with open(saved, "rb") as f:
        content = f.read()
    check(len(content) == 242, "saved file holds %d bytes, not 242" % len(content))
    check(checksum_ok(content[:128]), "saved image fails its checksum")
    check(all(b in (0, 1) for b in content[128:]), "saved array cells not 0 or 1")

    save("CFG/SAVED.K55")
    message(t, " File exist! Overwrite? (Y/N)")
    os.utime(saved, (0, 0))
    t.keys("n")
    message(t, BAR)
    check(os.stat(saved).st_mtime == 0, "file touched although overwrite was refused")
    save("CFG/SAVED.K55")
    message(t, " File exist! Overwrite? (Y/N)")
    t.keys("y")
    message(t, " Saving to file... ok!")
    t.keys("Space")
    message(t, BAR)
    with open(saved, "rb") as f:
        check(f.read() == content, "overwritten file differs from the first save")

    # The same configuration written to the pager lands there byte for byte.
    t.keys("F1")
    message(t, " Verifying...ok!")
    t.keys("Space")
    message(t, BAR)
    with open(env.pager, "rb") as f:
        check(f.read() == content, "the pager's memory differs from the saved file")
    quit_programme(t)

    damaged = os.path.join(env.work, "DAMAGED.K55")
    with open(damaged, "wb") as f:
        f.write(content[:4] + bytes([content[4] ^ 0x01]) + content[5:])

    t = env.start()
    t.wait_screen(env.golden("page1.txt"), "page 1 at the second start")
    load("MISSING.K55")
    message(t, " Loading file... load file error!")
    t.keys("Space")
    message(t, BAR)
    load("DAMAGED.K55")
    message(t, " Checksum error! Continue? (Y/N)")
    t.keys("n")
    message(t, BAR)
    t.wait_screen(env.golden("page1.txt"), "page 1 after refusing a damaged file")
    load("CFG/SAVED.K55")
    t.wait_screen(page1, "page 1 loaded from the file")
    t.keys("NPage")
    t.wait_screen(page2, "page 2 loaded from the file")
    quit_programme(t)


def scenario_p5001(env):
    """The PCF5001 programmer: start screen, bit editing, write, read back."""
    t = env.start(["5001"])
    blank = env.golden("p5001.txt")
    t.wait_screen(blank, "the PCF5001 programmer's screen")
    t.wait_cursor(25, 11)
    t.text("1101")
    t.keys("Down", "Space", "Down", "Left", "Left", "Left", "Left", "Left")
    t.text("1")
    t.wait_cursor(25, 13)  # bit 37 set, then wrapped to bit 0 of the same array
    edited = put(put(put(blank, 25, 11, "1101"), 29, 12, "1"), 62, 13, "1")
    t.wait_screen(edited, "the edited cells")
    t.keys("F1")
    t.wait_text(15, "Verifying...ok!", col=16)
    t.keys("Right")  # swallowed: brings back the legend only
    t.wait_text(15, LEGEND_5001 + " " * 8, col=16)
    t.wait_cursor(25, 13)
    t.keys("Escape")
    t.wait_text(15, "Exit? (Y/N)" + " " * 10, col=16)
    t.keys("y")
    check(t.wait_exit() == 0, "exit status of the PCF5001 programmer")
    t.check_restored()

    t = env.start(["5001"])
    t.wait_screen(blank, "the PCF5001 programmer at the second start")
    t.keys("F2")
    t.wait_screen(put(edited, 16, 15, "Read from PCF5001...ok!".ljust(len(LEGEND_5001))), "cells read back")
    t.wait_cursor(25, 11)
    t.keys("Space")
    t.wait_screen(edited, "legend after the read")
    t.keys("Escape")
    t.wait_text(15, "Exit? (Y/N)", col=16)
    t.keys("Y")
    check(t.wait_exit() == 0, "exit status of the PCF5001 programmer")


def scenario_lone_esc(env):
    """A lone Esc is taken as Esc with no key after it. How long the
    programme waits for the rest of a sequence is pinned by the key decoder's
    own tests, on its clock, not here on the machine's."""
    t = env.start()
    t.wait_screen(env.golden("page1.txt"), "page 1 at start")
    t.keys("Right")
    t.wait_cursor(33, 5)
    t.keys("Escape")
    message(t, " Exit? (Y/N)")
    t.keys("n")
    message(t, BAR)
    t.wait_cursor(33, 5)
    t.keys("Escape")
    message(t, " Exit? (Y/N)")
    t.keys("Y")
    check(t.wait_exit() == 0, "exit status after Esc, Y")
    t.check_restored()


def scenario_resize(env):
    """Too small a terminal gets a notice naming both sizes and takes no keys;
    once it is large enough the whole screen is back."""

    def notice(cols, rows):
        shown = " ".join(t.lines())
        return re.search(r"80\D{1,5}25", shown) and re.search(r"%d\D{1,5}%d" % (cols, rows), shown)

    t = env.start(size=(COLS, ROWS - 1))
    t.wait(lambda: notice(COLS, ROWS - 1), "a notice naming 80 x 25 and 80 x 24")
    t.resize(COLS, ROWS)
    page1 = env.golden("page1.txt")
    t.wait_screen(page1, "page 1 after the terminal grew")
    t.wait_cursor(17, 5)
    t.text("2")
    t.wait_cursor(18, 5)
    t.resize(COLS - 1, ROWS)
    t.wait(lambda: notice(COLS - 1, ROWS), "a notice naming 80 x 25 and 79 x 25")
    # Not taken while the notice shows: the resize goes once the programme has read it.
    programme = programme_of(t)
    before = chars_read(programme)
    t.text("9")
    t.wait(lambda: chars_read(programme) > before, "the programme to read the 9")
    t.resize(COLS, ROWS)
    t.wait_screen(page1, "page 1 after the terminal grew again")
    t.wait_cursor(18, 5)
    t.text("1")
    t.wait_screen(put(page1, 17, 5, "21"), "page 1 with the digits typed at full size")
    quit_programme(t)


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        if int(stat.rsplit(")", 1)[1].split()[1]) == pid:
            found.append(int(entry))
    return found


def programme_of(t):
    """The programme's process in t's pane: the wrapper's child, or the
    stand-in's when it runs through one."""
    pids = children_of(int(t.pane("#{pane_pid}")))
    while pids:
        if os.path.realpath("/proc/%d/exe" % pids[0]) == t.env.binary:
            return pids[0]
        pids = children_of(pids[0])
    raise Failure("no process of %s in the pane" % t.env.binary)


def chars_read(pid):
    """What the process has read so far, in bytes, from its terminal and any file."""
    with open("/proc/%d/io" % pid) as f:
        return next(int(l.split()[1]) for l in f if l.startswith("rchar:"))


def signal_pending(pid, sig):
    """Whether sig, sent to pid, is still waiting to be taken: a second one
    sent before the first is taken merges with it."""
    with open("/proc/%d/status" % pid) as f:
        masks = dict(line.split(":\t", 1) for line in f.read().splitlines() if line.startswith(("SigPnd", "ShdPnd")))
    return any(int(m, 16) >> (sig - 1) & 1 for m in masks.values())


def send_signals(pid, sig, count):
    """count signals sig to pid, each once the one before it was taken."""
    for n in range(count):
        if n:
            deadline = time.monotonic() + WAIT
            while signal_pending(pid, sig):
                check(time.monotonic() < deadline, "signal %d to process %d not taken" % (sig, pid))
                time.sleep(POLL)
        os.kill(pid, sig)


def scenario_signals(env):
    """Ctrl+C asks the exit question as Esc does, in both modes; Ctrl+\\ and
    SIGTERM end the programme with 128 + the signal and the terminal given back."""
    t = env.start()
    page1 = env.golden("page1.txt")
    t.wait_screen(page1, "page 1 at start")
    t.keys("C-c")
    message(t, " Exit? (Y/N)")
    t.keys("n")
    message(t, BAR)
    t.keys("Right")
    t.wait_cursor(33, 5)
    check(not os.path.exists(t.rc_file), "Ctrl+C ended the programme")
    t.keys("C-c")
    message(t, " Exit? (Y/N)")
    t.keys("y")
    check(t.wait_exit() == 0, "exit status after Ctrl+C, y")
    t.check_restored()

    t = env.start(["5001"])
    t.wait_screen(env.golden("p5001.txt"), "the PCF5001 programmer at start")
    t.keys("C-c")
    t.wait_text(15, "Exit? (Y/N)", col=16)
    t.keys("Y")
    check(t.wait_exit() == 0, "exit status of the PCF5001 programmer after Ctrl+C, Y")

    t = env.start()
    t.wait_screen(page1, "page 1 at start")
    t.keys("C-\\")
    check(t.wait_exit() == 128 + signal.SIGQUIT, "exit status after Ctrl+\\")
    t.check_restored()
    check(not any(t.lines()[1:]), "the screen left behind after Ctrl+\\:\n%s" % t.dump())

    t = env.start()
    t.wait_screen(page1, "page 1 at start")
    children = children_of(int(t.pane("#{pane_pid}")))
    check(len(children) == 1, "expected the programme as the wrapper's one child: %s" % children)
    os.kill(children[0], signal.SIGTERM)
    check(t.wait_exit() == 128 + signal.SIGTERM, "exit status after SIGTERM")
    t.check_restored()

    # SIGTERM during a write on real time: the write ends and verifies, then
    # the programme; a second one stops the write at a page or frame boundary.
    for signals, told in ((1, r"k55eedi: stopped by signal 15 once the transfer had ended: the pager was written and verified"),
                          (2, r"k55eedi: interrupted after (EEPROM page \d+ of 16|array frame \d of 3): the pager must be written again")):
        t = env.start(extra_env={"K55EEDI_CLOCK": "real"})
        t.wait_screen(page1, "page 1 on real time")
        t.keys("F1")
        message(t, " Write to pager...")
        # To the programme itself: a stand-in in between would forward two
        # signals that came close together as one.
        send_signals(programme_of(t), signal.SIGTERM, signals)
        check(t.wait_exit(timeout=20) == 128 + signal.SIGTERM, "exit status after %d SIGTERM in a write" % signals)
        t.check_restored()
        check(re.search(told, t.stderr()), "after %d SIGTERM in a write: %r" % (signals, t.stderr()))


def scenario_way_out(env):
    """On 80 x 24 the notice says how to quit, and Esc or Ctrl+C then Y quits;
    Ctrl+Z suspends and fg redraws; ESCDELAY sets the wait for a lone Esc; a
    terminal that cannot place the cursor is refused."""
    for first in ("Escape", "C-c"):
        t = env.start(size=(COLS, ROWS - 1))
        t.wait(lambda: "press Esc and then Y to quit" in " ".join(t.lines()), "the notice's way out")
        check("For a 25th row: drag the window's lower edge down one row" in " ".join(t.lines()),
              "the notice's way to a 25th row: %r" % t.lines())
        t.keys(first)
        t.wait(lambda: "Quit k55eedi? Press Y" in " ".join(t.lines()), "the quit question after %s" % first)
        if first == "C-c":
            t.keys("n")
            t.wait(lambda: "press Esc and then Y" in " ".join(t.lines()), "the notice after n")
            t.resize(COLS, ROWS)
            t.wait_screen(env.golden("page1.txt"), "page 1 once the terminal grew")
            quit_programme(t)
            continue
        t.keys("y")
        check(t.wait_exit() == 0, "exit status after %s, y on the notice" % first)
        t.check_restored()
        check(not any(t.lines()[1:]), "the notice left on the screen after the end:\n%s" % t.dump())

    shell = ["sh", "-c", 'PS1="$ " exec bash --norc --noprofile -i']
    t = env.start(command=shell)
    t.wait(lambda: t.lines()[0].startswith("$"), "the shell's prompt")
    t.text("cd %s && %s" % (env.work, env.binary))
    t.keys("Enter")
    page1 = env.golden("page1.txt")
    t.wait_screen(page1, "page 1 at start from the shell")
    t.keys("Right")
    t.wait_cursor(33, 5)
    t.keys("C-z")
    t.wait(lambda: "Stopped" in " ".join(t.lines()), "the shell's word of the stopped job")
    check(t.pane("#{alternate_on}") == "0", "still on the alternate screen while suspended")
    t.text("fg")
    t.keys("Enter")
    t.wait_screen(page1, "page 1 after fg")
    t.wait_cursor(33, 5)
    t.keys("Escape")
    message(t, " Exit? (Y/N)")
    t.keys("y")
    t.wait(lambda: t.pane("#{alternate_on}") == "0" and t.lines()[-1].startswith("$") or
           any(r.startswith("$") for r in t.lines()[1:]), "the prompt after the end")

    # Ctrl+C during a write on real time: the write runs to its end and verifies.
    t = env.start(size=(COLS, ROWS + 1), extra_env={"K55EEDI_CLOCK": "real"})
    t.wait_screen(page1, "page 1 on real time")
    t.keys("F1")
    message(t, " Write to pager...")
    t.keys("C-c")
    t.wait(lambda: t.row(STATUS_ROW).startswith(" Verified."), "the write verified after Ctrl+C", timeout=20)
    check(not os.path.exists(t.rc_file), "Ctrl+C ended the programme during a write")
    message(t, BAR)
    quit_programme(t)

    t = env.start(extra_env={"ESCDELAY": "1500"})
    t.wait_screen(page1, "page 1 at start")
    t.keys("Escape")
    time.sleep(0.5)
    check(t.row(BAR_ROW)[1:78].rstrip() == BAR.rstrip(), "Esc taken before ESCDELAY had passed")
    message(t, " Exit? (Y/N)")
    t.keys("y")
    check(t.wait_exit() == 0, "exit status after Esc, y")

    pid, fd = pty.fork()
    if pid == 0:
        e = env.process_env({"TERM": "dumb"})
        os.execve(env.binary, [env.binary], e)
    out = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    check(os.WEXITSTATUS(status) == 1, "exit status %d on TERM=dumb" % os.WEXITSTATUS(status))
    check(b'"dumb"' in out and b"cannot place the cursor" in out, "no clear refusal of TERM=dumb: %r" % out)
    check(b"\x1b" not in out, "escape sequences sent to a dumb terminal: %r" % out)


def scenario_faults(env):
    """A pager without power ends the programme at the next key; a wrong bit fails the verify."""
    for args, start, key, row, col, text in [
        ([], "page1.txt", "F1", BAR_ROW, 2, " No power supply error!"),
        ([], "page1.txt", "F2", BAR_ROW, 2, " No power supply error!"),
        (["5001"], "p5001.txt", "F1", 15, 16, "No power supply error!"),
    ]:
        t = env.start(args, extra_env={"K55EEDI_PAGER_FAULT": "nopower"})
        t.wait_screen(env.golden(start), "the start screen %s" % start)
        t.keys(key)
        t.wait_text(row, text + " " * 4, col=col)
        t.keys("Down")
        check(t.wait_exit() == 0, "exit status after the no-power message (%s %s)" % (args, key))
        t.check_restored()
        if args:
            continue
        # The edits on the screen are kept, and named once the screen is gone.
        kept = re.search(r"kept in (\S+unsaved-\d{8}-\d{6}(-\d+)?\.cfg) ", t.stderr())
        check(kept is not None, "no recovery file named after the no-power end: %r" % t.stderr())
        check(os.path.dirname(kept.group(1)) == os.path.join(env.state, "k55eedi"),
              "recovery file %s not in the state folder" % kept.group(1))
        with open(kept.group(1), "rb") as f:
            check(len(f.read()) == 242, "recovery file is not a configuration file")

    t = env.start(extra_env={"K55EEDI_PAGER_FAULT": "flip"})
    t.wait_screen(env.golden("page1.txt"), "page 1 at start")
    t.keys("F1")
    message(t, " Verifying...fail!")
    t.keys("Space")
    message(t, BAR)
    quit_programme(t)


def scenario_setup_errors(env):
    """A link that cannot be set up ends the programme with status 1 and a message."""
    for extra, named in [
        ({"K55EEDI_PORT": "/dev/parport-none"}, "/dev/parport-none"),
        ({"K55EEDI_PAGER_FAULT": "nopowr"}, "nopowr"),
    ]:
        t = env.start(extra_env=extra)
        check(t.wait_exit() == 1, "exit status with %s" % extra)
        check(named in t.stderr(), "standard error does not name %r: %r" % (named, t.stderr()))
        t.check_restored()
    result = subprocess.run(
        [env.binary], stdin=subprocess.DEVNULL, capture_output=True, env=env.process_env(None), timeout=10
    )
    check(result.returncode == 1, "exit status %d without a terminal" % result.returncode)
    check(b"terminal" in result.stderr, "no word of the terminal on standard error: %r" % result.stderr)
    for flag, word in [("--help", b"Usage: k55eedi"), ("-h", b"K55EEDI_PAGER"), ("--version", b"k55eedi ")]:
        result = subprocess.run(
            [env.binary, flag],
            stdin=subprocess.DEVNULL,
            capture_output=True,
            env=env.process_env({"K55EEDI_PORT": "/dev/parport-none"}),
            timeout=10,
        )
        check(result.returncode == 0, "exit status %d of %s" % (result.returncode, flag))
        check(word in result.stdout, "%s printed %r" % (flag, result.stdout))
        check(result.stderr == b"", "%s wrote to standard error: %r" % (flag, result.stderr))


def fitted(head, path):
    """head + path in 80 columns, the path's leading folders given way to "..."."""
    parts = path.split("/")
    shown, i = path, 1
    while len(head + shown) > COLS and i < len(parts) - 1:
        i += 1
        shown = ".../" + "/".join(parts[i:])
    return head + shown


def status_line(t, text, shown=None):
    """Waits for the status line to show text, or the shortened form of it
    that 80 columns hold."""
    shown = text if shown is None else shown
    check(len(shown) <= COLS, "a status line of %d columns: %r" % (len(shown), shown))
    t.wait(lambda: t.row(STATUS_ROW) == shown.rstrip(), "status line %r" % shown)


def scenario_status(env):
    """The status line of a taller terminal: the link, a write's outcome named
    by the setting that differs, and where a read was kept; gone again at 80 x 25."""
    size = (COLS, ROWS + 1)
    page1 = env.golden("page1.txt")
    link = " Link: virtual pager, memory " + env.pager
    t = env.start(size=size)
    t.wait_screen(page1, "page 1 above the status line")
    status_line(t, link)
    t.keys("F1")
    message(t, " Verifying...ok!")
    status_line(t, " Verified." + link)
    t.keys("Space")
    message(t, BAR)
    quit_programme(t)

    # A line too long for the terminal keeps what happened and what matters:
    # the faults, the first difference.
    for fault, start, end in [
        ("flip", " 1 byte, 0 cells differ. Message tone B (EEPROM byte 16)", "read 0xCE"),
        ("noeeprom", " 127 bytes, 0 cells differ....", "message (EEPROM byte 0): wrote 0xC7, read 0xFF"),
    ]:
        t = env.start(size=size, extra_env={"K55EEDI_PAGER_FAULT": fault})
        t.wait_screen(page1, "page 1 with the fault %s" % fault)
        text = link + ", faults " + fault
        status_line(t, text, fitted(" Link: virtual pager, memory ", env.pager + ", faults " + fault))
        t.keys("F1")
        message(t, " Verifying...fail!")
        told = lambda: t.row(STATUS_ROW).startswith(start) and t.row(STATUS_ROW).endswith(end)
        t.wait(told, "the status line telling %r ... %r" % (start, end))
        t.keys("Space")
        message(t, BAR)
        quit_programme(t)

    backups = os.path.join(env.state, "k55eedi", "backups")
    check(not os.path.exists(backups), "a backup made before anything was read")
    t = env.start(size=size)
    t.wait_screen(page1, "page 1 before the read")
    t.keys("F2")
    t.wait(lambda: t.row(STATUS_ROW).startswith(" Read kept as "), "the status line naming the backup")
    kept = [os.path.join(backups, n) for n in os.listdir(backups)]
    check(len(kept) == 1, "one read, backups %s" % kept)
    status_line(t, " Read kept as " + kept[0], fitted(" Read kept as ", kept[0]))
    check(re.fullmatch(r"\d{8}-\d{6}-2004000\.bin", os.path.basename(kept[0])), "backup named %s" % kept[0])
    with open(os.path.join(env.state, "k55eedi", "history.jsonl")) as f:
        lines = [json.loads(l) for l in f]
    check([(l["programme"], l["command"], l["outcome"], l["backup"]) for l in lines[-1:]] ==
          [("k55eedi", "F2", "read", kept[0])], "the history after F2: %s" % lines)
    with open(kept[0], "rb") as f, open(env.pager, "rb") as g:
        check(f.read() == g.read(), "the backup differs from the pager's memory it was read from")
    t.wait_screen(page1, "page 1 after the read")

    # One row less: the screen stands as it did, with no row for the status line.
    t.resize(COLS, ROWS)
    t.wait_screen(page1, "page 1 at 80 x 25")
    t.text("2")
    t.wait_screen(put(page1, 17, 5, "2"), "page 1 at 80 x 25 after a digit")
    t.resize(COLS, ROWS + 1)
    status_line(t, " Read kept as " + kept[0], fitted(" Read kept as ", kept[0]))
    quit_programme(t)


def scenario_tool(env):
    """k55tool from the shell: a configuration changed, written to the virtual
    pager, read back and compared; the exit statuses of refusals and errors."""

    def cfg(name):
        return os.path.join(env.work, name)

    def tool(*args, extra_env=None):
        return subprocess.run(
            [env.tool] + list(args),
            cwd=env.work,
            env=env.process_env(extra_env),
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            timeout=30,
        )

    def done(*args):
        result = tool(*args)
        check(result.returncode == 0, "k55tool %s: status %d, %r" % (" ".join(args), result.returncode, result.stderr))
        return result

    done("read", cfg("base.cfg"))
    backups = os.path.join(env.state, "k55eedi", "backups")
    kept = os.listdir(backups)
    check(len(kept) == 1, "backups after one read: %s" % kept)
    with open(cfg("base.cfg"), "rb") as f, open(os.path.join(backups, kept[0]), "rb") as g:
        base = f.read()
        check(len(base) == 242 and g.read() == base, "the backup is not the 242 bytes read")
    done("check", cfg("base.cfg"))

    done("set", cfg("base.cfg"), cfg("pager.cfg"), "address[1].pn=2005000", "baudrate=512", "pubbox[4].active=inactive")
    done("write", cfg("pager.cfg"))
    with open(cfg("pager.cfg"), "rb") as f, open(env.pager, "rb") as g:
        check(f.read() == g.read(), "the pager's memory differs from the file written")
    done("read", cfg("back.cfg"))
    same = done("diff", cfg("pager.cfg"), cfg("back.cfg"))
    check(same.stdout == "", "differences between the written and the read file: %r" % same.stdout)

    # At the counter: the pager compared with a file, and what the history
    # holds of the customer's pager number.
    verified = json.loads(done("verify", cfg("pager.cfg"), "--json").stdout)
    check(verified["ok"] is True and verified["transfer"]["outcome"] == "same" and
          verified["transfer"]["numbers"]["address[0].pn"] == "2005000", "verify --json: %s" % verified)
    differs = tool("verify", cfg("base.cfg"))
    check(differs.returncode == 1 and "17 bytes, 6 cells differ; first difference: Pub. folder 4" in differs.stderr,
          "verify of another file: status %d, %r" % (differs.returncode, differs.stderr))
    listed = [l.split("  ") for l in done("history", "--pn", "2005000").stdout.splitlines()]
    check([(l[1], l[2]) for l in listed] == [("k55tool write", "verified"), ("k55tool read", "read"),
                                            ("k55tool verify", "same")], "history --pn 2005000: %s" % listed)
    check(listed[1][-1].startswith("backup ") and listed[1][-1].endswith("-2005000.bin"),
          "the read's backup by its number: %s" % listed[1])

    changed = tool("diff", cfg("base.cfg"), cfg("back.cfg"))
    check(changed.returncode == 1, "diff of changed files: status %d" % changed.returncode)
    for line in [
        "Address 1 PN: 2004000 (frame 0) -> 2005000 (frame 0)",
        "Baud rate: 1200 -> 512",
        "Pub. folder 4 Active: ACTIVE -> INACTIVE",
        "Pub. folder 11 Active: ACTIVE -> INACTIVE",
    ]:
        check(line in changed.stdout.splitlines(), "diff does not show %r:\n%s" % (line, changed.stdout))

    shown = json.loads(done("show", cfg("back.cfg"), "--json").stdout)
    values = {s["key"]: (s["value"], s.get("frame")) for s in shown["settings"]}
    check(values["address[1].pn"] == ("2005000", 0), "address 1 shown as %s" % (values["address[1].pn"],))
    check(values["baudrate"] == ("512", None), "baud rate shown as %s" % (values["baudrate"],))
    check(shown["checksum"]["ok"] is True, "checksum of the read file: %s" % shown["checksum"])

    damaged = bytearray(base)
    damaged[4] ^= 0x01
    with open(cfg("damaged.cfg"), "wb") as f:
        f.write(damaged)
    # Run in the work directory, so the file names stand alone.
    for args, fault, status, said in [
        (["set", "base.cfg", "new.cfg", "address[1].pn=2005001"], None, 1, "Frames of Adr 1 & 2 must be same!"),
        (["set", "base.cfg", "new.cfg", "address[1].pn=abc"], None, 1, "decimal digits"),
        (["set", "base.cfg", "new.cfg", "nosuch=1"], None, 2, "no such setting"),
        (["set", "damaged.cfg", "new.cfg", "baudrate=512"], None, 1, "fails the check"),
        (["check", "damaged.cfg"], None, 1, ""),
        (["write", "damaged.cfg"], None, 1, "fails the check"),
        (["write", "pager.cfg"], "flip", 1, "first difference: Message tone B (EEPROM byte 16)"),
        (["read", "new.cfg"], "nopower", 1, "No power supply error!"),
        (["read", "new.cfg"], "noeeprom", 1, "new.cfg not written"),
        (["show", "missing.cfg"], None, 2, "cannot read"),
        (["frob"], None, 2, "unknown command"),
        (["show"], None, 2, "wrong number of arguments"),
    ]:
        result = tool(*args, extra_env={"K55EEDI_PAGER_FAULT": fault} if fault else None)
        what = "k55tool %s (fault %s)" % (" ".join(args), fault)
        check(result.returncode == status, "%s: status %d, not %d; %r" % (what, result.returncode, status, result.stderr))
        check(said in result.stderr, "%s does not say %r: %r" % (what, said, result.stderr))
        check(not os.path.exists(cfg("new.cfg")), "%s left new.cfg behind" % what)
    check(len(os.listdir(backups)) == 3, "the read where nothing answered is not kept: %s" % os.listdir(backups))

    # "-" is standard input and output, as a pipe gives them.
    piped = subprocess.run(
        "%s read - | %s set - - baudrate=512 | %s show -" % (env.tool, env.tool, env.tool),
        shell=True,
        cwd=env.work,
        env=env.process_env(None),
        capture_output=True,
        text=True,
        timeout=30,
    )
    check(piped.returncode == 0, "read | set | show: status %d, %r" % (piped.returncode, piped.stderr))
    check("Baud rate" in piped.stdout and "512" in piped.stdout, "read | set | show gave %r" % piped.stdout)

    # A full disk: the memory file takes nothing, so the write fails, and
    # every message carries k55tool's own name.
    with open(env.pager, "rb") as f:
        held = f.read()
    result = subprocess.run(
        ["sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" write \"$1\"", env.tool, cfg("base.cfg")],
        env=env.process_env({"K55EEDI_TRACE": cfg("full.vcd")}),
        stdin=subprocess.DEVNULL,
        capture_output=True,
        text=True,
        timeout=30,
    )
    check(result.returncode == 1, "write on a full disk: status %d; %r" % (result.returncode, result.stderr))
    for said in ["fail!", "k55tool: pager memory file " + env.pager + " did not take the data: File too large",
                 "k55tool: " + cfg("full.vcd") + ": the trace is incomplete"]:
        check(said in result.stderr, "write on a full disk does not say %r: %r" % (said, result.stderr))
    check("k55eedi" not in result.stderr.replace("k55eedi/", ""), "k55eedi named by k55tool: %r" % result.stderr)
    with open(env.pager, "rb") as f:
        check(f.read() == held, "the memory file changed on a full disk")

    # Output that cannot be written is an error, never a success.
    for shell, reason in [
        ('exec "$0" show "$1" > /dev/full', "No space left on device"),
        ('exec "$0" show "$1" >&-', "Bad file descriptor"),
        ('exec "$0" --help > /dev/full', "No space left on device"),
    ]:
        result = subprocess.run(
            ["sh", "-c", shell, env.tool, cfg("base.cfg")],
            env=env.process_env(None),
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL if ">" in shell else None,
            stderr=subprocess.PIPE,
            text=True,
            timeout=30,
        )
        what = "k55tool with %r" % shell
        check(result.returncode == 2, "%s: status %d; %r" % (what, result.returncode, result.stderr))
        check("k55tool: cannot write standard output: " + reason in result.stderr, "%s: %r" % (what, result.stderr))


def scenario_batch(env):
    """k55tool batch from the shell: three pagers from piped Enters, three
    with --auto, then a run of forty killed in the middle of a pager and resumed from its journal
    on the pagers left in the box."""

    def tool_env(box, extra=None):
        e = {"K55EEDI_PAGER": os.path.join(env.root, box) + "/"}
        e.update(extra or {})
        return env.process_env(e)

    config = os.path.join(env.work, "box.cfg")
    made = subprocess.run([env.tool, "read", config], env=env.process_env(None), capture_output=True, text=True, timeout=30)
    check(made.returncode == 0, "k55tool read: %r" % made.stderr)

    three = subprocess.run(
        ["sh", "-c", "printf '\\n\\n\\n' | \"$0\" batch \"$1\" --count 3 --step 32", env.tool, config],
        env=tool_env("three"), capture_output=True, text=True, timeout=60)
    check(three.returncode == 0, "three pagers: status %d, %r" % (three.returncode, three.stderr))
    check(three.stdout == "batch: 3 verified, 0 skipped, 0 not done, of pagers 1 to 3\n", "three pagers: %r" % three.stdout)
    check(sorted(os.listdir(os.path.join(env.root, "three"))) == ["0001.bin", "0002.bin", "0003.bin"],
          "the box of three holds %s" % os.listdir(os.path.join(env.root, "three")))

    # --auto reads nothing: the box's pagers are swapped while the tool
    # watches the power-detect line.
    auto = subprocess.run([env.tool, "batch", config, "--count", "3", "--step", "32", "--auto"],
                          stdin=subprocess.DEVNULL, env=tool_env("auto"), capture_output=True, text=True, timeout=60)
    check(auto.returncode == 0, "--auto: status %d, %r" % (auto.returncode, auto.stderr))
    check("Take pager 2 off the cable.\nPut pager 3 on the cable (3 of 3)" in auto.stderr, "--auto: %r" % auto.stderr)

    journal = os.path.join(env.work, "run.jsonl")
    run = ["batch", config, "--count", "40", "--step", "32", "--first", "1500000"]

    def lines():
        if not os.path.exists(journal):
            return []
        with open(journal) as f:
            return f.read().splitlines()

    def verified():
        return [r["pager"] for r in map(json.loads, lines()[1:]) if r["outcome"] == "verified"]

    # On real time each pager takes seconds: the kill lands inside pager 3
    # (index 2 in the journal), once its started line is there.
    first = subprocess.Popen([env.tool] + run + ["--journal", journal], stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=tool_env("box1", {"K55EEDI_CLOCK": "real"}))
    first.stdin.write(b"\n" * 40)
    first.stdin.flush()

    def started(pager):
        return any(r["pager"] == pager and r["outcome"] == "started" for r in map(json.loads, lines()[1:]))

    deadline = time.monotonic() + 60
    while not started(2) and time.monotonic() < deadline and first.poll() is None:
        time.sleep(POLL)
    # A second k55tool on the journal while the first runs is refused at once,
    # naming the first, and writes nothing.
    before = lines()
    second = subprocess.run([env.tool, "batch", "--resume", journal], input="\n", env=tool_env("box3"),
                            capture_output=True, text=True, timeout=30)
    check(second.returncode == 1 and "journal %s is in use by another run (process %d); nothing written"
          % (journal, first.pid) in second.stderr, "a second run on the journal: %d %r" % (second.returncode, second.stderr))
    check(not os.path.exists(os.path.join(env.root, "box3")), "the second run on the journal touched its box")
    check(lines()[:len(before)] == before, "the second run on the journal changed it")
    first.kill()
    first.wait()
    cut = [json.loads(line) for line in lines()[1:]]
    check(verified() == [0, 1], "journal when killed: %r" % cut)
    check([(r["pager"], r["outcome"]) for r in cut[4:]] == [(2, "started")], "journal when killed: %r" % cut)

    rest = subprocess.run([env.tool] + run + ["--resume", journal], input="\n" * 40, env=tool_env("box2"),
                          capture_output=True, text=True, timeout=60)
    check(rest.returncode == 0, "resumed run: status %d, %r" % (rest.returncode, rest.stderr[-2000:]))
    check("note: pager 3 was started and has no outcome in the journal: it is written again\nresuming at pager 3"
          in rest.stderr, "resumed run: %r" % rest.stderr[:2000])
    check(rest.stdout == "batch: 40 verified (38 in this run), 0 skipped, 0 not done, of pagers 1 to 40\n",
          "resumed run: %r" % rest.stdout)
    records = [r for r in map(json.loads, lines()[1:]) if r["outcome"] != "started"]
    check([r["pager"] for r in records] == list(range(40)), "pagers in the journal: %s" % [r["pager"] for r in records])
    for r in records:
        k = r["pager"]
        want = {"address[%d].pn" % a: "%07d" % (1500000 + 8 * a + 32 * k) for a in range(4)}
        check(r["outcome"] == "verified" and r["numbers"] == want, "journal line of pager %d: %r" % (k, r))
        check(os.path.exists(r["backup"]), "no backup %s" % r["backup"])
    # Pager 3 was cut off on the cable in box 1; the resumed run put it on its
    # own file of box 2, the third, and made none for the pagers done before.
    shown = subprocess.run([env.tool, "show", os.path.join(env.root, "box2", "0003.bin"), "--json"],
                           capture_output=True, text=True, timeout=30)
    values = {s["key"]: s["value"] for s in json.loads(shown.stdout)["settings"]}
    check(values["address[1].pn"] == "1500064", "box 2 pager 3 holds %s" % values["address[1].pn"])
    check(not os.path.exists(os.path.join(env.root, "box2", "0001.bin")), "box 2 has a file of pager 1")


def scenario_batch_signals(env):
    """Ctrl+C during k55tool write and batch on real time: a first one lets the
    pager finish and verify, a second stops at a page boundary; a run without
    --journal goes on from the command it prints."""
    config = os.path.join(env.work, "box.cfg")
    made = subprocess.run([env.tool, "read", config], env=env.process_env(None), capture_output=True, text=True, timeout=30)
    check(made.returncode == 0, "k55tool read: %r" % made.stderr)
    other = os.path.join(env.work, "other.cfg")
    changed = subprocess.run([env.tool, "set", config, other, "baudrate=512", "address[1].pn=0000008"],
                             capture_output=True, text=True, timeout=30)
    check(changed.returncode == 0, "k55tool set: %r" % changed.stderr)

    def interrupted(args, extra, signals):
        """args run on real time; `signals` SIGINTs, each once the one before was taken, once the write has begun."""
        p = subprocess.Popen([env.tool] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=env.process_env(dict({"K55EEDI_CLOCK": "real"}, **extra)))
        p.stdin.write(b"\n" * 5)
        p.stdin.flush()
        err = b""
        while b"Write to pager..." not in err:
            ch = p.stderr.read(1)
            check(ch != b"", "ended before the write: %r" % err)
            err += ch
        send_signals(p.pid, signal.SIGINT, signals)
        out, rest = p.communicate(timeout=60)
        return p.returncode, out.decode(), (err + rest).decode()

    def holds(pager, cfg):
        """The virtual pager's memory file holds the configuration's bytes."""
        with open(pager, "rb") as a, open(cfg, "rb") as b:
            return a.read() == b.read()

    # write: the first Ctrl+C lets the write end and verify.
    pager = os.path.join(env.root, "one.bin")
    status, _, err = interrupted(["write", other], {"K55EEDI_PAGER": pager}, 1)
    check(status == 130, "write and Ctrl+C: status %d, %r" % (status, err))
    check("Finishing the write; press Ctrl+C again to stop after the current page" in err and "ok!" in err,
          "write and Ctrl+C: %r" % err)
    check(holds(pager, other), "write and Ctrl+C: the pager does not hold the file")

    # batch without --journal: pager 1 finishes, the run stops and says how to go on.
    box = os.path.join(env.root, "box") + "/"
    status, out, err = interrupted(["batch", config, "--count", "3", "--step", "32"], {"K55EEDI_PAGER": box}, 1)
    check(status == 130, "batch and Ctrl+C: status %d, %r" % (status, err))
    check("Finishing pager 1; press Ctrl+C again to stop after the current page" in err, "batch and Ctrl+C: %r" % err)
    check(out == "batch: 1 verified, 0 skipped, 2 not done, of pagers 1 to 3\n", "batch and Ctrl+C: %r" % out)
    journal = re.search(r"^journal: (.*)$", err, re.M).group(1)
    check(journal.startswith(os.path.join(env.state, "k55eedi", "runs") + "/"), "journal %s" % journal)
    check(os.stat(journal).st_mode & 0o777 == 0o600 and os.stat(os.path.dirname(journal)).st_mode & 0o777 == 0o700,
          "the journal of the state folder is not its owner's alone")
    with open(journal) as f:
        records = [json.loads(line) for line in f.read().splitlines()[1:]]
    check([(r["pager"], r["outcome"]) for r in records] == [(0, "started"), (0, "verified")], "journal: %r" % records)
    go_on = re.search(r"^To go on: (.*)$", err, re.M).group(1)
    check(go_on == "k55tool batch --resume " + journal, "to go on: %r" % go_on)

    # A second Ctrl+C on the resumed run: pager 2 stops at a page boundary and
    # is to be written again (nothing of it written when the stop came before
    # its first page).
    status, out, err = interrupted(shlex.split(go_on)[1:], {"K55EEDI_PAGER": box}, 2)
    check(status == 130, "two Ctrl+C: status %d, %r" % (status, err))
    with open(journal) as f:
        last = json.loads(f.read().splitlines()[-1])
    check(last["pager"] == 1 and last["outcome"] == "interrupted", "two Ctrl+C: %r" % last)
    check(re.fullmatch(r"interrupted after (EEPROM page 0 of 16: nothing written, the pager is still to be written|"
                       r"(EEPROM page [1-9]\d* of 16|array frame \d of 3): the pager must be written again)",
                       last["reason"]), "two Ctrl+C: %r" % last)
    check(re.search(r"^To go on: " + re.escape(go_on) + "$", err, re.M), "two Ctrl+C: %r" % err)

    done = subprocess.run([env.tool] + shlex.split(go_on)[1:], input="\n" * 5, capture_output=True, text=True,
                          env=env.process_env({"K55EEDI_PAGER": box}), timeout=60)
    check(done.returncode == 0, "resumed: status %d, %r" % (done.returncode, done.stderr[-2000:]))
    check("note: pager 2 was interrupted: it is written again" in done.stderr, "resumed: %r" % done.stderr[:2000])
    check(done.stdout == "batch: 3 verified (2 in this run), 0 skipped, 0 not done, of pagers 1 to 3\n", "resumed: %r" % done.stdout)


# ------------------------------------------------------- through the stand-in

# The lines the GPIO cable's pull resistors hold high while nothing drives
# them; the virtual pager starts with them low.
PULLED_HIGH = ("reset", "scl", "sda", "data_enable", "write_data", "p09")


def is_gpio(env):
    return os.path.basename(env.standin).startswith("gpio")


def is_ftdi(env):
    return os.path.basename(env.standin).startswith("ftdi")


FTDI_DEVICE = "/dev/bus/usb/001/002"


def at_rest(env):
    """What the stand-in says when the programme left its device at rest."""
    device = "/dev/gpiochip0" if is_gpio(env) else FTDI_DEVICE if is_ftdi(env) else "/dev/parport0"
    return "%s: %s released, lines at rest" % (os.path.basename(env.standin), device)


def vcd_changes(path):
    """A trace's line changes in order, without their times."""
    with open(path) as f:
        return [line for line in f.read().split("\n") if line and not line.startswith("#")]


def without_first_drives(virtual, standin, lines=PULLED_HIGH):
    """The two traces of the GPIO cable, on which the lines in PULLED_HIGH
    start high, with the one change per such line that only the starting
    levels make: the programme's first drive of the line, which moves it on
    one trace and not on the other. Every other change must match."""
    ids = {}
    for line in virtual:
        words = line.split()
        if words[:1] == ["$var"] and words[4] in lines:
            ids[words[3]] = words[4]
    def split(trace):
        start = trace.index("$dumpvars")
        end = trace.index("$end", start)
        return trace[:start], trace[end + 1 :]
    (head_v, changes_v), (head_s, changes_s) = split(virtual), split(standin)
    for wire in ids:
        count_v = sum(1 for c in changes_v if c[1:] == wire)
        count_s = sum(1 for c in changes_s if c[1:] == wire)
        longer = changes_v if count_v == count_s + 1 else changes_s if count_s == count_v + 1 else None
        if longer is not None:
            del longer[next(i for i, c in enumerate(longer) if c[1:] == wire)]
    return head_v + changes_v, head_s + changes_s


def without_claim(virtual, standin):
    """The two traces of the parallel port, but for the claim: the kernel
    gives a new client its control lines with P16 high before the programme
    drives anything, which leads the port's trace, and makes the programme's
    own first raise of P16 no change there."""
    p16 = next(l.split()[3] for l in standin if l.startswith("$var") and l.split()[4] == "p16")
    first = standin.index("$end", standin.index("$dumpvars")) + 1
    if first < len(standin) and standin[first] == "1" + p16:
        standin = standin[:first] + standin[first + 1 :]
    return without_first_drives(virtual, standin, ("p16",))


def same_as_virtual(env, name, memory, run, traces=True, release=()):
    """Runs run(extra_env, standin) on the virtual pager and through the port
    stand-in, each from memory; both must leave the same memory and (unless
    traces is false) the same trace, but for the changes in release that the
    real port's release adds at the very end. Returns what each run gave."""
    got = {}
    for standin in (False, True):
        tag = "%s-%s" % (name, "standin" if standin else "virtual")
        pager = os.path.join(env.root, tag + ".bin")
        trace = os.path.join(env.root, tag + ".vcd")
        with open(pager, "wb") as f:
            f.write(memory)
        got[standin] = run({"K55EEDI_PAGER": pager, "K55EEDI_TRACE": trace}, standin)
        with open(pager, "rb") as f:
            got[standin] = (got[standin], f.read(), vcd_changes(trace))
    (_, mem_v, trace_v), (_, mem_s, trace_s) = got[False], got[True]
    check(mem_v == mem_s, "%s: the memory through the stand-in differs from the virtual pager's" % name)
    # The FT232H's pins start as inputs at the cable's pulls, as a GPIO header's do.
    if is_gpio(env) or is_ftdi(env):
        trace_v, trace_s = without_first_drives(trace_v, trace_s)
    else:
        trace_v, trace_s = without_claim(trace_v, trace_s)
    if trace_s[: len(trace_v)] == trace_v and trace_s[len(trace_v) :] == list(release):
        trace_s = trace_v
    if traces and trace_v != trace_s:
        at = next(i for i, (a, b) in enumerate(zip(trace_v + [None], trace_s + [None])) if a != b)
        raise Failure("%s: traces differ from change %d: %r against %r" % (name, at, trace_v[at : at + 3], trace_s[at : at + 3]))
    return got[False][0], got[True][0]


def memories(env):
    """The shipped pager's memory, and one with a few settings changed (a valid configuration file)."""
    shipped, changed = os.path.join(env.root, "shipped.cfg"), os.path.join(env.root, "changed.cfg")
    for args in (["read", shipped], ["set", shipped, changed, "baudrate=512", "pubbox[4].active=inactive"]):
        run = subprocess.run([env.tool] + args, env=env.process_env(None), capture_output=True, text=True, timeout=30)
        check(run.returncode == 0, "k55tool %s: %r" % (args[0], run.stderr))
    with open(shipped, "rb") as f, open(changed, "rb") as g:
        return f.read(), g.read()


def scenario_standin(env):
    """The configuration programmer's F1 and F2 and the PCF5001 programmer's
    F1 and F2 on the real-port link through the port stand-in: the same memory
    and trace as on the virtual pager; SIGTERM leaves the port released at rest."""
    check(env.standin is not None, "the standin scenario needs --standin")
    env.wait = STANDIN_WAIT
    _, changed = memories(env)
    # The PCF5001 programmer never moves reset, SCL and SDA; the port's release
    # drives them high at the end, SCL first.
    pins_2_to_4_high = ["1b", "1a", "1c"]
    for name, args, start, key, row, col, text, release in [
        ("F1", [], "page1.txt", "F1", BAR_ROW, 2, " Verifying...ok!", []),
        ("F2", [], "page1.txt", "F2", 16, None, "INACTIVE", []),  # folder 4 as the changed memory holds it
        ("5001-F1", ["5001"], "p5001.txt", "F1", 15, 16, "Verifying...ok!", pins_2_to_4_high),
        ("5001-F2", ["5001"], "p5001.txt", "F2", 15, 16, "Read from PCF5001...ok!", pins_2_to_4_high),
    ]:

        def run(extra_env, standin):
            t = env.start(args, extra_env=extra_env, standin=standin)
            t.wait_screen(env.golden(start), "%s: the start screen" % name)
            t.keys(key)
            t.wait_text(row, text, col=col)
            shown = t.lines()[:ROWS]
            bar = BAR_ROW if not args else 15
            if "ok!" in text:
                t.keys("Space")  # swallowed: brings back the legend only
                t.wait(lambda: "ok!" not in t.row(bar), "%s: the legend back" % name)
            t.keys("Escape")
            t.wait(lambda: "Exit? (Y/N)" in t.row(bar), "%s: the exit question" % name)
            t.keys("y")
            check(t.wait_exit() == 0, "%s: exit status" % name)
            return shown, t.stderr()

        (screen_v, _), (screen_s, err_s) = same_as_virtual(env, name, changed, run, release=release)
        check(screen_v == screen_s, "%s: the screen through the stand-in differs:\n%s" % (name, screen_diff(screen_v, screen_s)))
        check(at_rest(env) in err_s, "%s: the stand-in did not see the port released at rest: %r" % (name, err_s))

    t = env.start(standin=True)
    t.wait_screen(env.golden("page1.txt"), "page 1 at start")
    children = children_of(int(t.pane("#{pane_pid}")))
    check(len(children) == 1, "expected the stand-in as the wrapper's one child: %s" % children)
    os.kill(children[0], signal.SIGTERM)
    check(t.wait_exit() == 128 + signal.SIGTERM, "exit status after SIGTERM through the stand-in")
    check(at_rest(env) in t.stderr(), "after SIGTERM the stand-in did not see the port released at rest: %r" % t.stderr())
    t.check_restored()


def scenario_standin_tool(env):
    """k55tool read and write through the port stand-in: the same memory,
    trace and outcome as on the virtual pager, fault by fault; a second
    programme on the port is refused at once; SIGTERM mid-write leaves the
    port released at rest; without umockdev's library nothing runs."""
    check(env.standin is not None, "the standin_tool scenario needs --standin")
    written = os.path.join(env.root, "changed.cfg")
    shipped, _ = memories(env)

    def tool(args, extra_env, standin):
        result = subprocess.run(env.launch(env.tool, standin) + args, cwd=env.work, env=env.process_env(extra_env),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        # What the link is and what the stand-in saw are the runs' only differences.
        said = [l for l in (result.stdout + result.stderr).split("\n") if not l.startswith(("link:", "ppdev-standin:", "gpio-standin:", "ftdi-standin:", "backup "))]
        # The GPIO cable's probe also names how it drives SDA.
        said = [re.sub(DRIVE_HINT, ")", l) for l in said]
        return result.returncode, said, result.stderr

    for fault in [None, "nopower", "noeeprom", "eeprom-readonly", "no5001", "5001-readonly", "flip"]:
        for args in (["read", os.path.join(env.work, "read.cfg")], ["write", written], ["probe"]):
            name = "k55tool %s (fault %s)" % (args[0], fault)
            extra = {"K55EEDI_PAGER_FAULT": fault} if fault else {}

            def run(extra_env, standin):
                if os.path.exists(os.path.join(env.work, "read.cfg")):
                    os.unlink(os.path.join(env.work, "read.cfg"))
                return tool(args, dict(extra, **extra_env), standin)

            (rc_v, said_v, _), (rc_s, said_s, err_s) = same_as_virtual(env, name.replace(" ", "_"), shipped, run, traces=fault is None)
            check((rc_v, said_v) == (rc_s, said_s), "%s: %r through the stand-in, %r on the virtual pager" % (name, (rc_s, said_s), (rc_v, said_v)))
            check(at_rest(env) in err_s, "%s: the stand-in did not see the port released at rest: %r" % (name, err_s))
            if args == ["probe"] and fault in ("nopower", "noeeprom", "no5001"):
                check(rc_s == 1 and any("FAILED" in l for l in said_s), "%s names no failing step: %r" % (name, said_s))

    # flock(1) holds the port as a first programme would, --hold a line of the
    # GPIO chip; k55tool is the second. The FT232H's second programme is
    # looked at with a first one writing (ftdi_board).
    if not is_ftdi(env):
        second = ["--hold", "24", "--"] if is_gpio(env) else ["--", "flock", "/dev/parport0"]
        said = "line 24 (power) is in use" if is_gpio(env) else "port in use"
        result = subprocess.run([env.standin] + second + [env.tool, "read", "second.cfg"], cwd=env.work,
                                env=env.process_env(None), capture_output=True, text=True, timeout=30)
        check(result.returncode != 0 and said in result.stderr, "a second programme on the port: %d %r" % (result.returncode, result.stderr))

    if not is_gpio(env) and not is_ftdi(env):
        port_held_by_lp(env)
    no_pager(env, written, shipped)

    trace = os.path.join(env.root, "term.vcd")
    run = subprocess.Popen([env.standin, "--", env.tool, "write", written], cwd=env.work,
                           env=env.process_env({"K55EEDI_TRACE": trace}), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    # Mid-write once the trace shows a few hundred line changes.
    deadline = time.monotonic() + STANDIN_WAIT
    while not (os.path.exists(trace) and len(vcd_changes(trace)) > 500):
        check(time.monotonic() < deadline and run.poll() is None, "the write through the stand-in did not get going")
        time.sleep(POLL)
    run.send_signal(signal.SIGTERM)
    err = run.communicate(timeout=30)[1]
    check(run.returncode == 128 + signal.SIGTERM, "exit status after SIGTERM mid-write: %d" % run.returncode)
    check(at_rest(env) in err, "after SIGTERM mid-write the stand-in did not see the port released at rest: %r" % err)
    if is_gpio(env):
        gpio_boards(env, written, shipped)
    if is_ftdi(env):
        ftdi_board(env, written)


def ftdi_board(env, written):
    """The FT232H: the probe names the chip, its serial and USB path; a second
    programme is refused while a first one writes; a wiring is refused before
    the board is touched; unplugged in the middle of a write, the write ends
    with the pager to be written again, in the history too, and a batch stops
    with its resume command."""
    def run(opts, args, extra=None):
        return subprocess.run([env.standin] + opts + ["--"] + args, cwd=env.work, env=env.process_env(extra),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)

    r = run(["--serial", "FT9ZQ4"], [env.tool, "probe"])
    check(r.returncode == 0 and "link: FT232H FT9ZQ4 on USB 1-1, default wiring\n" in r.stderr and at_rest(env) in r.stderr,
          "the probe names the board: %d %r" % (r.returncode, r.stderr))
    r = run(["--serial", "FT9ZQ4"], ["env", "K55EEDI_PORT=ftdi:FT0000", env.tool, "probe"])
    check(r.returncode == 2 and "no FT232H with the serial FT0000 (found: FT232H FT9ZQ4 on USB 1-1)" in r.stderr,
          "a serial no board has: %d %r" % (r.returncode, r.stderr))
    r = run([], [env.tool, "probe"], {"K55EEDI_FTDI": "reset=AD0"})
    check(r.returncode == 2 and "K55EEDI_FTDI: " in r.stderr and "ftdi-standin:" not in r.stderr,
          "a wiring refused before the board: %d %r" % (r.returncode, r.stderr))

    trace, go = os.path.join(env.root, "holder.vcd"), os.path.join(env.root, "holder.go")
    script = '"$0" write "$1" >/dev/null 2>&1 & while [ ! -e "$2" ]; do sleep 0.05; done; "$0" read second.cfg; wait $!'
    second = subprocess.Popen([env.standin, "--", "sh", "-c", script, env.tool, written, go], cwd=env.work,
                              env=env.process_env({"K55EEDI_TRACE": trace}), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + STANDIN_WAIT
    while not (os.path.exists(trace) and len(vcd_changes(trace)) > 500):
        check(time.monotonic() < deadline and second.poll() is None, "the first write through the stand-in did not get going")
        time.sleep(POLL)
    open(go, "w").close()
    err = second.communicate(timeout=120)[1]
    check("k55tool: FT232H K55FT001 on USB 1-1 (%s): another programme holds the board" % FTDI_DEVICE in err
          and at_rest(env) in err, "the second k55tool: %r" % err)

    state = os.path.join(env.root, "unplug-state")
    r = run(["--unplug-after", "3000"], [env.tool, "write", written], {"XDG_STATE_HOME": state})
    check(r.returncode == 1 and "was unplugged: the pager must be written again" in r.stderr
          and "ftdi-standin: %s released, lines at rest" % FTDI_DEVICE in r.stderr,
          "unplugged mid-write: %d %r" % (r.returncode, r.stderr))
    history = os.path.join(state, "k55eedi", "history.jsonl")
    with open(history) as f:
        last = json.loads(f.read().splitlines()[-1])
    check(last.get("outcome") == "failed" and "unplugged" in last.get("reason", ""), "the history of the unplugged write: %r" % last)
    box = os.path.join(env.root, "unplug-box.cfg")
    shutil.copy(written, box)
    r = subprocess.run([env.standin, "--unplug-after", "3000", "--", env.tool, "batch", box, "--count", "2", "--step", "32"],
                       cwd=env.work, env=env.process_env({"XDG_STATE_HOME": state}), input="\n\n", capture_output=True, text=True, timeout=120)
    check(r.returncode != 0 and "was unplugged: the pager must be written again" in r.stderr
          and "k55tool batch --resume " in r.stderr, "a batch unplugged: %d %r" % (r.returncode, r.stderr))


def no_pager(env, written, shipped):
    """A cable with no pager on it: every input as the PC's pull leaves it
    (high on a parallel port, power pulled down on the GPIO cable). The probe
    stops where the cable shows nothing and names the likely cause; no command
    reports success, and the memory behind the cable is untouched."""
    pager = os.path.join(env.root, "nopager.bin")
    with open(pager, "wb") as f:
        f.write(shipped)
    step = "power detect (pin 12): FAILED (pin 12 reads low: no pager on the cable" if is_gpio(env) else \
        "SDA follows when driven low (pin 4 to pin 10): FAILED (pin 10 stays high while pin 4 drives SDA low: no pager on the cable"
    refused = ("No power supply error!",) * 2 if is_gpio(env) else ("nothing answered", "fail!")
    for args, says in ((["probe"], step), (["read", "nopager.cfg"], refused[0]), (["write", written], refused[1])):
        r = subprocess.run([env.standin, "--no-pager", "--", env.tool] + args, cwd=env.work,
                           env=env.process_env({"K55EEDI_PAGER": pager}), stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=120)
        said = r.stdout + r.stderr
        check(r.returncode != 0 and says in said and "ok!" not in said and ": ok\n" not in said.split("FAILED")[-1],
              "%s with no pager on the cable: %d %r" % (args[0], r.returncode, said))
    with open(pager, "rb") as f:
        check(f.read() == shipped, "the memory behind an empty cable changed")
    check(not os.path.exists(os.path.join(env.work, "nopager.cfg")), "a read of an empty cable wrote its file")


def port_held_by_lp(env):
    """While lp prints, k55tool says what it waits for, and SIGINT or SIGTERM
    ends the wait at once, nothing written to the port."""
    for sig in (signal.SIGINT, signal.SIGTERM):
        err_path = os.path.join(env.root, "busy.err")
        with open(err_path, "w") as err:
            run = subprocess.Popen([env.standin, "--busy", "lp", "--", env.tool, "read", "busy.cfg"], cwd=env.work,
                                   env=env.process_env(None), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
        deadline = time.monotonic() + STANDIN_WAIT
        while "waiting for" not in open(err_path).read():
            check(time.monotonic() < deadline and run.poll() is None, "no word of the wait for lp: %r" % open(err_path).read())
            time.sleep(POLL)
        run.send_signal(sig)
        run.wait(timeout=30)
        said = open(err_path).read()
        check(run.returncode == 128 + sig and "k55tool: waiting for /dev/parport0: lp has it; Ctrl+C to give up\n" in said
              and "k55tool: /dev/parport0: gave up waiting for the port; nothing was written to it\n" in said
              and "left claimed" not in said and not os.path.exists(os.path.join(env.work, "busy.cfg")),
              "%s while lp holds the port: %d %r" % (sig.name, run.returncode, said))


# The end of the probe's hint that only the GPIO cable gives.
DRIVE_HINT = r"; SDA is driven [^;]*\)$"
DEFAULT_GPIO = ("reset=17,scl=27,sda=22,clock=5,data_enable=6,write_data=13,mhz_enable=19,p09=26,p16=21,"
                "sda_in=23,power=24,read_data=25")


def gpio_boards(env, written, shipped):
    """The GPIO cable on the chips boards have: one that keeps freed lines
    and that the default wiring was not made for, the Pi 5's by its label,
    SDA open-drain, a cable without its pulls, a wiring refused."""
    def run(opts, args, extra=None):
        return subprocess.run([env.standin] + opts + ["--"] + args, cwd=env.work, env=env.process_env(extra),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)

    r = run(["--chip", "other-chip"], [env.tool, "write", written])
    check(r.returncode == 0 and at_rest(env) in r.stderr, "a chip that keeps its lines: %d %r" % (r.returncode, r.stderr))
    check("k55tool: warning: /dev/gpiochip0 is other-chip, not a chip the default wiring was made for; "
          "on a Raspberry Pi 5 the header's chip is pinctrl-rp1" in r.stderr, "no warning for other-chip: %r" % r.stderr)

    # An emergency end (SIGQUIT) in the middle of a write leaves the lines at
    # rest too, on a chip that keeps freed lines as they were last set.
    trace = os.path.join(env.root, "quit.vcd")
    quit_run = subprocess.Popen([env.standin, "--chip", "other-chip", "--", env.tool, "write", written], cwd=env.work,
                                env=env.process_env({"K55EEDI_TRACE": trace}), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + STANDIN_WAIT
    while not (os.path.exists(trace) and len(vcd_changes(trace)) > 500):
        check(time.monotonic() < deadline and quit_run.poll() is None, "the write on other-chip did not get going")
        time.sleep(POLL)
    tool = [pid for pid in children_of(quit_run.pid) if os.path.realpath("/proc/%d/exe" % pid) == os.path.realpath(env.tool)]
    check(len(tool) == 1, "k55tool is not the stand-in's child: %s" % children_of(quit_run.pid))
    os.kill(tool[0], signal.SIGQUIT)
    err = quit_run.communicate(timeout=30)[1]
    check(quit_run.returncode == 128 + signal.SIGQUIT and at_rest(env) in err,
          "SIGQUIT mid-write on a chip that keeps its lines: %d %r" % (quit_run.returncode, err))

    # A line as high as the chip's count of lines is past its last one.
    r = run([], [env.tool, "probe"], {"K55EEDI_GPIO": DEFAULT_GPIO.replace("reset=17", "reset=54")})
    check(r.returncode == 2 and "reset" in r.stderr and "is not on this chip, which has 54 lines (0 to 53)" in r.stderr
          and "gpio-standin: /dev/gpiochip0 released" not in r.stderr,
          "a line equal to the chip's count: %d %r" % (r.returncode, r.stderr))

    r = run(["--device", "/dev/gpiochip4", "--chip", "pinctrl-rp1"], ["env", "K55EEDI_PORT=gpio:pinctrl-rp1", env.tool, "probe"])
    check(r.returncode == 0 and "link: /dev/gpiochip4 pinctrl-rp1, 54 lines, default wiring\n" in r.stderr
          and "warning" not in r.stderr and "gpio-standin: /dev/gpiochip4 released, lines at rest" in r.stderr,
          "the Pi 5's chip by its label: %d %r" % (r.returncode, r.stderr))
    r = run([], ["env", "K55EEDI_PORT=gpio:pinctrl-rp1", env.tool, "probe"])
    check(r.returncode == 2 and 'no GPIO chip has the label "pinctrl-rp1" (the chips are /dev/gpiochip0 pinctrl-bcm2835, 54 lines)' in r.stderr,
          "a label no chip has: %d %r" % (r.returncode, r.stderr))

    open_drain = {"K55EEDI_GPIO": DEFAULT_GPIO + ",sda_drive=open-drain"}

    def write(extra_env, standin):
        result = subprocess.run(env.launch(env.tool, standin) + ["write", written], cwd=env.work,
                                env=env.process_env(dict(open_drain, **extra_env)), stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=120)
        return result.returncode, result.stderr

    (rc_v, _), (rc_s, err_s) = same_as_virtual(env, "open-drain-write", shipped, write)
    check(rc_v == rc_s == 0 and at_rest(env) in err_s, "k55tool write with SDA open-drain: %d %r" % (rc_s, err_s))
    r = run([], [env.tool, "probe"], dict(open_drain, K55EEDI_PAGER_FAULT="noeeprom"))
    check(r.returncode == 1 and "SDA is driven open-drain (sda_drive in K55EEDI_GPIO)" in r.stdout, "probe names no drive: %r" % r.stdout)

    # The Pi's own pulls are all that hold the lines of a cable without its resistors.
    r = run(["--pulls", "no"], [env.tool, "probe"])
    check("gpio-standin: /dev/gpiochip0 released, lines not at rest: reset low, scl low, sda low, clock high, "
          "write_data low, p09 low" in r.stderr, "a cable without its pulls: %r" % r.stderr)

    # The lines are held under the holder's own name: k55tool writes while a
    # second k55tool, started once the write is under way, is refused.
    trace, go = os.path.join(env.root, "holder.vcd"), os.path.join(env.root, "holder.go")
    script = '"$0" write "$1" >/dev/null 2>&1 & while [ ! -e "$2" ]; do sleep 0.05; done; "$0" read second.cfg; wait $!'
    second = subprocess.Popen([env.standin, "--", "sh", "-c", script, env.tool, written, go], cwd=env.work,
                              env=env.process_env({"K55EEDI_TRACE": trace}), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + STANDIN_WAIT
    while not (os.path.exists(trace) and len(vcd_changes(trace)) > 500):
        check(time.monotonic() < deadline and second.poll() is None, "the first write through the stand-in did not get going")
        time.sleep(POLL)
    open(go, "w").close()
    err = second.communicate(timeout=120)[1]
    check("/dev/gpiochip0: line 17 (reset) is in use by k55tool" in err, "the second k55tool names no holder: %r" % err)

    r = run([], [env.tool, "probe"], {"K55EEDI_GPIO": "reset=17"})
    check(r.returncode == 2 and "gpio-standin:" not in r.stderr, "a wiring refused before any line: %d %r" % (r.returncode, r.stderr))

    # Without umockdev's library the programme would reach the real device: a
    # stand-in that cannot load it stops before the programme runs, and a
    # programme the library did not load into stops before it starts.
    for case, extra, program in (
            ("a missing umockdev library", {"K55EEDI_UMOCKDEV_PRELOAD": "libumockdev-preload-gone.so.0"}, [env.tool, "probe"]),
            ("a programme without umockdev's library", None,
             ["sh", "-c", 'LD_PRELOAD=${LD_PRELOAD%%:*} exec "$0" probe', env.tool])):
        result = subprocess.run([env.standin, "--"] + program, cwd=env.work, env=env.process_env(extra),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
        said = result.stdout + result.stderr
        check(result.returncode == 2 and "Debian package umockdev" in said and "link:" not in said,
              "%s: status %d, %r" % (case, result.returncode, said))


SCENARIOS = {
    "screens": scenario_screens,
    "session": scenario_session,
    "files": scenario_files,
    "p5001": scenario_p5001,
    "lone_esc": scenario_lone_esc,
    "way_out": scenario_way_out,
    "resize": scenario_resize,
    "signals": scenario_signals,
    "faults": scenario_faults,
    "setup_errors": scenario_setup_errors,
    "status": scenario_status,
    "tool": scenario_tool,
    "batch": scenario_batch,
    "batch_signals": scenario_batch_signals,
    "standin": scenario_standin,
    "standin_tool": scenario_standin_tool,
}
NO_TMUX = {"tool", "batch", "batch_signals", "standin_tool"}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--tool", help="k55tool, for the tool scenario")
    parser.add_argument("--golden", required=True)
    parser.add_argument("--standin", help="ppdev-standin or gpio-standin, for the standin scenarios")
    parser.add_argument("--through-standin", action="store_true", help="run every programme through the stand-in")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    opts = parser.parse_args()
    if opts.scenario in NO_TMUX:
        program = opts.tool
        if program is None:
            print("e2e: the %s scenario needs --tool" % opts.scenario, file=sys.stderr)
            return 1
    elif shutil.which("tmux") is None:
        print("e2e: tmux is not installed (Debian package tmux); these tests need it", file=sys.stderr)
        return 1
    else:
        program = opts.binary
    if not os.access(program, os.X_OK):
        print("e2e: no programme at %s" % program, file=sys.stderr)
        return 1
    env = Env(opts.binary, opts.tool, opts.golden, opts.standin, opts.through_standin)
    ok = False
    try:
        SCENARIOS[opts.scenario](env)
        ok = True
    except Failure as e:
        print("FAIL %s: %s" % (opts.scenario, e), file=sys.stderr)
    except Exception:
        traceback.print_exc()
    finally:
        env.close(keep=opts.keep or not ok)
    if not ok:
        print("e2e: files kept in %s" % env.root, file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
