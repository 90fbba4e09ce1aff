#!/usr/bin/python3
"""Draws the programs' pictures into resources/: toolbar icons and usbload's splash picture.

Icons (24 x 24 PNG, drawn four times larger and scaled down smoothly):
  common/open.png       "Открыть": an open folder
  common/save.png       "Сохранить": a diskette
  common/print.png      "Печать": a printer with a sheet
  common/help.png       the help button: a question mark in a blue circle
  usbload/download.png  "Скачать архив": an arrow from the instrument down into a tray
  usbload/deleterow.png "Удалить строку": a table with one row struck out by a red cross
  comload/new.png       "Создать": a blank sheet with a green plus
  comload/preview.png   "Предварительный просмотр": a printed sheet under a magnifying glass
  comload/unsort.png    "Убрать сортировку": the sort arrows struck out by a red cross
The splash picture (usbload/splash.png, 400 x 240) shows the instrument and the name "ЗОРБЕЛ.04".
The pictures in common/ are shared: each program's .qrc lists them under its own prefix.

The programs' own icons, for the desktop's menus (packaging/icons/hicolor/<N>x<N>/apps/, drawn at
1024 x 1024 and scaled down to each size the package installs): the hand-held instrument on a
tile of the program's colour, with how it reaches the computer beside it:
  diskview  orange tile, the instrument as a USB disk: a drive with its light on
  usbload   blue tile, the USB sign and the instrument's USB cable
  comload   green tile, the serial port's nine-pin plug on its cable

Needs Pillow (python3-pil) and the DejaVu fonts (fonts-dejavu-core).
Run from the repository root: /usr/bin/python3 tools/icons/icons.py
"""

import os

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
RESOURCES = os.path.join(ROOT, "resources")
PROGRAM_ICONS = os.path.join(ROOT, "packaging", "icons", "hicolor")
PROGRAM_ICON_SIZES = (16, 32, 48, 64, 128, 256)
APP_ID = "ru.velmar.zorbel."  # the programs' desktop entries and icons are named APP_ID + program
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

SIZE = 24
SCALE = 4
S = SIZE * SCALE  # the drawing canvas

CLEAR = (0, 0, 0, 0)
OUTLINE = (40, 48, 60, 255)
BLUE = (40, 110, 200, 255)
BLUE_DARK = (25, 70, 140, 255)
GREEN = (40, 150, 70, 255)
GREEN_DARK = (25, 100, 45, 255)
FOLDER = (240, 190, 70, 255)
FOLDER_DARK = (200, 145, 30, 255)
PAPER = (255, 255, 255, 255)
GREY = (200, 205, 212, 255)
GREY_DARK = (120, 128, 140, 255)
RED = (215, 40, 40, 255)
BODY = (62, 86, 120, 255)
SCREEN = (170, 220, 150, 255)


def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def canvas():
    image = Image.new("RGBA", (S, S), CLEAR)
    return image, ImageDraw.Draw(image)


def save_icon(image, name):
    """`name` is a path under resources/, "common/open.png"."""
    image.resize((SIZE, SIZE), Image.LANCZOS).save(os.path.join(RESOURCES, name))


def arrow_down(draw, cx, top, bottom, shaft, head, fill, outline):
    """A downward arrow with its tip at `bottom`."""
    neck = bottom - head
    points = [
        (cx - shaft, top), (cx + shaft, top), (cx + shaft, neck), (cx + head, neck),
        (cx, bottom), (cx - head, neck), (cx - shaft, neck),
    ]
    draw.polygon(points, fill=fill, outline=outline)
    draw.line(points + [points[0]], fill=outline, width=4)


def download():
    image, d = canvas()
    # The tray the archive goes into.
    d.rounded_rectangle((8, 58, 88, 90), radius=8, fill=GREY, outline=OUTLINE, width=5)
    d.rectangle((26, 58, 70, 72), fill=GREY_DARK)
    arrow_down(d, 48, 4, 72, 11, 26, GREEN, GREEN_DARK)
    save_icon(image, "usbload/download.png")


