#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The real program as a screen reader sees it, over AT-SPI on a private
X server: names, roles, states and reading order of the main window,
actions that work, and actions that do nothing while the About box is up;
the civilizations that Match finds, and the events a screen reader hears.

Usage, on an X server and inside a D-Bus session of its own:
    e2e-session -- dbus-run-session -- e2e_accessibility.py PROGRAM
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import pyatspi
from gi.repository import GLib

warnings.filterwarnings("ignore", category=DeprecationWarning)

PROGRAM = None
PATIENCE = 20  # seconds any one wait may take

TECH_COUNT, CIV_COUNT = 65, 16
TECH_NAMES = ["Tor%d" % t for t in range(TECH_COUNT)]
CIV_NAMES = ["Ostmar", "Belvin", "Carrow"]  # the other 13 get no line


def fixture_data():
    lines = [",".join(TECH_NAMES)]
    for c, name in enumerate(CIV_NAMES):
        # Civilization c lacks item c and every item from 40 on.
        flags = ["0" if t == c or t >= 40 else "1" for t in range(TECH_COUNT)]
        lines.append(",".join([name] + flags + ["Hill forts;Swift boats"]))
    return ("\r\n".join(lines) + "\r\n").encode()


def civ_name(c):
    return CIV_NAMES[c] if c < len(CIV_NAMES) else "Civilization %d" % (c + 1)


# The reading order as the tab order gives it, headings before the first box
# of their category.
ITEMS_ORDER = (["Infantry"] + [TECH_NAMES[t] for t in range(0, 6)]
               + ["Archers"] + [TECH_NAMES[t] for t in range(7, 13)]
               + ["Calvary"] + [TECH_NAMES[t] for t in (13, 15, 16, 17, 19)]
               + ["Siege Weapons"] + [TECH_NAMES[t] for t in range(21, 25)]
               + ["Boats"] + [TECH_NAMES[t] for t in range(25, 31)]
               + ["Buildings"] + [TECH_NAMES[t] for t in (32, 34, 35, 36)]
               + ["Technologies"] + [TECH_NAMES[t] for t in list(range(37, 58)) + [61, 62, 63]]
               + [TECH_NAMES[t] for t in (20, 14, 18, 6, 31, 58, 59, 60, 64, 33)])
CIVS_ORDER = (["No civilization selected", "Clear", "Match"]
              + [civ_name(c) for c in (11, 10, 9, 8, 7, 6, 5, 4, 2, 1, 0)]
              + ["Special Abilities", "Special Abilities", civ_name(3), "Velmora logo"]
              + [civ_name(c) for c in (12, 13, 14, 15)] + ["About"])


def wait_for(what, probe):
    deadline = time.monotonic() + PATIENCE
    while True:
        # Events arrive through the main loop.
        while GLib.MainContext.default().iteration(False):
            pass
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.05)


class Heard:
    """The events a screen reader listens to, as they come, with the name of
    the object each comes from."""
    KINDS = ("object:state-changed:selected", "object:property-change:accessible-description",
             "object:text-changed")

    def __init__(self):
        self.events = []
        pyatspi.Registry.registerEventListener(self.record, *self.KINDS)

    def record(self, event):
        self.events.append((event.type, event.source.name, event.detail1, event.any_data))

    def clear(self):
        wait_for("events to be taken in", lambda: True)
        self.events = []

    def of(self, kind):
        return [e for e in self.events if e[0] == kind]

    def close(self):
        pyatspi.Registry.deregisterEventListener(self.record, *self.KINDS)


def states(accessible):
    accessible.clearCache()
    return accessible.getState()


def checked(accessible):
    return states(accessible).contains(pyatspi.STATE_CHECKED)


def act(accessible, name):
    """Runs the named action; False when the control offers none of that name."""
    action = accessible.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            return action.doAction(i)
    return False


