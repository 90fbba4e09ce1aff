#!/usr/bin/python3
"""Draws the pictures of diskview's connection guide and the logo into resources/.

The four steps are animated GIF files with the names the guide reads: "conn.gmm" (connect the
USB cable), "power.gmm" (press "РЕЖИМ"), "sd.gmm" (choose how the disk is used, on Windows) or
"mount.gmm" (the disk as a Linux desktop mounts it and its file manager shows it) and "open.gmm"
(the menu item "Открыть архив в приборе"). The logo is "logo.png". Needs Pillow (python3-pil)
and the DejaVu fonts (fonts-dejavu). Run: /usr/bin/python3 tools/guidepictures/guidepictures.py
"""

import os
import sys

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT = 401, 405
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
BODY = (62, 86, 120)
BODY_EDGE = (36, 52, 76)
SCREEN_OFF = (70, 84, 70)
SCREEN_ON = (170, 220, 150)
BUTTON = (215, 215, 220)
ACCENT = (220, 40, 40)
CABLE = (40, 40, 40)
WINDOW = (240, 240, 240)
TITLE_BAR = (45, 100, 180)
HIGHLIGHT = (50, 120, 215)


def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def frame():
    image = Image.new("RGB", (WIDTH, HEIGHT), WHITE)
    return image, ImageDraw.Draw(image)


def instrument(draw, x, y, scale=1.0, screen_on=False, pressed=False, port_lit=False):
    """The hand-held meter: body, display, the "РЕЖИМ" button and a USB port on its top."""
    s = scale
    draw.rounded_rectangle((x, y, x + 150 * s, y + 250 * s), radius=int(22 * s), fill=BODY,
                           outline=BODY_EDGE, width=3)
    draw.rounded_rectangle((x + 18 * s, y + 25 * s, x + 132 * s, y + 105 * s), radius=int(6 * s),
                           fill=SCREEN_ON if screen_on else SCREEN_OFF, outline=BODY_EDGE, width=2)
    if screen_on:
        draw.text((x + 75 * s, y + 52 * s), "ЗОРБЕЛ", font=font(int(17 * s), True), fill=BLACK,
                  anchor="mm")
        draw.text((x + 75 * s, y + 80 * s), "R = 31,5 МПа", font=font(int(11 * s)), fill=BLACK,
                  anchor="mm")
    # Buttons: two small ones and the mode button.
    for bx in (x + 25 * s, x + 100 * s):
        draw.rounded_rectangle((bx, y + 130 * s, bx + 25 * s, y + 150 * s), radius=4, fill=BUTTON,
                               outline=BODY_EDGE)
    inset = 3 * s if pressed else 0
    draw.rounded_rectangle((x + 40 * s + inset, y + 170 * s + inset, x + 110 * s - inset,
                            y + 205 * s - inset), radius=int(8 * s), fill=ACCENT if pressed else BUTTON,
                           outline=BODY_EDGE, width=2)
    draw.text((x + 75 * s, y + 187 * s), "РЕЖИМ", font=font(int(11 * s), True),
              fill=WHITE if pressed else BLACK, anchor="mm")
    # USB port on the top edge.
    draw.rectangle((x + 60 * s, y - 8 * s, x + 90 * s, y + 2 * s),
                   fill=(255, 200, 0) if port_lit else (20, 20, 20), outline=BODY_EDGE)


def computer(draw, x, y):
    """A laptop drawn with a few lines, its USB socket on the left."""
    draw.rounded_rectangle((x, y, x + 150, y + 95), radius=6, fill=(60, 60, 60))
    draw.rectangle((x + 8, y + 8, x + 142, y + 87), fill=(120, 170, 230))
    draw.polygon([(x - 15, y + 95), (x + 165, y + 95), (x + 175, y + 110), (x - 25, y + 110)],
                 fill=(150, 150, 150), outline=(90, 90, 90))
    draw.rectangle((x - 14, y + 70, x, y + 80), fill=(20, 20, 20))
    return (x - 14, y + 75)