def open_folder():
    image, d = canvas()
    # The back of the folder with its tab, a sheet, then the open front flap.
    d.polygon([(6, 22), (34, 22), (42, 30), (86, 30), (86, 84), (6, 84)], fill=FOLDER_DARK,
              outline=OUTLINE)
    d.line([(6, 22), (34, 22), (42, 30), (86, 30), (86, 84), (6, 84), (6, 22)], fill=OUTLINE,
           width=5)
    d.rectangle((20, 16, 74, 60), fill=PAPER, outline=GREY_DARK, width=3)
    front = [(4, 44), (90, 44), (80, 86), (8, 86)]
    d.polygon(front, fill=FOLDER, outline=OUTLINE)
    d.line(front + [front[0]], fill=OUTLINE, width=5)
    save_icon(image, "common/open.png")


def save_disk():
    image, d = canvas()
    d.rounded_rectangle((8, 8, 88, 88), radius=8, fill=BLUE, outline=BLUE_DARK, width=5)
    d.rectangle((24, 8, 70, 36), fill=GREY, outline=BLUE_DARK, width=4)  # the shutter
    d.rectangle((54, 14, 64, 32), fill=BLUE_DARK)
    d.rectangle((20, 50, 76, 88), fill=PAPER, outline=BLUE_DARK, width=4)  # the label
    for y in (62, 74):
        d.line([(28, y), (68, y)], fill=GREY_DARK, width=4)
    save_icon(image, "common/save.png")


def delete_row():
    image, d = canvas()
    d.rectangle((6, 10, 90, 86), fill=PAPER, outline=OUTLINE, width=5)
    d.rectangle((6, 10, 90, 28), fill=GREY, outline=OUTLINE, width=5)  # the header row
    for y in (46, 66):
        d.line([(6, y), (90, y)], fill=OUTLINE, width=4)
    d.line([(36, 10), (36, 86)], fill=OUTLINE, width=4)
    d.rectangle((9, 49, 87, 63), fill=(250, 210, 210, 255))  # the row that goes
    # The red cross over it.
    d.line([(50, 36), (86, 76)], fill=RED, width=12)
    d.line([(86, 36), (50, 76)], fill=RED, width=12)
    save_icon(image, "usbload/deleterow.png")


def printer():
    image, d = canvas()
    d.rectangle((24, 6, 72, 40), fill=PAPER, outline=OUTLINE, width=5)  # the sheet going in
    d.rounded_rectangle((6, 34, 90, 74), radius=8, fill=GREY, outline=OUTLINE, width=5)
    d.ellipse((72, 44, 82, 54), fill=GREEN)
    d.rectangle((22, 60, 74, 92), fill=PAPER, outline=OUTLINE, width=5)  # the printed sheet
    for y in (70, 80):
        d.line([(30, y), (66, y)], fill=GREY_DARK, width=4)
    save_icon(image, "common/print.png")


def help_mark():
    image, d = canvas()
    d.ellipse((4, 4, 92, 92), fill=BLUE, outline=BLUE_DARK, width=5)
    f = font(68, bold=True)
    box = d.textbbox((0, 0), "?", font=f)
    x = (S - (box[2] - box[0])) / 2 - box[0]
    y = (S - (box[3] - box[1])) / 2 - box[1]
    d.text((x, y), "?", font=f, fill=PAPER)
    save_icon(image, "common/help.png")


def sheet(d, box, corner=18):
    """A white sheet with its top right corner folded."""
    left, top, right, bottom = box
    outline = [(left, top), (right - corner, top), (right, top + corner), (right, bottom),
               (left, bottom)]
    d.polygon(outline, fill=PAPER)
    d.line(outline + [outline[0]], fill=OUTLINE, width=5)
    d.line([(right - corner, top), (right - corner, top + corner), (right, top + corner)],
           fill=OUTLINE, width=4)


