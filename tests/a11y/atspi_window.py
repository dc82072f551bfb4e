#!/usr/bin/env python3
"""The real window as a screen reader sees it over AT-SPI.

Starts its own Xvfb, D-Bus session (which starts the accessibility bus), simulated unit and
nxr4cal, reads the window's accessible tree with pyatspi and presses the connection check
through its accessible action. Everything it started is stopped on the way out.

Exit status: 0 passed, 1 failed, 77 skipped (the accessibility bus cannot start here).
"""

import argparse
import ctypes
import os
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77

# Client-area position of each control the user can reach, as the layout places it, with
# the name a screen reader must speak in each language, and the label that names it.
CONTROLS = [
    # role,        x,   y,   Japanese name,          English name,        labelled
    ("push button", 380, 304, "終了", "Exit", False),
    ("push button", 380, 272, "接続確認", "Connect", False),
    ("combo box", 380, 244, "COM番号", "COM port", False),
    ("text", 160, 80, "ＦＳ表示 = ", "Full scale = ", True),
    ("combo box", 160, 116, "小数点表示 = ", "Decimals = ", True),
    ("combo box", 160, 148, "計測周波数 = ", "Frequency = ", True),
    ("push button", 56, 192, "設定書換え", "Write", False),
    ("push button", 160, 192, "設定読出し", "Read", False),
    ("push button", 320, 80, "ゼロ校正", "Zero cal.", False),
    ("text", 360, 153, "荷重値 =", "Load =", True),
    ("push button", 320, 192, "荷重校正", "Load cal.", False),
    ("text", 24, 16, "状態", "Status", False),
    ("check box", 256, 244, "38.4k baud", "38.4k baud", False),
    ("check box", 256, 280, "57.6k baud", "57.6k baud", False),
]
# What the lists show at start, which a screen reader reads from their text.
SHOWN = {(380, 244): "COM1", (160, 116): "100000", (160, 148): "4.7Hz"}
CAPTION = {"ja": "NXR4 設定/校正プログラム", "en": "NXR4 Setup and Calibration"}
CONNECTED = {"ja": "NXR4 ユニット接続確認できました : ", "en": "NXR4 unit connected : "}
STATUS = {"ja": "状態", "en": "Status"}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, flush=True)
    return condition


