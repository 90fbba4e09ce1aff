#!/usr/bin/python3
"""Draws usbload's pictures into resources/usbload/: the toolbar icons and the splash picture.

Icons (24 x 24 PNG, drawn four times larger and scaled down smoothly):
  download.png   "Скачать архив": an arrow from the instrument down into a tray
  open.png       "Открыть": an open folder
  save.png       "Сохранить": a diskette
  deleterow.png  "Удалить строку": a table with one row struck out by a red cross
  print.png      "Печать": a printer with a sheet
  help.png       the help button: a question mark in a blue circle
The splash picture (splash.png, 400 x 240) shows the instrument and the name "ЗОРБЕЛ.04".

Needs Pillow (python3-pil) and the DejaVu fonts (fonts-dejavu).
Run from the repository root: /usr/bin/python3 tools/usbicons/usbicons.py
"""

import os

from PIL import Image, ImageDraw, ImageFont

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "usbload")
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
    image.resize((SIZE, SIZE), Image.LANCZOS).save(os.path.join(OUT, name))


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
    save_icon(image, "download.png")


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
    save_icon(image, "open.png")


def save_disk():
    image, d = canvas()
    d.rounded_rectangle((8, 8, 88, 88), radius=8, fill=BLUE, outline=BLUE_DARK, width=5)
    d.rectangle((24, 8, 70, 36), fill=GREY, outline=BLUE_DARK, width=4)  # the shutter
    d.rectangle((54, 14, 64, 32), fill=BLUE_DARK)
    d.rectangle((20, 50, 76, 88), fill=PAPER, outline=BLUE_DARK, width=4)  # the label
    for y in (62, 74):
        d.line([(28, y), (68, y)], fill=GREY_DARK, width=4)
    save_icon(image, "save.png")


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
    save_icon(image, "deleterow.png")


def printer():
    image, d = canvas()
    d.rectangle((24, 6, 72, 40), fill=PAPER, outline=OUTLINE, width=5)  # the sheet going in
    d.rounded_rectangle((6, 34, 90, 74), radius=8, fill=GREY, outline=OUTLINE, width=5)
    d.ellipse((72, 44, 82, 54), fill=GREEN)
    d.rectangle((22, 60, 74, 92), fill=PAPER, outline=OUTLINE, width=5)  # the printed sheet
    for y in (70, 80):
        d.line([(30, y), (66, y)], fill=GREY_DARK, width=4)
    save_icon(image, "print.png")


def help_mark():
    image, d = canvas()
    d.ellipse((4, 4, 92, 92), fill=BLUE, outline=BLUE_DARK, width=5)
    f = font(68, bold=True)
    box = d.textbbox((0, 0), "?", font=f)
    x = (S - (box[2] - box[0])) / 2 - box[0]
    y = (S - (box[3] - box[1])) / 2 - box[1]
    d.text((x, y), "?", font=f, fill=PAPER)
    save_icon(image, "help.png")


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
    image.save(os.path.join(OUT, "splash.png"))


def main():
    os.makedirs(OUT, exist_ok=True)
    download()
    open_folder()
    save_disk()
    delete_row()
    printer()
    help_mark()
    splash()


if __name__ == "__main__":
    main()