def new_sheet():
    image, d = canvas()
    sheet(d, (10, 4, 70, 88))
    for y in (30, 44, 58):
        d.line([(22, y), (52, y)], fill=GREY, width=4)
    # The plus of a new table.
    d.ellipse((46, 46, 92, 92), fill=GREEN, outline=GREEN_DARK, width=4)
    d.line([(69, 56), (69, 82)], fill=PAPER, width=9)
    d.line([(56, 69), (82, 69)], fill=PAPER, width=9)
    save_icon(image, "comload/new.png")


def preview_sheet():
    image, d = canvas()
    sheet(d, (6, 4, 66, 88))
    for y in (24, 36, 48, 60, 72):
        d.line([(16, y), (54, y)], fill=GREY_DARK, width=4)
    # The magnifying glass over the sheet's lower right corner.
    d.line([(74, 74), (90, 90)], fill=OUTLINE, width=12)
    d.ellipse((36, 36, 80, 80), fill=(210, 230, 250, 230), outline=BLUE_DARK, width=7)
    save_icon(image, "comload/preview.png")


def unsort():
    image, d = canvas()
    # Sort arrows: one up, one down.
    d.polygon([(24, 6), (40, 30), (8, 30)], fill=BLUE, outline=BLUE_DARK)
    d.rectangle((19, 30, 29, 86), fill=BLUE, outline=BLUE_DARK)
    d.polygon([(64, 90), (80, 66), (48, 66)], fill=BLUE, outline=BLUE_DARK)
    d.rectangle((59, 10, 69, 66), fill=BLUE, outline=BLUE_DARK)
    # The red cross that takes the order away.
    d.line([(46, 40), (90, 84)], fill=RED, width=12)
    d.line([(90, 40), (46, 84)], fill=RED, width=12)
    save_icon(image, "comload/unsort.png")


def splash():
    width, height = 400, 240
    image = Image.new("RGB", (width, height), (236, 241, 247))
    d = ImageDraw.Draw(image)
    d.rectangle((0, 0, width - 1, height - 1), outline=BLUE_DARK[:3], width=3)
    # The instrument: a body, a display with a value, buttons and the USB cable.
    d.rounded_rectangle((28, 40, 128, 210), radius=14, fill=BODY[:3], outline=OUTLINE[:3], width=3)
    d.rectangle((40, 56, 116, 100), fill=SCREEN[:3], outline=OUTLINE[:3], width=2)
    d.text((46, 66), "35,2", font=font(22, bold=True), fill=(30, 60, 30))
    for row, y in enumerate((118, 146)):
        for x in (44, 70, 96):
            d.rounded_rectangle((x, y, x + 18, y + 16), radius=4, fill=(215, 215, 220))
    d.rectangle((70, 210, 86, 222), fill=(60, 60, 60))
    d.line([(78, 222), (78, 232), (150, 232)], fill=(60, 60, 60), width=5)
    # The name and what the program does.
    d.text((150, 70), "ЗОРБЕЛ.04", font=font(36, bold=True), fill=BLUE_DARK[:3])
    d.text((152, 122), "Передача данных", font=font(17), fill=OUTLINE[:3])
    d.text((152, 144), "с прибора по USB", font=font(17), fill=OUTLINE[:3])
    image.save(os.path.join(RESOURCES, "usbload", "splash.png"))


P = 1024  # the canvas of a program icon
CABLE = (45, 45, 50, 255)
WHITE = (255, 255, 255, 255)


def program_canvas(fill, edge):
    """The program's tile and the instrument standing on it; returns the image and its draw."""
    image = Image.new("RGBA", (P, P), CLEAR)
    d = ImageDraw.Draw(image)
    d.rounded_rectangle((40, 40, P - 40, P - 40), radius=190, fill=fill, outline=edge, width=24)
    # The instrument: its body, the display with a value, two rows of buttons.
    d.rounded_rectangle((150, 130, 530, 830), radius=70, fill=BODY, outline=OUTLINE, width=22)
    d.rounded_rectangle((200, 200, 480, 400), radius=18, fill=SCREEN, outline=OUTLINE, width=14)
    f = font(100, bold=True)
    box = d.textbbox((0, 0), "35,2", font=f)
    d.text((340 - (box[0] + box[2]) / 2, 300 - (box[1] + box[3]) / 2), "35,2", font=f,
           fill=(30, 60, 30, 255))
    for y in (480, 610):
        for x in (205, 305, 405):
            d.rounded_rectangle((x, y, x + 70, y + 70), radius=16, fill=(215, 215, 222, 255))
    return image, d


