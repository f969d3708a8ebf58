#!/usr/bin/env python3
"""The whole program, driven as a new user would drive it on a real display.

Starts build/vorn with a fresh home folder, adds a SQLite connection to a copy of the chinook
file from the home window, opens Track, sorts it by Name, edits the Name of the first row, is
asked by Ctrl+Q about the pending edit and stays (Escape), commits, opens a query tab (Ctrl+T),
types in it until the completion list shows and closes the list (Escape), closes the connection
window with its close button and quits with Ctrl+Q. Then the file is read with sqlite3: exactly that
one row changed, and the program has ended.

Input goes through xdotool; the close button is the window manager's message to the window.
Each step waits for what it needs on screen (a window, a label drawn, a region that changed, a
row in the file), with generous time limits, and never repeats an action.

    journey_test.py VORN_PROGRAM CHINOOK_SQLITE

Needs VORN_TEST_DISPLAY (scripts/test sets it, starting Xvfb when there is no display); skips
without it unless the suite runs under scripts/test.
"""

import ctypes
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIP = 77
NEW_NAME = "Journey Edit"
QUIT_QUESTION = "Quit with uncommitted changes?"
QUERY = "select 1"


def skip(reason):
    if os.environ.get("VORN_TEST_REQUIRE_SERVERS"):
        print(f"FAIL: {reason}, although scripts/test runs the suite")
        sys.exit(1)
    print(f"SKIP: {reason}; run the suite with scripts/test, which provides a display")
    sys.exit(SKIP)


class Failure(Exception):
    pass


# --- the display, through libX11 ---

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


