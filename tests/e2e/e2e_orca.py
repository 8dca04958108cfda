#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The real program with a real screen reader, orca, by keyboard alone:
what orca says at the start, on crossing into another category of items,
for Match and Clear, for picks by Space and by an arrow, and for the About
box, read from the SPEECH OUTPUT lines of its debug file.

Everything the test starts is its own, in one private folder: HOME (with
the speech server's configuration: the generic module, whose synthesis
command does nothing, so no audio is needed), the runtime folder, the
D-Bus session, and through it the accessibility bus; openbox as the
window manager, on the X server of the e2e-session that runs the test.
orca runs in a process namespace of its own, where the system allows one,
so that no other orca of the same user keeps it from starting. Its debug
file is a terminal, which orca writes line by line, as it goes, where a
file would get its lines late; each case's speech is cut from it by the
time stamps of its lines.

Usage, on an X server:
    e2e-session -- e2e_orca.py PROGRAM
"""
import codecs
import ctypes
import datetime
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest

PROGRAM = None
PATIENCE = 20  # seconds any one wait may take
QUIET = 0.5  # seconds without speech after which a case has been said

TECH_COUNT, CIV_COUNT = 65, 16
ITEMS = ["Tor%d" % t for t in range(TECH_COUNT)]
CIVS = ["Ostmar", "Belvin", "Carrow", "Dunmere", "Eskarth", "Fallow", "Gorran", "Hesk",
        "Ivel", "Jorva", "Kell", "Lunder", "Marrow", "Nesk", "Orwin", "Pell"]


def has(c, t):
    return (t + c) % 4 != 0


def fixture_data():
    lines = [",".join(ITEMS)]
    for c, name in enumerate(CIVS):
        flags = ["1" if has(c, t) else "0" for t in range(TECH_COUNT)]
        lines.append(",".join([name] + flags + ["Kilns of %s;Weirs of %s" % (name, name)]))
    return ("\r\n".join(lines) + "\r\n").encode()


def checkbox(t, checked=False):
    return "%s check box %s" % (ITEMS[t], "checked" if checked else "not checked")


def count(c):
    return sum(has(c, t) for t in range(TECH_COUNT))


def pick(c):
    return ["%s has %d of the %d items." % (CIVS[c], count(c), TECH_COUNT),
            "Kilns of %s" % CIVS[c], "Weirs of %s" % CIVS[c]]


# Items 6 and 7, as ticked below, and the civilizations that have both.
FOUND = [c for c in range(CIV_COUNT) if has(c, 6) and has(c, 7)]
MATCH = "Found by Match: %s." % ", ".join(CIVS[c] for c in FOUND)
NOT_FOUND = [CIVS[c] for c in range(CIV_COUNT) if c not in FOUND]
ABOUT = ["About Velmora Civs dialog", "Velmora", "Civilizations", "Written by:", "Oren Valdaine (Ashcrow)",
         "ov@example.org", "https://example.org/velmora", "Version 1.0", "OK push button"]
# What no case may say: the blank option, never seen.
HIDDEN = ["No civilization selected", "Option1"]

# One after the other, from the start: a name, the key pressed, what orca
# then says (in this order, among whatever else), and what it must not say.
# Each waits for what the one before it says. Where a key moves the focus
# and an answer takes it at once, orca may skip the control reached, when
# it comes to both together: the answer is what it must say.
CASES = [
    ("the start", None, [checkbox(0), "Infantry"], []),
    ("the first Tab only shows the focus", "Tab", ["tab"], [ITEMS[1]]),
] + [
    ("down the category to %s" % ITEMS[t], "Down", [checkbox(t)], ["Infantry", "Archers"]) for t in range(1, 7)
] + [
    ("down into the next category", "Down", [checkbox(7), "Archers"], []),
    ("a tick", "space", ["checked"], []),
    ("up into the category before", "Up", [checkbox(6), "Infantry"], []),
    ("another tick", "space", ["checked"], []),
    ("Alt+M", "alt+m", [MATCH], NOT_FOUND),
    ("Space on Match", "space", [MATCH], NOT_FOUND),
    ("Clear", "alt+c", ["Cleared: 2 items unticked, the highlights removed."], []),
    ("on to Match", "Tab", ["Match push button"], []),
    ("into the civilizations", "Tab", ["%s." % CIVS[0], "not selected radio button"], []),
    ("a pick by Space", "space", pick(0), []),
    ("a pick by an arrow", "Right", pick(1), [CIVS[0]]),
    # Amid the many changes of a pick or of its undoing, the answer is heard too.
    ("Clear of a pick", "alt+c", ["Cleared: %d items unticked, no civilization picked." % count(1)], []),
    ("About", "alt+a", ABOUT, []),
    ("About closed", "Return", ["About push button"], []),
]

LINE = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d{6}) - (.*)$")
SPEECH = re.compile(r"^SPEECH OUTPUT: '(.*?)'\s?\{'[\w-]+': .*\}$", re.DOTALL)
CONTINUED = " " * 18  # how orca indents the further lines of one entry


def bus_address(path):
    """A D-Bus address for a socket at path, its bytes escaped as the
    address format asks."""
    safe = set(b"-_/.\\*" b"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
    return "unix:path=" + "".join(chr(b) if b in safe else "%%%02x" % b for b in os.fsencode(path))


PR_SET_PDEATHSIG = 1


def die_with_parent():
    # A test that is killed leaves nothing running.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Orca:
    """orca's debug output as it comes, read from the terminal that it
    writes its debug file to."""

    def __init__(self):
        self._master, self._terminal = pty.openpty()
        tty.setraw(self._terminal)  # the lines as orca writes them
        self.path = os.ttyname(self._terminal)
        self._text = ""
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        while True:
            try:
                chunk = os.read(self._master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self._lock:
                self._text += decoder.decode(chunk)

    def said(self, since):
        """What orca said from the time since on, each with its time."""
        with self._lock:
            lines = self._text.split("\n")[:-1]  # whole lines only
        entries = []
        for line in lines:
            if line.startswith(CONTINUED) and entries and entries[-1][1] is not None:
                entries[-1][1] += "\n" + line[len(CONTINUED):]
                continue
            found = LINE.match(line)
            entries.append([found, found.group(5) if found else None])
        speech = []
        for found, text in entries:
            spoken = SPEECH.match(text) if text is not None else None
            if spoken:
                when = stamp(found, since)
                if when >= since:
                    speech.append((when, spoken.group(1)))
        return speech

    def close(self):
        os.close(self._terminal)


def stamp(found, near):
    """A line's time of day as the moment nearest to near."""
    hours, minutes, seconds, micro = (int(found.group(i)) for i in range(1, 5))
    when = near.replace(hour=hours, minute=minutes, second=seconds, microsecond=micro)
    if when - near > datetime.timedelta(hours=12):
        when -= datetime.timedelta(days=1)
    elif near - when > datetime.timedelta(hours=12):
        when += datetime.timedelta(days=1)
    return when