def cable_from_instrument(d, end):
    """The cable from the bottom of the instrument to `end` (x, y)."""
    d.rectangle((305, 830, 375, 880), fill=CABLE)
    d.line([(340, 880), (340, 930), (end[0], 930), end], fill=CABLE, width=34, joint="curve")


def save_program_icon(image, program):
    for size in PROGRAM_ICON_SIZES:
        folder = os.path.join(PROGRAM_ICONS, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        image.resize((size, size), Image.LANCZOS).save(
            os.path.join(folder, APP_ID + program + ".png"), optimize=True)


def diskview_icon():
    image, d = program_canvas((245, 160, 50, 255), (190, 105, 20, 255))
    cable_from_instrument(d, (770, 760))
    # The instrument seen as a USB disk: a drive with its light on and a label.
    d.rounded_rectangle((590, 430, 950, 770), radius=40, fill=GREY, outline=OUTLINE, width=22)
    d.rectangle((640, 490, 900, 600), fill=PAPER, outline=GREY_DARK, width=10)
    for y in (525, 565):
        d.line([(670, y), (870, y)], fill=GREY_DARK, width=14)
    d.ellipse((840, 660, 900, 720), fill=(60, 200, 80, 255), outline=GREEN_DARK, width=8)
    d.rectangle((640, 680, 800, 705), fill=GREY_DARK)
    save_program_icon(image, "diskview")


def usbload_icon():
    image, d = program_canvas(BLUE, BLUE_DARK)
    cable_from_instrument(d, (780, 880))
    # The USB sign: a stem with an arrow, a round and a square branch, a round foot.
    x, top, foot = 780, 250, 790
    d.line([(x, top + 90), (x, foot)], fill=WHITE, width=44)
    d.polygon([(x, top), (x + 70, top + 110), (x - 70, top + 110)], fill=WHITE)
    d.line([(x, 600), (660, 520), (660, 430)], fill=WHITE, width=36, joint="curve")
    d.ellipse((615, 370, 705, 460), fill=WHITE)
    d.line([(x, 680), (900, 600), (900, 520)], fill=WHITE, width=36, joint="curve")
    d.rectangle((858, 445, 942, 529), fill=WHITE)
    d.ellipse((x - 62, foot - 62, x + 62, foot + 62), fill=WHITE)
    save_program_icon(image, "usbload")


def comload_icon():
    image, d = program_canvas(GREEN, GREEN_DARK)
    cable_from_instrument(d, (780, 720))
    # The nine-pin serial plug: a metal shell around a trapezoid face with 5 + 4 pins.
    d.rounded_rectangle((600, 380, 960, 720), radius=40, fill=GREY, outline=OUTLINE, width=20)
    face = [(630, 450), (930, 450), (890, 640), (670, 640)]
    d.polygon(face, fill=(70, 75, 85, 255))
    d.line(face + [face[0]], fill=OUTLINE, width=14, joint="curve")
    for i in range(5):
        cx = 680 + i * 50
        d.ellipse((cx - 17, 495 - 17, cx + 17, 495 + 17), fill=(230, 190, 80, 255))
    for i in range(4):
        cx = 705 + i * 50
        d.ellipse((cx - 17, 585 - 17, cx + 17, 585 + 17), fill=(230, 190, 80, 255))
    save_program_icon(image, "comload")


def main():
    for folder in ("common", "usbload", "comload"):
        os.makedirs(os.path.join(RESOURCES, folder), exist_ok=True)
    download()
    open_folder()
    save_disk()
    delete_row()
    printer()
    help_mark()
    new_sheet()
    preview_sheet()
    unsort()
    splash()
    diskview_icon()
    usbload_icon()
    comload_icon()


if __name__ == "__main__":
    main()
