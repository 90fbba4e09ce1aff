#!/usr/bin/python3
"""Makes the pictures of the built-in guides (help/<program>/pictures/*.png) from the real windows.

Each built program runs on a virtual screen (Xvfb) in the Russian locale, with settings of its own
in a temporary folder, on the sample files of the repository and with the instrument simulators:
diskview on samples/full-mode.bin; usbload on usbload/tests/data/sample-v2.db and, for its download
dialog, behind the simulated USB bus (tools/hidsim, preloaded); comload on a table made from
site.txt (this folder) and, for its download dialog, with tools/comsim on a pseudo-terminal.
xdotool presses the keys and clicks a user would; ImageMagick's import takes each window, which is
then stored as a palette PNG.

Needs: xvfb, xdotool, imagemagick (Debian packages) and the built programs and tools:
  cmake --build --preset release --target diskview usbload comload comsim-cli flash-image \
      hidsim_preload
Run from the repository root:
  /usr/bin/python3 tools/guidescreens/guidescreens.py [BUILD_DIR]      (default build/release)
A sanitizer build works too; the script then lets the preloaded simulator in.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN = (760, 480)  # a main window fills it; the help window shows it at its own size


class Screen:
    """A virtual X screen and the programs started on it."""

    def __init__(self, build, work):
        self.build = build
        self.work = work
        self.display = ":%d" % (90 + os.getpid() % 100)
        self.server = subprocess.Popen(
            ["Xvfb", self.display, "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.5)
        self.env = dict(os.environ, DISPLAY=self.display, LANG="ru_RU.UTF-8",
                        LANGUAGE="ru", XDG_CONFIG_HOME=os.path.join(work, "config"),
                        HOME=work, QT_QPA_PLATFORM="xcb",
                        ASAN_OPTIONS="detect_leaks=0:verify_asan_link_order=0")
        self.env.pop("LC_ALL", None)
        self.programs = []

    def close(self):
        for program in self.programs:
            if program.poll() is None:
                program.terminate()
                try:
                    program.wait(5)
                except subprocess.TimeoutExpired:
                    program.kill()
        self.server.terminate()
        self.server.wait()

    def start(self, argv, env=None, **kwargs):
        program = subprocess.Popen(argv, env=dict(self.env, **(env or {})), cwd=self.work,
                                   **kwargs)
        self.programs.append(program)
        return program

    def stop(self, program):
        program.terminate()
        program.wait(10)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True,
                              stdout=subprocess.PIPE, text=True).stdout.split()

    def window(self, name, seconds=30, other_than=()):
        """The newest visible window whose title is `name` (a regular expression)."""
        # xdotool's own search does not match Cyrillic titles: the titles are compared here.
        deadline = time.time() + seconds
        while time.time() < deadline:
            found = [w for w in self.visible() if w not in other_than and
                     re.search(name, self.title(w))]
            if found:
                time.sleep(0.8)  # let it paint
                return found[-1]
            time.sleep(0.3)
        raise RuntimeError("no window %r" % name)

    def visible(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                              env=self.env, stdout=subprocess.PIPE, text=True).stdout.split()

    def gone(self, window, seconds=60):
        """Waits until `window` is closed."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            if window not in self.visible():
                time.sleep(0.8)
                return True
            time.sleep(0.2)
        return False

    def dismiss(self, window):
        """Closes a dialog with Esc and waits until it is gone."""
        for _ in range(3):
            self.keys(window, "Escape")
            if self.gone(window, 4):
                return
        raise RuntimeError("window %s stays open" % window)

    def title(self, window):
        return subprocess.run(["xdotool", "getwindowname", window], env=self.env,
                              stdout=subprocess.PIPE, text=True).stdout.strip()

    def command(self, window, keys, title, other_than=()):
        """Runs a menu command by its access keys and returns the window it opens, `title`.
        A key may go astray while a closed dialog hands the focus back: then it is tried again."""
        for _ in range(3):
            self.keys(window, *keys)
            try:
                return self.window(title, 8, other_than)
            except RuntimeError:
                self.keys(window, "Escape", "Escape")
        raise RuntimeError("no window %r after %s" % (title, keys))

    def keys(self, window, *keys):
        self.xdotool("windowfocus", "--sync", window)
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)
            time.sleep(0.4)

    def click(self, window, x, y, button=1, double=False):
        self.xdotool("mousemove", "--window", window, str(x), str(y))
        self.xdotool("click", *(["--repeat", "2", "--delay", "80"] if double else []),
                     str(button))
        time.sleep(0.6)

    def shoot(self, window, path, crop=None):
        # A window larger than the screen (the diagram of diskview) is fitted to it first.
        geometry = dict(line.split("=") for line in
                        self.xdotool("getwindowgeometry", "--shell", window))
        if int(geometry["WIDTH"]) > SCREEN[0] or int(geometry["HEIGHT"]) > SCREEN[1]:
            self.xdotool("windowmove", window, "0", "0")
            self.xdotool("windowsize", window, str(SCREEN[0]), str(SCREEN[1]))
            time.sleep(1)
        raw = path + ".raw.png"
        subprocess.run(["import", "-window", window, raw], env=self.env, check=True)
        args = ["convert", raw]
        if crop:
            args += ["-crop", "%dx%d+%d+%d" % crop, "+repage"]
        # A thin frame sets the window apart from the page that shows it.
        subprocess.run(args + ["-bordercolor", "#9a9a9a", "-border", "1", "-strip", "-colors",
                               "256", "PNG8:" + path], check=True)
        os.remove(raw)
        print("%s  %d bytes" % (os.path.relpath(path, ROOT), os.path.getsize(path)))