def caption(draw, text):
    draw.text((WIDTH // 2, HEIGHT - 22), text, font=font(16, True), fill=BODY_EDGE, anchor="mm")


def pointer(draw, x, y, pressing=False):
    """The mouse pointer: an arrow whose tip is at (x, y)."""
    points = [(x, y), (x, y + 22), (x + 6, y + 17), (x + 10, y + 26), (x + 14, y + 24),
              (x + 10, y + 15), (x + 17, y + 15)]
    draw.polygon(points, fill=WHITE, outline=BLACK)
    if pressing:
        draw.ellipse((x - 9, y - 9, x + 9, y + 9), outline=ACCENT, width=2)


def conn_frames():
    frames = []
    steps = 10
    for i in range(steps + 4):
        image, draw = frame()
        socket = computer(draw, 225, 20)
        plugged = i >= steps
        instrument(draw, 80, 150, 0.8, port_lit=plugged)
        # The plug comes down onto the port on the instrument's top edge.
        px = 130
        py = 40 + (138 - 40) * min(i, steps) / steps
        draw.line([socket, (socket[0] - 40, socket[1]), (px + 10, py - 20)], fill=CABLE, width=6,
                  joint="curve")
        draw.rectangle((px, py - 20, px + 20, py), fill=(90, 90, 90), outline=BLACK)
        draw.rectangle((px + 4, py, px + 16, py + 8), fill=(200, 200, 200), outline=BLACK)
        if plugged:
            draw.text((300, 250), "USB", font=font(26, True), fill=ACCENT, anchor="mm")
            draw.line([(160, 146), (280, 232)], fill=ACCENT, width=3)
        caption(draw, "Подключите USB кабель")
        frames.append(image)
    return frames


def power_frames():
    frames = []
    path = [(350, 380), (320, 350), (290, 320), (260, 290), (230, 265), (215, 256)]
    for i, (px, py) in enumerate(path + [(215, 256)] * 5):
        image, draw = frame()
        pressed = i in (len(path) - 1, len(path))
        on = i >= len(path)
        instrument(draw, 125, 30, 1.2, screen_on=on, pressed=pressed)
        pointer(draw, px, py, pressed)
        caption(draw, "Нажмите «РЕЖИМ»")
        frames.append(image)
    return frames


def window(draw, box, title):
    x0, y0, x1, y1 = box
    draw.rectangle(box, fill=WINDOW, outline=(90, 90, 90), width=2)
    draw.rectangle((x0 + 2, y0 + 2, x1 - 2, y0 + 26), fill=TITLE_BAR)
    draw.text((x0 + 10, y0 + 14), title, font=font(13, True), fill=WHITE, anchor="lm")


def sd_frames():
    options = ["Как флэш-накопитель USB", "С проигрывателем CD/DVD"]
    frames = []
    # (pointer position, chosen option, button pressed)
    script = [((330, 360), None, False), ((240, 260), None, False), ((75, 205), None, False),
              ((75, 205), 1, False), ((75, 205), 1, False), ((200, 270), 1, False),
              ((300, 322), 1, False), ((300, 322), 1, True), ((300, 322), 1, True)]
    for (px, py), chosen, pressed in script:
        image, draw = frame()
        window(draw, (20, 40, 380, 350), "Съемный диск (E:)")
        f = font(14)
        draw.text((40, 90), "Как вы хотите использовать", font=f, fill=BLACK, anchor="lm")
        draw.text((40, 110), "данный диск?", font=f, fill=BLACK, anchor="lm")
        for k, text in enumerate(options):
            y = 160 + k * 45
            if chosen == k:
                draw.rectangle((40, y - 16, 360, y + 16), fill=(205, 225, 250))
            draw.ellipse((50, y - 8, 66, y + 8), fill=WHITE, outline=BLACK, width=2)
            if chosen == k:
                draw.ellipse((54, y - 4, 62, y + 4), fill=BLACK)
            draw.text((78, y), text, font=f, fill=BLACK, anchor="lm")
        fill = HIGHLIGHT if pressed else (225, 225, 225)
        draw.rounded_rectangle((255, 305, 360, 335), radius=4, fill=fill, outline=(90, 90, 90))
        draw.text((307, 320), "Далее", font=font(14, True), fill=WHITE if pressed else BLACK,
                  anchor="mm")
        pointer(draw, px, py, pressed)
        caption(draw, "Выберите «С проигрывателем CD/DVD»")
        frames.append(image)
    return frames


def file_icon(draw, x, y, name, selected=False):
    """A file in a file manager's icon view: a sheet with a folded corner and its name."""
    if selected:
        draw.rectangle((x - 38, y - 6, x + 38, y + 74), fill=(205, 225, 250))
    draw.polygon([(x - 18, y), (x + 8, y), (x + 18, y + 10), (x + 18, y + 46), (x - 18, y + 46)],
                 fill=WHITE, outline=(90, 90, 90))
    draw.polygon([(x + 8, y), (x + 8, y + 10), (x + 18, y + 10)], fill=(210, 210, 210),
                 outline=(90, 90, 90))
    draw.text((x, y + 60), name, font=font(12), fill=BLACK, anchor="mm")


def mount_frames():
    """A Linux desktop mounts the instrument's disk: a notice, then the file manager with the
    disk in its side bar, its folder /media/<user>/ZORBEL and the file archive.bin in it."""
    frames = []
    # (notice shown, file manager shown, pointer, disk chosen)
    script = [(True, False, (340, 290), False), (True, False, (340, 290), False),
              (False, True, (300, 300), False), (False, True, (150, 250), False),
              (False, True, (70, 204), False), (False, True, (70, 204), True),
              (False, True, (230, 190), True), (False, True, (230, 190), True)]
    for notice, manager, (px, py), chosen in script:
        image, draw = frame()
        if notice:
            draw.rounded_rectangle((60, 120, 340, 200), radius=10, fill=(50, 54, 60))
            draw.text((200, 145), "Подключен диск «ZORBEL»", font=font(14, True), fill=WHITE,
                      anchor="mm")
            draw.text((200, 173), "Съемный носитель USB", font=font(12), fill=(200, 200, 200),
                      anchor="mm")
        if manager:
            window(draw, (10, 30, 390, 350), "ZORBEL — Файлы" if chosen else "Домашняя папка")
            # The path of the folder shown.
            draw.rectangle((14, 60, 386, 82), fill=WHITE, outline=(160, 160, 160))
            draw.text((20, 71), "/media/user/ZORBEL" if chosen else "/home/user", font=font(12),
                      fill=BLACK, anchor="lm")
            # The side bar: the places and the instrument's disk with its eject mark.
            draw.rectangle((14, 86, 120, 346), fill=(232, 234, 238))
            for k, place in enumerate(["Домашняя", "Документы", "Загрузки"]):
                draw.text((22, 104 + k * 24), place, font=font(12), fill=BLACK, anchor="lm")
            draw.text((22, 180), "Устройства", font=font(11, True), fill=(90, 90, 90),
                      anchor="lm")
            if chosen:
                draw.rectangle((15, 193, 119, 215), fill=HIGHLIGHT)
            draw.text((22, 204), "ZORBEL", font=font(12, True), fill=WHITE if chosen else BLACK,
                      anchor="lm")
            draw.polygon([(102, 208), (110, 200), (118, 208)],
                         fill=WHITE if chosen else (90, 90, 90))
            if chosen:
                file_icon(draw, 190, 110, "archive.bin", selected=(px, py) == (230, 190))
            else:
                for k, name in enumerate(["Документы", "Загрузки"]):
                    x = 170 + k * 100
                    draw.rectangle((x - 22, 112, x + 22, 146), fill=(120, 160, 220),
                                   outline=(70, 100, 160))
                    draw.text((x, 170), name, font=font(12), fill=BLACK, anchor="mm")
        pointer(draw, px, py, chosen and (px, py) == (70, 204))
        caption(draw, "Диск прибора: /media/…/ZORBEL")
        frames.append(image)
    return frames


def open_frames():
    items = ["Открыть архив на приборе", "Открыть файл...", "Сохранить как...", "Закрыть файл",
             "Отчет", "Выйти"]
    frames = []
    # (pointer position, menu open, highlighted item, pressing)
    script = [((300, 300), False, None, False), ((120, 150), False, None, False),
              ((40, 70), False, None, False), ((40, 70), True, None, True),
              ((90, 110), True, 0, False), ((120, 98), True, 0, True), ((120, 98), True, 0, True)]
    for (px, py), menu_open, chosen, pressing in script:
        image, draw = frame()
        window(draw, (10, 30, 390, 360), "ЗОРБЕЛ")
        f = font(13)
        draw.rectangle((12, 57, 388, 80), fill=(250, 250, 250))
        for k, name in enumerate(["Файл", "Правка", "Экспорт", "Помощь"]):
            x = 20 + k * 75
            if k == 0 and menu_open:
                draw.rectangle((x - 6, 58, x + 45, 79), fill=HIGHLIGHT)
            draw.text((x, 68), name, font=f, fill=WHITE if (k == 0 and menu_open) else BLACK,
                      anchor="lm")
        if menu_open:
            draw.rectangle((14, 80, 250, 80 + 26 * len(items) + 6), fill=WHITE,
                           outline=(120, 120, 120))
            for k, text in enumerate(items):
                y = 96 + k * 26
                if chosen == k:
                    draw.rectangle((16, y - 12, 248, y + 12), fill=HIGHLIGHT)
                draw.text((26, y), text, font=f, fill=WHITE if chosen == k else BLACK, anchor="lm")
        pointer(draw, px, py, pressing)
        caption(draw, "Файл → Открыть архив на приборе")
        frames.append(image)
    return frames


def save_gif(name, frames, hold_last=1800, step=350):
    durations = [step] * (len(frames) - 1) + [hold_last]
    path = os.path.join(OUT, name)
    frames[0].save(path, format="GIF", save_all=True, append_images=frames[1:],
                   duration=durations, loop=0, optimize=False)
    print(path)


def logo():
    image = Image.new("RGB", (265, 57), WHITE)
    draw = ImageDraw.Draw(image)
    # The mark: an impact on a concrete block, with rings spreading from it.
    draw.rectangle((8, 30, 52, 50), fill=(170, 170, 170), outline=(110, 110, 110))
    draw.polygon([(24, 4), (36, 4), (33, 24), (27, 24)], fill=BODY)
    for r in (6, 11, 16):
        draw.arc((30 - r, 30 - r // 2, 30 + r, 30 + r // 2), 180, 360, fill=ACCENT, width=2)
    draw.text((62, 24), "ЗОРБЕЛ", font=font(30, True), fill=BODY_EDGE, anchor="lm")
    draw.text((64, 48), "Velmar  ·  измеритель прочности", font=font(10), fill=(90, 90, 90),
              anchor="lm")
    draw.rectangle((0, 0, 264, 56), outline=BODY_EDGE)
    path = os.path.join(OUT, "logo.png")
    image.save(path, format="PNG", optimize=False)
    print(path)


def main():
    os.makedirs(OUT, exist_ok=True)
    save_gif("conn.gmm", conn_frames())
    save_gif("power.gmm", power_frames())
    save_gif("sd.gmm", sd_frames())
    save_gif("mount.gmm", mount_frames())
    save_gif("open.gmm", open_frames())
    logo()
    return 0


if __name__ == "__main__":
    sys.exit(main())