def in_order(pieces, texts):
    """The first of pieces not found in texts, each after the one before."""
    spoken = "\n".join(texts)
    at = 0
    for piece in pieces:
        found = spoken.find(piece, at)
        if found < 0:
            return piece
        at = found + len(piece)
    return None


class ScreenReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        display = os.environ.get("DISPLAY")
        if not display:
            raise RuntimeError("no DISPLAY: run this test under e2e-session")
        cls.processes = []
        cls.scratch = tempfile.mkdtemp(prefix="e2e-orca-")
        home = os.path.join(cls.scratch, "home")
        runtime = os.path.join(cls.scratch, "runtime")
        config = os.path.join(home, ".config")
        os.makedirs(os.path.join(config, "speech-dispatcher", "modules"))
        os.mkdir(runtime, 0o700)
        os.chmod(runtime, 0o700)  # whatever the umask
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as conf:
            conf.write('AddModule "generic" "sd_generic" "generic.conf"\n'
                       'DefaultModule generic\n'
                       'LanguageDefaultModule "en" "generic"\n'
                       'AudioOutputMethod "libao"\n'
                       'DisableAutoSpawn\n')
        # Sound, should any be played, goes nowhere.
        with open(os.path.join(home, ".libao"), "w") as conf:
            conf.write("default_driver=null\n")
        with open(os.path.join(config, "speech-dispatcher", "modules", "generic.conf"), "w") as conf:
            conf.write('GenericExecuteSynth "true"\n'
                       'AddVoice "en" "MALE1" "default"\n')
        cls.env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": runtime, "LANG": "C.UTF-8",
                   "DISPLAY": display, "XDG_CONFIG_HOME": config,
                   "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                   "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                   "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
                   "GSETTINGS_BACKEND": "memory"}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                cls.env[name] = os.environ[name]
        cls.log = open(os.path.join(cls.scratch, "session.log"), "w+")
        try:
            cls.start_session(runtime, config)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def start(cls, args, **kwargs):
        process = subprocess.Popen(args, env=cls.env, stdout=kwargs.pop("stdout", cls.log), stderr=cls.log,
                                   stdin=subprocess.DEVNULL, preexec_fn=die_with_parent, **kwargs)
        cls.processes.append(process)
        return process

    @classmethod
    def wait_for(cls, what, probe, patience=PATIENCE):
        deadline = time.monotonic() + patience
        while True:
            found = probe()
            if found:
                return found
            if time.monotonic() > deadline:
                cls.log.flush()
                cls.log.seek(0)
                raise AssertionError("gave up waiting for %s\n%s" % (what, cls.log.read()[-3000:]))
            time.sleep(0.05)

    @classmethod
    def start_session(cls, runtime, config):
        # The session bus, which starts the accessibility bus when asked.
        bus = cls.start(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                         "--address=" + bus_address(os.path.join(runtime, "bus"))], stdout=subprocess.PIPE)
        cls.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()

        cls.start(["openbox", "--sm-disable"])
        cls.wait_for("the window manager", lambda: cls.tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
                     .startswith("_NET_SUPPORTING_WM_CHECK(WINDOW)"))

        # The speech server, with its socket in the runtime folder.
        cls.start(["speech-dispatcher", "--run-single", "--timeout", "0",
                   "--config-dir", os.path.join(config, "speech-dispatcher"),
                   "--log-dir", os.path.join(cls.scratch, "speech-dispatcher")])
        socket = os.path.join(runtime, "speech-dispatcher", "speechd.sock")
        cls.wait_for("the speech server", lambda: os.path.exists(socket))

        cls.orca = Orca()
        # orca starts only where no other orca of the same user runs: in a
        # process namespace of its own, where the system allows one.
        isolate = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child=SIGTERM"]
        if os.geteuid() != 0:
            # As itself: its D-Bus sessions take it for the user it says it is.
            isolate[1:1] = ["--map-current-user"]
        if subprocess.run(isolate + ["true"], capture_output=True).returncode != 0:
            isolate = []
        since = datetime.datetime.now()
        cls.start(isolate + ["orca", "--debug-file=" + cls.orca.path])
        cls.wait_for("orca to start", lambda: any(t == "Screen reader on." for _, t in cls.orca.said(since)))

        app_dir = os.path.join(cls.scratch, "app")
        os.mkdir(app_dir)
        shutil.copy(PROGRAM, app_dir)
        with open(os.path.join(app_dir, "data.txt"), "wb") as data:
            data.write(fixture_data())
        cls.started = datetime.datetime.now()
        cls.program = cls.start([os.path.join(app_dir, os.path.basename(PROGRAM))], cwd=app_dir)
        cls.window = cls.wait_for("the main window",
                                  lambda: cls.tool("xdotool", "search", "--onlyvisible", "--name", "^Velmora Civs$"))
        cls.tool("xdotool", "windowactivate", "--sync", cls.window.split()[0])

    @classmethod
    def tool(cls, *args):
        run = subprocess.run(args, env=cls.env, capture_output=True, text=True, timeout=PATIENCE)
        return run.stdout.strip() if run.returncode == 0 else ""

    @classmethod
    def tearDownClass(cls):
        # orca first, whose end writes the rest of its output.
        for process in reversed(cls.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(PATIENCE)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            if process.stdout:
                process.stdout.close()
        if hasattr(cls, "orca"):
            cls.orca.close()
        cls.log.close()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def speech(self, since):
        """What orca said from since on, once it has gone quiet."""
        said = self.orca.said(since)
        last = time.monotonic()
        while time.monotonic() - last < QUIET:
            time.sleep(0.05)
            now = self.orca.said(since)
            if len(now) != len(said):
                said, last = now, time.monotonic()
        return [text for _, text in said]

    def test_spoken(self):
        since = self.started
        for name, key, says, never in CASES:
            with self.subTest(name):
                if key:
                    since = datetime.datetime.now()
                    self.tool("xdotool", "key", "--clearmodifiers", key)
                deadline = time.monotonic() + PATIENCE
                while in_order(says, [t for _, t in self.orca.said(since)]) and time.monotonic() < deadline:
                    time.sleep(0.05)
                said = self.speech(since)
                missing = in_order(says, said)
                self.assertIsNone(missing, "%s: not said: %r\norca said: %r" % (name, missing, said))
                for word in never:
                    self.assertFalse(any(word in text for text in said),
                                     "%s: said %r\norca said: %r" % (name, word, said))
        heard = [text for _, text in self.orca.said(self.started)]
        for word in HIDDEN:
            self.assertFalse(any(word in text for text in heard), "said %r: %r" % (word, heard))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