def page_width(screen, preview, zoom_box_x):
    """Fits the preview to the screen and chooses "По ширине страницы" in its zoom box."""
    screen.xdotool("windowsize", preview, str(SCREEN[0]), str(SCREEN[1]))
    time.sleep(0.5)
    screen.click(preview, zoom_box_x, 19)
    screen.keys(preview, "Home", "Down", "Return")


def settings(work, program, values):
    """The program's settings file (organisation "Velmar", group "1.0")."""
    folder = os.path.join(work, "config", "Velmar")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, program + ".conf"), "w", encoding="utf-8") as out:
        out.write("[1.0]\n")
        for key, value in values.items():
            out.write("%s=%s\n" % (key, value))


def set_groups(table, letters):
    """Writes the letter of each row (in file order) into the GROUP field of a dBase table."""
    with open(table, "r+b") as f:
        head = f.read(32)
        count, header_length, record_length = struct.unpack("<IHH", head[4:12])
        offset, fields = 1, {}
        while True:
            field = f.read(32)
            if field[0] == 0x0D:
                break
            fields[field[:11].split(b"\0")[0].decode()] = (offset, field[16])
            offset += field[16]
        at, width = fields["GROUP"]
        for row, letter in enumerate(letters[:count]):
            f.seek(header_length + row * record_length + at)
            f.write(letter.encode().ljust(width))


def diskview(screen, out):
    settings(screen.work, "diskview", {"Start": "1"})  # the connection guide opens at start
    program = screen.start([screen.build + "/diskview/diskview",
                            ROOT + "/samples/full-mode.bin"])
    time.sleep(4)  # the splash
    main = screen.window("^ЗОРБЕЛ — full-mode.bin$")  # the main window names its file
    guide = screen.window("^ЗОРБЕЛ$", other_than=(main,))
    for _ in range(2):  # "Далее" to the third step: the disk as the desktop shows it
        screen.click(guide, 687, 456)
    time.sleep(2.5)  # the picture's last frame, which it holds for 2 s
    screen.shoot(guide, out + "/guide.png")
    screen.dismiss(guide)
    screen.click(main, 200, 62)  # the first row
    screen.shoot(main, out + "/main.png")
    screen.keys(main, "Return")
    diagram = screen.window("^Диаграмма единичных значений")
    screen.shoot(diagram, out + "/diagram.png")
    screen.dismiss(diagram)
    preview = screen.command(main, ("alt+Cyrillic_ef", "Cyrillic_te"), "^ЗОРБЕЛ$",
                             other_than=(main,))  # "Файл" → "Отчет"
    page_width(screen, preview, 497)
    screen.shoot(preview, out + "/preview.png")
    screen.stop(program)