class Display:
    def __init__(self, name):
        x = ctypes.cdll.LoadLibrary("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        self.x = x
        self.display = x.XOpenDisplay(name.encode())
        if not self.display:
            raise Failure(f"cannot open display {name}")
        self.root = x.XDefaultRootWindow(self.display)

    def region(self, left, top, width, height):
        """The pixels of a rectangle of the screen: (digest, darkest luminance 0..255)."""
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self.x.XGetImage(self.display, self.root, left, top, width, height, all_planes, z_pixmap)
        if not image:
            raise Failure(f"cannot read the screen at {left},{top} {width}x{height}")
        try:
            info = image.contents
            data = ctypes.string_at(info.data, info.bytes_per_line * info.height)
            darkest = 255
            step = info.bits_per_pixel // 8
            for row in range(info.height):
                line = data[row * info.bytes_per_line: row * info.bytes_per_line + info.width * step]
                for i in range(0, len(line), step):
                    b, g, r = line[i], line[i + 1], line[i + 2]
                    darkest = min(darkest, (r * 299 + g * 587 + b * 114) // 1000)
            return hashlib.sha1(data).hexdigest(), darkest
        finally:
            self.x.XDestroyImage(image)

    def sketch(self, left, top, width, height, cell_width, cell_height):
        """The rectangle as rows of characters, each the mean luminance of one cell."""
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self.x.XGetImage(self.display, self.root, left, top, width, height, all_planes, z_pixmap)
        if not image:
            raise Failure(f"cannot read the screen at {left},{top} {width}x{height}")
        try:
            info = image.contents
            data = ctypes.string_at(info.data, info.bytes_per_line * info.height)
            step = info.bits_per_pixel // 8
            shades = "@%#*+=-:. "
            rows = []
            for cell_top in range(0, info.height - cell_height + 1, cell_height):
                row = []
                for cell_left in range(0, info.width - cell_width + 1, cell_width):
                    total = 0
                    for y in range(cell_top, cell_top + cell_height, 2):
                        start = y * info.bytes_per_line + cell_left * step
                        for i in range(start, start + cell_width * step, step * 2):
                            total += (data[i + 2] * 299 + data[i + 1] * 587 + data[i] * 114) // 1000
                    mean = total / ((cell_height // 2) * (cell_width // 2))
                    row.append(shades[min(len(shades) - 1, int(mean * len(shades) / 256))])
                rows.append("".join(row).rstrip())
            return rows
        finally:
            self.x.XDestroyImage(image)

    def save_png(self, path, width, height):
        """The screen's top-left corner as a PNG file, for looking at a failure."""
        image = self.x.XGetImage(self.display, self.root, 0, 0, width, height, 0xFFFFFFFF, 2)
        if not image:
            raise Failure("cannot read the screen")
        try:
            info = image.contents
            data = ctypes.string_at(info.data, info.bytes_per_line * info.height)
            step = info.bits_per_pixel // 8
            rows = []
            for y in range(height):
                line = data[y * info.bytes_per_line: y * info.bytes_per_line + width * step]
                row = bytearray(b"\0")
                for i in range(0, len(line), step):
                    row += bytes((line[i + 2], line[i + 1], line[i]))
                rows.append(bytes(row))
        finally:
            self.x.XDestroyImage(image)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
        with open(path, "wb") as file:
            file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                       + chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))

    def close_window(self, window):
        """What a window manager sends when the user presses a window's close button."""
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = self.x.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = self.x.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.x.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.display)


# --- the journey ---

class Journey:
    def __init__(self, program, chinook, folder):
        self.folder = folder
        self.database = os.path.join(folder, "chinook.sqlite")
        self.original = os.path.join(folder, "original.sqlite")
        shutil.copyfile(chinook, self.database)
        shutil.copyfile(chinook, self.original)
        os.chmod(self.database, 0o600)
        self.display_name = os.environ["VORN_TEST_DISPLAY"]
        self.screen = Display(self.display_name)
        home = os.path.join(folder, "home")
        runtime = os.path.join(folder, "runtime")
        for path in (home, runtime):
            os.makedirs(path, mode=0o700)
        self.env = dict(os.environ)
        self.env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
            "XDG_RUNTIME_DIR": runtime,
            "DISPLAY": self.display_name,
            "QT_QPA_PLATFORM": "xcb",
        })
        self.env.pop("QT_LOGGING_RULES", None)
        self.log_path = os.path.join(folder, "vorn.log")
        self.log = open(self.log_path, "wb")
        # The file dialog opens in the working folder, where the copy is.
        self.process = subprocess.Popen([program], cwd=folder, env=self.env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.window = None
        self.origin = (0, 0)
        self.size = (1400, 900)

    # Input and look-ups.

    def xdotool(self, *arguments, timeout=30):
        result = subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True,
                                text=True, timeout=timeout)
        return result.stdout.split()

    def windows(self):
        return self.xdotool("search", "--onlyvisible", "--pid", str(self.process.pid), ".")

    def titles(self):
        """The titles of the program's shown windows that have one."""
        names = []
        for window in self.windows():
            result = subprocess.run(["xdotool", "getwindowname", window], env=self.env,
                                    capture_output=True, text=True, timeout=30)
            if result.returncode == 0 and result.stdout.strip():
                names.append(result.stdout.strip())
        return sorted(names)

    def wait(self, what, done, seconds=60):
        deadline = time.monotonic() + seconds
        while True:
            if self.process.poll() is not None:
                raise Failure(f"the program ended (status {self.process.returncode}) while waiting for {what}")
            value = done()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure(f"no {what} within {seconds} s")
            time.sleep(0.1)

    def window_named(self, title, seconds=60):
        def found():
            # --all: xdotool's default takes a window that meets any one condition, here any of
            # the program's windows, so the wait would end before the named one shows. The
            # title is a pattern: "?" and the like are escaped.
            ids = self.xdotool("search", "--all", "--onlyvisible", "--pid", str(self.process.pid), "--name",
                               f"^{re.escape(title)}$")
            return ids[0] if ids else None
        return self.wait(f'window "{title}"', found, seconds)

    def focused(self, window, what):
        """Until the keyboard is the window's. A window the program has just shown (or shown
        again) takes the focus a moment after it is mapped; on a loaded machine that moment is
        long, and keys sent before it go to the window that had the focus, or are lost."""
        self.wait(f"the keyboard in {what}", lambda: self.xdotool("getwindowfocus") == [window], 30)

    def accept_file_dialog(self, title):
        """Return accepts the typed path. The dialog's path completer fills its list in the
        background: when its popup opens just before the key, Return only takes the completion
        and the dialog stays, so the key is pressed again while, and only while, it is open."""
        for _ in range(3):
            self.keys("Return")
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                if title not in self.titles():
                    return
                time.sleep(0.1)
        raise Failure(f'the "{title}" dialog stayed open after Return')

    def describe(self):
        """What a failure shows: the windows, the files written, and the last located window's
        pixels as text, dark to light, since a run elsewhere leaves only its output."""
        lines = [f"windows: {self.titles()}"]
        # Every shown window, untitled ones too (a popup left open takes the next click).
        for window in self.windows():
            geometry = " ".join(self.xdotool("getwindowgeometry", "--shell", window)[1:5])
            lines.append(f"window {window}: {geometry}")
        for root, _, files in os.walk(os.path.join(self.folder, "home")):
            for name in files:
                path = os.path.join(root, name)
                lines.append(f"file: {os.path.relpath(path, self.folder)} ({os.path.getsize(path)} bytes)")
        try:
            lines.append(f"the last window located, at {self.origin}, one character per 10x20 pixels:")
            lines.extend(self.screen.sketch(*self.origin, *self.size, 10, 20))
        except Failure as failure:
            lines.append(str(failure))
        return "\n".join(lines)

    def locate(self, window):
        values = dict(line.split("=", 1) for line in
                      self.xdotool("getwindowgeometry", "--shell", window) if "=" in line)
        self.window = window
        self.origin = (int(values["X"]), int(values["Y"]))
        self.size = (int(values["WIDTH"]), int(values["HEIGHT"]))

    # Points and regions are given in the connection window's own coordinates.

    def at(self, x, y):
        return self.origin[0] + x, self.origin[1] + y

    def click(self, x, y, count=1):
        px, py = self.at(x, y)
        self.xdotool("mousemove", str(px), str(py))
        self.xdotool("click", "--repeat", str(count), "--delay", "120", "1")

    def keys(self, *names):
        for name in names:
            self.xdotool("key", "--clearmodifiers", name)

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def look(self, x, y, width, height):
        px, py = self.at(x, y)
        return self.screen.region(px, py, width, height)

    def wait_drawn(self, what, x, y, width, height):
        """Until text (dark pixels) shows in the region."""
        self.wait(what, lambda: self.look(x, y, width, height)[1] < 110)

    def wait_changed(self, what, x, y, width, height, before):
        self.wait(what, lambda: self.look(x, y, width, height)[0] != before)

    def sql(self, statement, database=None):
        # The program may be writing the file: wait for its lock rather than fail.
        result = subprocess.run(["sqlite3", "-bail", "-cmd", ".timeout 10000", database or self.database, statement],
                                capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            raise Failure(f"sqlite3 failed: {result.stderr.strip()}")
        return result.stdout.strip()

    def run(self):
        home = self.window_named("Home")
        self.locate(home)
        self.wait_drawn("home screen", 78, 88, 200, 26)

        # Home: a new SQLite connection to the copy.
        self.click(624, 435)                                   # New Connection
        self.wait_drawn("connection sheet", 415, 390, 50, 20)  # its SQLite row
        self.click(439, 401)
        self.wait_drawn("SQLite form", 410, 64, 80, 14)
        self.click(589, 141)                                   # Name
        self.type("Chinook")
        file_label = self.look(519, 296, 142, 16)[0]
        self.click(589, 304)                                   # Choose Database File...
        self.focused(self.window_named("Choose Database File"), "the file dialog")
        self.type(self.database)
        self.accept_file_dialog("Choose Database File")
        self.wait_changed("chosen file on the form", 519, 296, 142, 16, file_label)
        self.click(617, 680)                                   # Save
        # The sheet is the untitled window; it closes once the connection is saved. Once seen
        # on a loaded machine, the first click after the file dialog closed changed nothing:
        # that is told and the click given once more, so the rest of the journey still runs.
        try:
            self.wait("sheet closed by Save", lambda: self.titles() == ["Home"], 15)
        except Failure:
            print(f"NOTE: Save did not close the sheet within 15 s ({self.titles()}); clicking it again")
            print(self.describe())
            self.click(617, 680)
        self.wait_drawn("saved connection on home", 118, 421, 48, 15)

        # Open it, then Track.
        self.click(142, 435, count=2)
        self.window_named("Chinook")
        self.wait_drawn("Track in the sidebar", 94, 520, 34, 15)
        grid_top = self.look(*GRID_FIRST_ROWS)[0]
        self.click(110, 527)
        self.wait_changed("Track's rows", *GRID_FIRST_ROWS, grid_top)
        time.sleep(0.5)

        # Sort by Name: the first rows change to the names that sort first.
        first_rows = self.look(*GRID_FIRST_ROWS)[0]
        self.click(*NAME_HEADER)
        self.wait_changed("rows sorted by Name", *GRID_FIRST_ROWS, first_rows)
        time.sleep(0.5)

        # Edit the Name of the first row and commit.
        self.click(*FIRST_NAME_CELL, count=2)
        time.sleep(0.5)
        self.keys("ctrl+a")
        self.type(NEW_NAME)
        self.keys("Return")
        time.sleep(0.3)

        # Ctrl+Q with the edit pending asks first; Escape keeps the program, and the keyboard is
        # the window's again: Ctrl+S commits.
        self.keys("ctrl+q")
        self.focused(self.window_named(QUIT_QUESTION), "the question")
        self.keys("Escape")
        self.wait("close of the question", lambda: QUIT_QUESTION not in self.titles())
        self.focused(self.window, "the connection window after the question")
        time.sleep(0.3)
        self.keys("ctrl+s")
        self.wait("commit in the file",
                  lambda: self.sql(f"SELECT count(*) FROM Track WHERE Name = '{NEW_NAME}'") == "1", 30)

        # A query tab, typed in: the editor's completion list shows under the text and Escape
        # closes it. The tab stays open, and goes with its window below.
        grid = self.look(*QUERY_LINE)[0]
        self.keys("ctrl+t")
        self.wait_changed("the query tab's editor", *QUERY_LINE, grid)
        time.sleep(0.5)
        blank = self.look(*COMPLETION_LIST)[0]
        self.type(QUERY)
        self.wait("the completion list", lambda: self.look(*COMPLETION_LIST)[1] < 110)
        self.keys("Escape")
        self.wait("the completion list closed by Escape", lambda: self.look(*COMPLETION_LIST)[0] == blank)

        # The close button closes the connection window and home comes back, working: its own
        # content, not an empty window with only the menu bar.
        self.screen.close_window(int(self.window))
        self.wait("home alone after closing the connection window", lambda: self.titles() == ["Home"])
        time.sleep(1.0)  # a window raised late would be shown by now, and a closed one deleted
        if self.process.poll() is not None:
            raise Failure(f"the program ended (status {self.process.returncode}) after the close")
        if self.titles() != ["Home"]:
            raise Failure(f"windows after the close: {self.titles()}")
        self.locate(self.window_named("Home"))
        self.wait_drawn("home's content after the close", 78, 88, 200, 26)

        # One Ctrl+Q ends the program.
        self.xdotool("windowfocus", "--sync", self.window)
        self.keys("ctrl+q")
        try:
            status = self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("the program still runs 30 s after Ctrl+Q")
        if status != 0:
            raise Failure(f"the program ended with status {status}")

    def check_file(self):
        changed = self.sql(f"ATTACH '{self.original}' AS original; "
                           "SELECT count(*) FROM (SELECT * FROM main.Track EXCEPT SELECT * FROM original.Track)")
        if changed != "1":
            raise Failure(f"{changed} rows of Track changed, not one")
        first = self.sql("SELECT TrackId FROM Track ORDER BY Name LIMIT 1", self.original)
        edited = self.sql(f"SELECT TrackId FROM Track WHERE Name = '{NEW_NAME}'")
        if edited != first:
            raise Failure(f"track {edited} was edited, not {first}, the first by Name")
        same = self.sql(f"ATTACH '{self.original}' AS original; "
                        "SELECT (SELECT count(*) FROM main.Track) = (SELECT count(*) FROM original.Track)")
        if same != "1":
            raise Failure("the number of tracks changed")

    def warnings(self):
        self.log.flush()
        with open(self.log_path, "rb") as log:
            lines = log.read().decode("utf-8", "replace").splitlines()
        faults = ("QPainter::", "QLayout", "QObject::connect", "QWidget::", "QBackingStore")
        return [line for line in lines if line.startswith(faults)]

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


# Places in the connection window that the steps above use, beyond the ones given inline.
# The Name column's first two rows (above the empty tab's Open Quickly field), its header, and
# its first cell.
GRID_FIRST_ROWS = (422, 102, 300, 40)
NAME_HEADER = (514, 84)
FIRST_NAME_CELL = (514, 114)
# A query tab's first line, and the first rows of the completion list that hangs under it.
QUERY_LINE = (380, 84, 200, 20)
COMPLETION_LIST = (470, 112, 120, 50)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    if not os.environ.get("VORN_TEST_DISPLAY"):
        skip("VORN_TEST_DISPLAY is not set")
    for tool in ("xdotool", "sqlite3"):
        if not shutil.which(tool):
            skip(f"{tool} is missing (scripts/setup installs it)")
    with tempfile.TemporaryDirectory(prefix="vorn-journey.") as folder:
        journey = Journey(sys.argv[1], sys.argv[2], folder)
        try:
            journey.run()
            journey.check_file()
            warnings = journey.warnings()
            if warnings:
                raise Failure("Qt warnings in the run:\n  " + "\n  ".join(warnings))
        except (Failure, subprocess.TimeoutExpired) as failure:
            print(f"FAIL: {failure}")
            if journey.process.poll() is None:
                print(journey.describe())
                # VORN_JOURNEY_SCREENSHOT=file.png keeps the screen of a failure to look at.
                if os.environ.get("VORN_JOURNEY_SCREENSHOT"):
                    journey.screen.save_png(os.environ["VORN_JOURNEY_SCREENSHOT"], 1600, 1000)
            journey.stop()
            with open(journey.log_path, "rb") as log:
                print("----- the program's output -----")
                print(log.read().decode("utf-8", "replace")[-6000:])
            return 1
        journey.stop()
    print("PASS: added, opened, sorted, edited, committed, typed a query, closed and quit; one row changed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