class Accessibility(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp()
        app_dir = os.path.join(cls.scratch, "app")
        os.mkdir(app_dir)
        shutil.copy(PROGRAM, app_dir)
        with open(os.path.join(app_dir, "data.txt"), "wb") as data:
            data.write(fixture_data())

        # The X server of the e2e-session that runs this test.
        display = os.environ.get("DISPLAY")
        if not display:
            raise RuntimeError("no DISPLAY: run this test under e2e-session")

        env = {"PATH": "/usr/bin:/bin", "HOME": cls.scratch, "XDG_RUNTIME_DIR": cls.scratch,
               "LANG": "C.UTF-8", "DISPLAY": display, "QT_QPA_PLATFORM": "xcb",
               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
        for name in ("DBUS_SESSION_BUS_ADDRESS", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        # Listening before the program starts, so that it sends what is listened to.
        cls.heard = Heard()
        cls.log = open(os.path.join(cls.scratch, "program.log"), "w+")
        program = os.path.join(app_dir, os.path.basename(PROGRAM))
        cls.program = subprocess.Popen([program], cwd=app_dir, env=env,
                                       stdout=cls.log, stderr=subprocess.STDOUT)

        def main_window():
            for app in pyatspi.Registry.getDesktop(0):
                if app is None:
                    continue
                for window in app:
                    if window is not None and window.name == "Velmora Civs":
                        return app, window
            return None
        cls.app, cls.window = wait_for("the main window", main_window)
        # Told apart by what they hold, so that each test fails for its own cause.
        panels = list(cls.window)
        cls.items = next(p for p in panels if any(c.getRole() == pyatspi.ROLE_CHECK_BOX for c in p))
        cls.civs = next(p for p in panels if any(c.getRole() == pyatspi.ROLE_RADIO_BUTTON for c in p))
        cls.boxes = [c for c in cls.items if c.getRole() == pyatspi.ROLE_CHECK_BOX]
        cls.boxes.sort(key=lambda box: TECH_NAMES.index(box.name))
        cls.by_name = {c.name: c for c in cls.civs}
        # The blank option as it was named before, so the other tests still run.
        cls.by_name.setdefault("No civilization selected", cls.by_name.get("No civilization"))

    @classmethod
    def tearDownClass(cls):
        cls.heard.close()
        cls.program.terminate()
        cls.program.wait(PATIENCE)
        cls.log.close()
        shutil.rmtree(cls.scratch)

    def civ(self, c):
        return self.by_name[civ_name(c)]

    def test_order(self):
        self.assertEqual([(p.name, p.getRole()) for p in self.window],
                         [("Items", pyatspi.ROLE_PANEL), ("Civilizations", pyatspi.ROLE_PANEL)])
        self.assertEqual([c.name for c in self.items], ITEMS_ORDER)
        self.assertEqual([c.name for c in self.civs], CIVS_ORDER)
        # Every member knows its own place.
        for panel in (self.items, self.civs):
            for i, child in enumerate(panel):
                self.assertEqual(child.getIndexInParent(), i, child.name)

    def test_roles_and_names(self):
        roles = {pyatspi.ROLE_CHECK_BOX: 0, pyatspi.ROLE_RADIO_BUTTON: 0, pyatspi.ROLE_LABEL: 0}
        for panel in (self.items, self.civs):
            for child in panel:
                if child.getRole() in roles:
                    roles[child.getRole()] += 1
        self.assertEqual(roles, {pyatspi.ROLE_CHECK_BOX: TECH_COUNT, pyatspi.ROLE_RADIO_BUTTON: CIV_COUNT + 1,
                                 pyatspi.ROLE_LABEL: 7 + 2})
        for name in ("Clear", "Match", "About"):
            self.assertEqual(self.by_name[name].getRole(), pyatspi.ROLE_PUSH_BUTTON)
        self.assertEqual(self.by_name["Velmora logo"].getRole(), pyatspi.ROLE_IMAGE)

    def test_abilities_box_is_labelled_by_its_heading(self):
        heading, box = [c for c in self.civs if c.name == "Special Abilities"]
        self.assertEqual([(r.getRelationType(), r.getTarget(0)) for r in box.getRelationSet()],
                         [(pyatspi.RELATION_LABELLED_BY, heading)])
        self.assertEqual([(r.getRelationType(), r.getTarget(0)) for r in heading.getRelationSet()],
                         [(pyatspi.RELATION_LABEL_FOR, box)])
        # Its text is read as text, the abilities of the civilization picked.
        self.assertTrue(act(self.civ(1), "Toggle"))
        text = box.queryText()
        wait_for("the abilities", lambda: text.characterCount > 0)
        self.assertEqual(text.getText(0, -1), "= Hill forts\n= Swift boats")
        self.assertTrue(act(self.by_name["Clear"], "Press"))
        wait_for("no civilization", lambda: checked(self.by_name["No civilization selected"]))

    def test_actions(self):
        # Toggle ticks a box and unselects the civilization, as Space would.
        blank = self.by_name["No civilization selected"]
        self.assertTrue(act(self.civ(0), "Toggle"))
        wait_for("civilization 0", lambda: checked(self.civ(0)))
        self.assertFalse(checked(self.boxes[0]))
        self.assertTrue(act(self.boxes[0], "Toggle"))
        wait_for("box 0 ticked", lambda: checked(self.boxes[0]))
        wait_for("no civilization", lambda: checked(blank))
        self.assertTrue(act(self.by_name["Clear"], "Press"))
        wait_for("box 0 cleared", lambda: not checked(self.boxes[0]))

    def test_modal_about_box(self):
        box, civ, blank = self.boxes[5], self.civ(2), self.by_name["No civilization selected"]
        before = [checked(b) for b in self.boxes]
        self.assertTrue(act(self.by_name["About"], "Press"))

        def about_box():
            for window in self.app:
                if window is not None and window.getRole() == pyatspi.ROLE_DIALOG:
                    return window
            return None
        dialog = wait_for("the About box", about_box)
        ok = [c for c in dialog if c.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        self.assertEqual([c.name for c in ok], ["OK"])

        # Nothing in the main window answers an action meanwhile. (Clear is
        # left out: it would undo what a stray toggle did.)
        for control in (box, civ, self.by_name["Match"], self.by_name["About"]):
            act(control, "Toggle") or act(control, "Press")
        time.sleep(0.5)  # room for a stray reaction to show
        self.assertEqual([checked(b) for b in self.boxes], before)
        self.assertFalse(checked(civ))
        self.assertTrue(checked(blank))
        self.assertEqual(len([w for w in self.app if w is not None and w.getRole() == pyatspi.ROLE_DIALOG]), 1)
        # Nor does it offer any.
        for control in (box, civ, self.by_name["About"]):
            self.assertEqual(control.queryAction().nActions, 0, control.name)
        self.assertEqual(dialog.name, "About Velmora Civs")
        self.assertTrue(states(dialog).contains(pyatspi.STATE_MODAL))

        # Once OK has hidden it, the same action works.
        self.assertTrue(act(ok[0], "Press"))
        wait_for("the About box to go", lambda: not states(dialog).contains(pyatspi.STATE_SHOWING))
        self.assertFalse(states(dialog).contains(pyatspi.STATE_MODAL))
        self.assertTrue(act(box, "Toggle"))
        wait_for("box 5 ticked", lambda: checked(box))
        self.assertTrue(act(self.by_name["Clear"], "Press"))
        wait_for("box 5 cleared", lambda: not checked(box))

    def test_match_marks_the_civilizations_found(self):
        # Item 1 is lacked by civilization 1 and by the 13 without a line.
        found = {0, 2}
        civs = [self.civ(c) for c in range(CIV_COUNT)]
        self.assertEqual([c.description for c in civs], [""] * CIV_COUNT)
        self.assertTrue(act(self.boxes[1], "Toggle"))
        wait_for("box 1 ticked", lambda: checked(self.boxes[1]))
        self.heard.clear()
        self.assertTrue(act(self.by_name["Match"], "Press"))
        wait_for("the civilizations found",
                 lambda: all(states(civs[c]).contains(pyatspi.STATE_SELECTED) for c in found))
        # Told apart from the others without a look at the colours.
        for c, civ in enumerate(civs):
            self.assertEqual(states(civ).contains(pyatspi.STATE_SELECTED), c in found, civ.name)
            self.assertEqual(civ.description, "Found by Match" if c in found else "", civ.name)
            self.assertFalse(checked(civ), civ.name)
        wait_for("the events of the civilizations found",
                 lambda: sorted((e[1], e[2]) for e in self.heard.of("object:state-changed:selected"))
                 == sorted((civ_name(c), 1) for c in found))
        wait_for("their descriptions changing",
                 lambda: sorted(e[1] for e in self.heard.of("object:property-change:accessible-description"))
                 == sorted(civ_name(c) for c in found))

        # Clear takes the mark away again, and says so.
        self.heard.clear()
        self.assertTrue(act(self.by_name["Clear"], "Press"))
        wait_for("the marks to go",
                 lambda: not any(states(civ).contains(pyatspi.STATE_SELECTED) for civ in civs))
        self.assertEqual([c.description for c in civs], [""] * CIV_COUNT)
        wait_for("the events of their going",
                 lambda: sorted((e[1], e[2]) for e in self.heard.of("object:state-changed:selected"))
                 == sorted((civ_name(c), 0) for c in found))

    def test_a_pick_is_heard(self):
        self.heard.clear()
        self.assertTrue(act(self.civ(2), "Toggle"))
        abilities = "= Hill forts\n= Swift boats"
        # The text itself, not a new name: what a screen reader reads out.
        wait_for("the new abilities", lambda: ("object:text-changed:insert", "Special Abilities", 0, abilities)
                 in self.heard.events)
        self.assertTrue(act(self.by_name["Clear"], "Press"))
        wait_for("no civilization", lambda: checked(self.by_name["No civilization selected"]))
        wait_for("the abilities to go", lambda: ("object:text-changed:delete", "Special Abilities", 0, abilities)
                 in self.heard.events)

    def test_blank_option_means_no_civilization(self):
        blank = self.by_name["No civilization selected"]
        self.assertEqual(blank.getRole(), pyatspi.ROLE_RADIO_BUTTON)
        self.assertTrue(checked(blank))
        # It stands for the civilizations' panel, not for a place beyond the window.
        place = blank.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        panel = self.civs.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertEqual((place.x, place.y, place.width, place.height),
                         (panel.x, panel.y, panel.width, panel.height))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