def usbload(screen, out):
    # A download from the simulated instrument of 25 measurements, then the table it fills.
    preload = screen.build + "/tools/hidsim/libhidsim_preload.so"
    program = screen.start([screen.build + "/usbload/usbload"],
                           env={"LD_PRELOAD": preload, "HIDSIM": "records=25"})
    time.sleep(4)
    main = screen.window("^ЗОРБЕЛ.04$")
    dialog = screen.command(main, ("alt+Cyrillic_de", "Cyrillic_es"),
                            "^Прием данных$")  # "Данные" → "Скачать архив"
    screen.shoot(dialog, out + "/download.png")
    screen.click(dialog, 296, 217)  # "Скачать"
    if not screen.gone(dialog):
        raise RuntimeError("the download did not end")
    screen.click(main, 300, 95)  # the second measurement: its impacts in the status bar
    screen.shoot(main, out + "/main.png")
    screen.keys(main, "Return")
    diagram = screen.window("^Диаграмма промежуточных значений$")
    screen.shoot(diagram, out + "/diagram.png")
    screen.dismiss(diagram)
    screen.click(main, 149, 36)  # the tool button "Печать"
    preview = screen.window("^ЗОРБЕЛ.04$", other_than=(main,))
    page_width(screen, preview, 545)
    screen.shoot(preview, out + "/preview.png")
    screen.stop(program)


def comload(screen, out):
    image = os.path.join(screen.work, "site.bin")
    subprocess.run([screen.build + "/tools/flashimage/flash-image", HERE + "/site.txt", image],
                   check=True, env=screen.env)
    table = os.path.join(screen.work, "Объект 14.05.db")
    subprocess.run([screen.build + "/comload/comload", "--create", table, "--image", image],
                   check=True, env=dict(screen.env, QT_QPA_PLATFORM="offscreen"))
    set_groups(table, "AAAABBBBCCCCDDDD")
    settings(screen.work, "ZORB", {"Default_dir": screen.work})
    program = screen.start([screen.build + "/comload/comload", table])
    time.sleep(4)
    main = screen.window("^Объект 14.05 - ЗОРБЕЛ$")
    screen.click(main, 300, 166)  # the second row
    screen.shoot(main, out + "/main.png")

    screen.click(main, 300, 166, button=3)  # the context menu: its first item, "Диаграмма"
    screen.xdotool("key", "Down", "Return")
    diagram = screen.window("^График$")
    screen.shoot(diagram, out + "/diagram.png")
    screen.dismiss(diagram)

    stats = screen.command(main, ("alt+Cyrillic_er", "Cyrillic_er"),
                           "^Расчет Sm и Vm$")  # "Сервис" → "Расчет S && V"
    screen.click(stats, 38, 91)  # letter A
    screen.click(stats, 341, 259)  # "Расчитать"
    screen.shoot(stats, out + "/stats.png")
    screen.dismiss(stats)

    preview = screen.command(main, ("alt+Cyrillic_ef", "Cyrillic_er"),
                             "^Предварительный просмотр$")  # "Файл" → "Предварительный просмотр"
    page_width(screen, preview, 412)
    screen.shoot(preview, out + "/preview.png")
    screen.stop(program)

    # The download dialog during a transfer from the simulated instrument at 9600 baud (some 40 s
    # for these records).
    simulator = screen.start([screen.build + "/tools/comsim/comsim", "--paced",
                              "--records", "300,60,9"], stdout=subprocess.PIPE, text=True)
    port = simulator.stdout.readline().strip()
    settings(screen.work, "ZORB", {"Default_dir": screen.work, "ComPort": port})
    program = screen.start([screen.build + "/comload/comload"])
    time.sleep(4)
    main = screen.window("^ЗОРБЕЛ$")
    screen.keys(main, "ctrl+n")  # "Создать": the file dialog, then the download
    files = screen.window("Создать|Сохранить|Save", other_than=(main,))
    screen.xdotool("type", "--delay", "40", "new.db")
    screen.keys(files, "Return")
    dialog = screen.window("^Передача данных$")
    time.sleep(6)  # identified, and some of the archive received
    screen.shoot(dialog, out + "/download.png")
    screen.stop(program)
    screen.stop(simulator)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build",
                                                                                 "release"))
    for tool in ("Xvfb", "xdotool", "import", "convert"):
        if not shutil.which(tool):
            sys.exit("guidescreens: %s is missing (apt-get install xvfb xdotool imagemagick)"
                     % tool)
    only = sys.argv[2:] or ["diskview", "usbload", "comload"]
    with tempfile.TemporaryDirectory() as work:
        for name in only:
            out = os.path.join(ROOT, "help", name, "pictures")
            os.makedirs(out, exist_ok=True)
            screen = Screen(build, os.path.join(work, name))
            os.makedirs(screen.work)
            try:
                globals()[name](screen, out)
            finally:
                screen.close()


if __name__ == "__main__":
    main()