class Session:
    """The processes of one run, each in a process group of its own, stopped last first."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.groups = []
        self.env = dict(os.environ)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        self.env["XDG_RUNTIME_DIR"] = os.path.join(scratch, "runtime")
        self.env["XDG_CONFIG_HOME"] = os.path.join(scratch, "config")
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        os.makedirs(self.env["XDG_CONFIG_HOME"])

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, env=self.env, start_new_session=True, **kwargs)
        self.groups.append(process)
        return process

    def stop(self):
        for process in reversed(self.groups):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        # What the buses started in their groups came back to us (subreaper): reap it.
        while True:
            try:
                if os.waitpid(-1, os.WNOHANG) == (0, 0):
                    time.sleep(0.05)
                    continue
            except ChildProcessError:
                break

    def start_display(self):
        read_end, write_end = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                    "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number

    def start_session_bus(self):
        log = open(os.path.join(self.scratch, "dbus.log"), "w")
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                         stdout=subprocess.PIPE, stderr=log, text=True)
        log.close()
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def accessibility_bus(self):
        """Asks the session bus for the accessibility bus, which starts it; None if it cannot."""
        ask = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--reply-timeout=10000",
             "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=self.env, capture_output=True, text=True, timeout=30)
        if ask.returncode != 0:
            return None
        subprocess.run(
            ["dbus-send", "--session", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
             "string:IsEnabled", "variant:boolean:true"], env=self.env, check=True)
        return ask.stdout

    def start_unit(self, sim):
        self.start([sim, "--com", "1"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        link = os.path.join(self.env["XDG_CONFIG_HOME"], "nxr4cal", "ports", "COM1")
        for _ in range(200):
            if os.path.islink(link):
                return
            time.sleep(0.05)
        raise RuntimeError("nxr4-sim did not start")


def role_of(obj):
    return obj.getRoleName()


def descendants(obj):
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find_window(pyatspi, caption):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            for window in app:
                if window is not None and window.name == caption:
                    return window
        time.sleep(0.2)
    return None


def origin(obj, pyatspi):
    extents = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x, extents.y


def same(a, b):
    return a.path == b.path if hasattr(a, "path") else a == b


def check_names(pyatspi, window, language):
    """Finds each control by its role and place (a check box reports the box's row, a few
    pixels below its top) and checks its name and labels."""
    wx, wy = origin(window, pyatspi)
    reachable = {"push button", "combo box", "text", "check box"}
    seen = []
    for obj in descendants(window):
        if role_of(obj) in reachable:
            x, y = origin(obj, pyatspi)
            seen.append((role_of(obj), x - wx, y - wy, obj))
    found = {}
    for role, x, y, *_ in CONTROLS:
        near = [s for s in seen if s[0] == role and abs(s[1] - x) + abs(s[2] - y) <= 6]
        if check(len(near) == 1, f"{role} at {x},{y}: {len(near)} found there"):
            found[(role, x, y)] = near[0][3]
    check(len(seen) == len(CONTROLS),
          f"{len(seen)} controls reachable, expected {len(CONTROLS)}: "
          f"{[(r, x, y, o.name) for r, x, y, o in seen]}")

    for role, x, y, ja, en, labelled in CONTROLS:
        obj = found.get((role, x, y))
        if obj is None:
            continue
        want = ja if language == "ja" else en
        check(obj.name == want, f"{role} at {x},{y}: name {obj.name!r}, expected {want!r}")
        if role == "combo box":
            try:
                shown = obj.queryText().getText(0, -1)
            except NotImplementedError:
                shown = None
            check(shown == SHOWN[(x, y)], f"list {want!r} shows {shown!r} to a screen reader")
        by = [r for r in obj.getRelationSet()
              if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
        if not labelled:
            check(not by, f"{role} {want!r}: labelled by something unexpected")
            continue
        if not check(len(by) == 1 and by[0].getNTargets() == 1,
                     f"{role} {want!r}: no single labelled-by relation"):
            continue
        label = by[0].getTarget(0)
        check(role_of(label) == "label" and label.name == want,
              f"{role} {want!r}: labelled by {role_of(label)} {label.name!r}")
        back = [r.getTarget(i) for r in label.getRelationSet()
                if r.getRelationType() == pyatspi.RELATION_LABEL_FOR
                for i in range(r.getNTargets())]
        check(any(same(t, obj) for t in back), f"label {want!r}: no label-for relation back")
    return found


def check_status_announcement(pyatspi, found, language):
    from gi.repository import GLib

    status = found.get(("text", 24, 16))
    connect = found.get(("push button", 380, 272))
    if not check(status is not None and connect is not None, "status line or 接続確認 missing"):
        return
    inserted = []

    def on_event(event):
        if event.source is not None and event.source.name == STATUS[language]:
            inserted.append(str(event.any_data))
            if str(event.any_data).startswith(CONNECTED[language]):
                pyatspi.Registry.stop()

    def press():
        actions = connect.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        if check("Press" in names, f"接続確認 has no Press action, only {names}"):
            actions.doAction(names.index("Press"))
        return False

    def give_up():
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(on_event, "object:text-changed:insert")
    GLib.timeout_add(1000, press)  # once the window has heard of the listener
    GLib.timeout_add_seconds(20, give_up)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_event, "object:text-changed:insert")
    print("status line announced:", inserted, flush=True)
    check(any(text.startswith(CONNECTED[language]) for text in inserted),
          f"no text-changed event of the status line told the outcome; seen {inserted}")
    check(status.queryText().getText(0, -1).startswith(CONNECTED[language]),
          "the status line's text is not the outcome")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--language", choices=("ja", "en"), required=True)
    args = parser.parse_args()

    # Orphans of the buses (the accessibility bus and its registry) become ours to reap.
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    with tempfile.TemporaryDirectory() as scratch:
        session = Session(scratch)
        try:
            session.start_display()
            session.start_session_bus()
            if session.accessibility_bus() is None:
                print("SKIPPED: the accessibility bus does not start here")
                return SKIP
            session.start_unit(args.sim)
            env = session.env
            env["QT_QPA_PLATFORM"] = "xcb"
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
            env["QT_ACCESSIBILITY"] = "1"
            for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
                env.pop(name, None)
            env["LANG"] = "C.UTF-8" if args.language == "ja" else "en_US.UTF-8"
            session.start([args.app])

            os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
            import pyatspi  # binds to the session bus above

            window = find_window(pyatspi, CAPTION[args.language])
            if not check(window is not None, "the window did not show up on the bus"):
                return 1
            found = check_names(pyatspi, window, args.language)
            check_status_announcement(pyatspi, found, args.language)
        finally:
            session.stop()
    print("FAILED" if failures else "PASSED", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
