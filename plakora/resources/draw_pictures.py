#!/usr/bin/python3
"""Draws Plakora's pictures into plakora/resources/pictures/.

Every picture is drawn as shapes in its own units and rendered at four times
its pixel size, then reduced, once for the normal size and once for twice the
size (the "@2x" copies for screens at 2x). Photographs and banners become JPEG
files, toolbar strips Photoshop files with an alpha channel (written by
ImageMagick's convert from a PNG), the page buttons plain bitmaps on magenta,
the colour the toolbar builder makes transparent, and the Tip of the Day's
band a plain bitmap.

Run it again after changing a drawing: ./draw_pictures.py [OUTPUT_FOLDER]
Needs python3-pil and ImageMagick.
"""

import math
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SUPER = 4  # render factor before reducing

# The suite's colours.
INK = (38, 50, 72)
BLUE = (41, 110, 196)
BLUE_LIGHT = (120, 172, 232)
TEAL = (28, 140, 150)
ORANGE = (236, 138, 36)
GREEN = (52, 150, 64)
GREEN_LIGHT = (120, 200, 110)
RED = (204, 52, 46)
PAPER = (252, 252, 250)
PAPER_EDGE = (120, 128, 140)
YELLOW = (246, 196, 52)
FOLDER = (236, 180, 64)
FOLDER_DARK = (196, 136, 36)
GREY = (110, 116, 126)
SKY_TOP = (70, 130, 200)
SKY_BOTTOM = (190, 220, 245)


def font(size, bold=False):
    names = ["DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"]
    for folder in ["/usr/share/fonts/truetype/dejavu"]:
        for name in names:
            path = os.path.join(folder, name)
            if os.path.exists(path):
                return ImageFont.truetype(path, size)
    return ImageFont.load_default()


class Pen:
    """Draws in picture units on a canvas `scale` pixels per unit."""

    def __init__(self, image, scale):
        self.image = image
        self.draw = ImageDraw.Draw(image)
        self.s = scale

    def p(self, pts):
        return [(x * self.s, y * self.s) for x, y in pts]

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=1.0, radius=0):
        box = [x0 * self.s, y0 * self.s, x1 * self.s - 1, y1 * self.s - 1]
        w = max(1, round(width * self.s)) if outline else 0
        if radius:
            self.draw.rounded_rectangle(box, radius * self.s, fill=fill, outline=outline, width=w)
        else:
            self.draw.rectangle(box, fill=fill, outline=outline, width=w)

    def poly(self, pts, fill=None, outline=None, width=1.0):
        self.draw.polygon(self.p(pts), fill=fill)
        if outline:
            self.line(pts + [pts[0]], outline, width)

    def line(self, pts, colour, width=1.0):
        w = max(1, round(width * self.s))
        self.draw.line(self.p(pts), fill=colour, width=w, joint="curve")
        r = w / 2
        for x, y in self.p([pts[0], pts[-1]]):
            self.draw.ellipse([x - r, y - r, x + r, y + r], fill=colour)

    def ellipse(self, cx, cy, rx, ry, fill=None, outline=None, width=1.0):
        box = [(cx - rx) * self.s, (cy - ry) * self.s, (cx + rx) * self.s, (cy + ry) * self.s]
        w = max(1, round(width * self.s)) if outline else 0
        self.draw.ellipse(box, fill=fill, outline=outline, width=w)

    def arc(self, cx, cy, r, start, end, colour, width=1.0):
        """An arc from `start` to `end` degrees (clockwise on screen)."""
        steps = max(8, int(abs(end - start) / 4))
        pts = []
        for i in range(steps + 1):
            a = math.radians(start + (end - start) * i / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.line(pts, colour, width)
        return pts

    def arrow_head(self, tip, direction, size, colour):
        """A filled triangle pointing along `direction` (degrees) with its tip at `tip`."""
        a = math.radians(direction)
        back = (tip[0] - size * math.cos(a), tip[1] - size * math.sin(a))
        n = (-math.sin(a) * size * 0.62, math.cos(a) * size * 0.62)
        self.poly([tip, (back[0] + n[0], back[1] + n[1]), (back[0] - n[0], back[1] - n[1])],
                  fill=colour)

    def text(self, x, y, string, size, colour, bold=False, anchor="la"):
        self.draw.text((x * self.s, y * self.s), string, font=font(int(size * self.s), bold),
                       fill=colour, anchor=anchor)


def render(units_w, units_h, pixel_scale, painter, background=(0, 0, 0, 0), mode="RGBA"):
    """Renders `painter(pen)` for a picture units_w x units_h units at
    `pixel_scale` pixels per unit, supersampled."""
    scale = pixel_scale * SUPER
    big = Image.new(mode, (round(units_w * scale), round(units_h * scale)), background)
    painter(Pen(big, scale))
    size = (round(units_w * pixel_scale), round(units_h * pixel_scale))
    return big.resize(size, Image.LANCZOS if mode == "RGB" else Image.BOX)


# ---------------------------------------------------------------- toolbar pictures

def page(pen, x0, y0, x1, y1, fold=3.0):
    pen.poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], fill=PAPER,
             outline=PAPER_EDGE, width=1)
    pen.poly([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], fill=(214, 218, 226))


def photo(pen, x0, y0, x1, y1, frame=PAPER):
    pen.rect(x0, y0, x1, y1, fill=frame, outline=PAPER_EDGE, width=0.8)
    m = max(1.0, (x1 - x0) * 0.12)
    ix0, iy0, ix1, iy1 = x0 + m, y0 + m, x1 - m, y1 - m
    pen.rect(ix0, iy0, ix1, iy1, fill=SKY_BOTTOM)
    h = iy1 - iy0
    pen.poly([(ix0, iy1), (ix0 + (ix1 - ix0) * 0.35, iy0 + h * 0.45),
              (ix0 + (ix1 - ix0) * 0.6, iy0 + h * 0.75), (ix0 + (ix1 - ix0) * 0.78, iy0 + h * 0.55),
              (ix1, iy1)], fill=GREEN)
    pen.ellipse(ix0 + (ix1 - ix0) * 0.75, iy0 + h * 0.28, h * 0.14, h * 0.14, fill=YELLOW)


def rotate_icon(clockwise):
    def paint(pen):
        # A photograph with a curved arrow around its top.
        photo(pen, 6.5, 9, 17.5, 20)
        if clockwise:
            pts = pen.arc(12, 12.5, 8.5, 200, 330, BLUE, 2.2)
            pen.arrow_head((pts[-1][0] + 1.2, pts[-1][1] + 2.2), 60, 5.5, BLUE)
        else:
            pts = pen.arc(12, 12.5, 8.5, 340, 210, BLUE, 2.2)
            pen.arrow_head((pts[-1][0] - 1.2, pts[-1][1] + 2.2), 120, 5.5, BLUE)
    return paint


def portrait(pen):
    page(pen, 6, 2.5, 18, 21.5, fold=4)
    photo(pen, 8.5, 7, 15.5, 12.5)
    for y in (15, 17.5):
        pen.line([(8.5, y), (15.5, y)], (150, 160, 175), 1.1)


def landscape(pen):
    page(pen, 2.5, 6, 21.5, 18, fold=4)
    photo(pen, 5, 8.5, 12.5, 15.5)
    for y in (10, 12.5, 15):
        pen.line([(14.5, y), (19, y)], (150, 160, 175), 1.1)


def synchronize(pen):
    # A small and a large picture with arrows making them the same.
    photo(pen, 2, 11, 9, 18)
    photo(pen, 13, 5, 22, 14)
    pen.line([(10, 20.5), (21, 20.5)], ORANGE, 1.8)
    pen.arrow_head((23, 20.5), 0, 4, ORANGE)
    pen.arrow_head((8.5, 20.5), 180, 4, ORANGE)
    pen.line([(5.5, 9.5), (5.5, 4)], ORANGE, 1.8)
    pen.arrow_head((5.5, 2.2), 270, 4, ORANGE)


def auto_arrange(pen):
    page(pen, 3, 2.5, 19, 21.5, fold=3.5)
    photo(pen, 5, 5, 10.5, 10.5)
    photo(pen, 11.5, 7, 16.5, 11)
    photo(pen, 5, 12, 11, 19)
    photo(pen, 12, 13, 16.5, 17)
    # A sparkle: the arranger at work.
    cx, cy = 19.5, 5
    star = []
    for i in range(8):
        r = 4.3 if i % 2 == 0 else 1.3
        a = math.radians(-90 + i * 45)
        star.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    pen.poly(star, fill=ORANGE)


def printer(pen):
    # Paper going in, the printer's body, the print coming out.
    pen.rect(7, 2, 17, 9, fill=PAPER, outline=PAPER_EDGE, width=0.9)
    pen.rect(2.5, 8, 21.5, 17, fill=(196, 202, 212), outline=INK, width=1.1, radius=2)
    pen.rect(2.5, 13.5, 21.5, 17, fill=(150, 158, 172), radius=0)
    pen.rect(2.5, 8, 21.5, 17, outline=INK, width=1.1, radius=2)
    pen.ellipse(18.5, 10.8, 1.0, 1.0, fill=GREEN_LIGHT)
    pen.rect(6, 15, 18, 22, fill=PAPER, outline=PAPER_EDGE, width=0.9)
    photo(pen, 8, 16.5, 13, 20.5)


def preferences(pen):
    # A gear.
    cx, cy = 12, 12
    teeth = 8
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4) - math.pi / 2
        r = 10 if (i % 4) in (1, 2) else 7.4
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    pen.poly(pts, fill=GREY)
    pen.ellipse(cx, cy, 6.6, 6.6, fill=(150, 156, 168))
    pen.ellipse(cx, cy, 3.0, 3.0, fill=(0, 0, 0, 0))
    pen.poly(pts, outline=INK, width=0.9)
    pen.ellipse(cx, cy, 3.0, 3.0, outline=INK, width=0.9)


def set_button(pen):
    # A stack of pages and a check mark: apply the number of images per page.
    page(pen, 6, 2.5, 17, 16, fold=3)
    page(pen, 3.5, 5, 14.5, 18.5, fold=3)
    for y in (9, 11.5, 14):
        pen.line([(5.5, y), (11.5, y)], (150, 160, 175), 1.1)
    pen.line([(11, 16), (15, 20.5), (22, 10)], GREEN, 3.2)


def folder_shape(pen, x0, y0, x1, y1, open_=False):
    tab = (x1 - x0) * 0.4
    pen.poly([(x0, y0 + 1.5), (x0 + tab - 1, y0 + 1.5), (x0 + tab, y0 + 2.8), (x1, y0 + 2.8),
              (x1, y1), (x0, y1)], fill=FOLDER_DARK)
    if open_:
        pen.poly([(x0 + 2.2, y0 + 5.5), (x1 + 1.2, y0 + 5.5), (x1 - 1.2, y1), (x0, y1)],
                 fill=FOLDER)
    else:
        pen.rect(x0, y0 + 4.2, x1, y1, fill=FOLDER)


def up_icon(pen):
    folder_shape(pen, 1, 3.5, 15, 14)
    pen.line([(8, 12.5), (8, 7)], INK, 1.8)
    pen.arrow_head((8, 4.3), 270, 4.6, INK)


def back_icon(pen):
    pen.ellipse(8, 8, 7, 7, fill=GREEN)
    pen.line([(12, 8), (6.5, 8)], PAPER, 2.0)
    pen.arrow_head((3.6, 8), 180, 5, PAPER)


def forward_icon(pen):
    pen.ellipse(8, 8, 7, 7, fill=GREEN)
    pen.line([(4, 8), (9.5, 8)], PAPER, 2.0)
    pen.arrow_head((12.4, 8), 0, 5, PAPER)


def views_icon(pen):
    for x, y in ((1.5, 1.5), (9, 1.5), (1.5, 9), (9, 9)):
        pen.rect(x, y, x + 5.5, y + 5.5, fill=BLUE_LIGHT, outline=BLUE, width=1)


def open_folder_icon(pen):
    folder_shape(pen, 1, 3, 15, 14, open_=True)


def add_icon(pen):
    pen.ellipse(8, 8, 7, 7, fill=GREEN)
    pen.line([(8, 4), (8, 12)], PAPER, 2.2)
    pen.line([(4, 8), (12, 8)], PAPER, 2.2)


def remove_icon(pen):
    pen.ellipse(8, 8, 7, 7, fill=RED)
    pen.line([(5.2, 5.2), (10.8, 10.8)], PAPER, 2.2)
    pen.line([(10.8, 5.2), (5.2, 10.8)], PAPER, 2.2)


def view_type_icon(pen):
    # Thumbnails beside a list.
    pen.rect(1, 2, 7, 8, fill=BLUE_LIGHT, outline=BLUE, width=1)
    pen.rect(1, 9.5, 7, 15.5, fill=BLUE_LIGHT, outline=BLUE, width=1)
    for y in (3.5, 6.5, 11, 14):
        pen.line([(9, y), (15, y)], INK, 1.3)


def enhance_icon(pen):
    # A magic wand with sparkles.
    pen.line([(2.5, 13.5), (10.5, 5.5)], INK, 2.2)
    pen.line([(9, 7), (11.3, 4.7)], PAPER, 1.6)
    for cx, cy, r in ((12.5, 3.2, 2.8), (5, 3.5, 1.8), (13, 10.5, 1.8)):
        star = []
        for i in range(8):
            rr = r if i % 2 == 0 else r * 0.32
            a = math.radians(-90 + i * 45)
            star.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        pen.poly(star, fill=ORANGE)


def strip(painters, size, scale):
    """The button pictures side by side, one `size` x `size` square each."""
    out = Image.new("RGBA", (size * len(painters) * scale, size * scale), (0, 0, 0, 0))
    for i, painter in enumerate(painters):
        out.paste(render(size, size, scale, painter), (i * size * scale, 0))
    return out


TOOLBARS = {
    # id: (button size, pictures in button order)
    198: (24, [rotate_icon(False), rotate_icon(True), portrait, landscape, synchronize,
               auto_arrange, printer, preferences]),
    199: (16, [up_icon, back_icon, forward_icon, views_icon, open_folder_icon]),
    201: (24, [set_button]),
    202: (16, [add_icon, remove_icon]),
    203: (16, [view_type_icon]),
    208: (16, [enhance_icon]),
}


# ---------------------------------------------------------------- plain bitmaps

MAGENTA = (255, 0, 255)


def page_arrow(pointing_left, scale):
    """A hard-edged triangle on magenta: a plain bitmap has no alpha, so the
    edges are drawn on the pixel grid instead of smoothed."""
    n = 16 * scale
    image = Image.new("RGB", (n, n), MAGENTA)
    d = ImageDraw.Draw(image)
    # Rows of the triangle, widening towards the middle.
    top, bottom = 3 * scale, 13 * scale
    for y in range(top, bottom):
        half = (bottom - top) / 2
        dist = abs((y + 0.5) - (top + half))
        length = int(round((half - dist) * 1.4))
        if length <= 0:
            continue
        if pointing_left:
            x1 = 12 * scale - 1
            d.line([(x1 - length + 1, y), (x1, y)], fill=INK)
        else:
            x0 = 5 * scale
            d.line([(x0, y), (x0 + length - 1, y)], fill=INK)
    return image


# ---------------------------------------------------------------- photographs and banners

def gradient(pen, w, h, top, bottom):
    for y in range(int(h * pen.s)):
        t = y / max(1, h * pen.s - 1)
        c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        pen.draw.line([(0, y), (w * pen.s, y)], fill=c)


def print_sheet(pen, x, y, w, h, angle_shadow=True):
    if angle_shadow:
        pen.rect(x + 1.5, y + 1.5, x + w + 1.5, y + h + 1.5, fill=(0, 0, 0))
    pen.rect(x, y, x + w, y + h, fill=PAPER)


def landscape_photo(pen, x, y, w, h, hue=0):
    sky = [(92, 150, 214), (236, 150, 90), (120, 170, 200)][hue % 3]
    ground = [(64, 140, 72), (120, 84, 60), (52, 110, 130)][hue % 3]
    pen.rect(x, y, x + w, y + h, fill=sky)
    pen.poly([(x, y + h), (x, y + h * 0.62), (x + w * 0.3, y + h * 0.4), (x + w * 0.55, y + h * 0.66),
              (x + w * 0.75, y + h * 0.5), (x + w, y + h * 0.68), (x + w, y + h)], fill=ground)
    pen.ellipse(x + w * 0.78, y + h * 0.25, h * 0.1, h * 0.1, fill=(255, 236, 170))


def framed_photo(pen, x, y, w, h, hue):
    pen.rect(x + 0.8, y + 0.8, x + w + 0.8, y + h + 0.8, fill=(30, 40, 60))
    pen.rect(x, y, x + w, y + h, fill=PAPER)
    m = w * 0.06
    landscape_photo(pen, x + m, y + m, w - 2 * m, h - 2 * m, hue)


def watermark(pen):
    w, h = 164, 314
    gradient(pen, w, h, (24, 64, 120), (62, 150, 190))
    # Soft circles of light.
    for cx, cy, r, c in ((30, 40, 60, (40, 90, 150)), (140, 250, 80, (70, 160, 190))):
        pen.ellipse(cx, cy, r, r, fill=c)
    framed_photo(pen, 22, 70, 96, 72, 0)
    framed_photo(pen, 50, 150, 92, 68, 1)
    framed_photo(pen, 18, 226, 80, 60, 2)


def step_banner(step):
    def paint(pen):
        w, h = 480, 64
        gradient(pen, w, h, (28, 74, 134), (56, 132, 186))
        pen.ellipse(34, 32, 22, 22, fill=PAPER)
        pen.text(34, 33, str(step), 30, (28, 74, 134), bold=True, anchor="mm")
        if step == 1:
            # Photographs picked into a list.
            framed_photo(pen, 80, 12, 44, 36, 0)
            framed_photo(pen, 132, 16, 44, 36, 1)
            framed_photo(pen, 184, 12, 44, 36, 2)
            pen.line([(240, 32), (272, 32)], PAPER, 3)
            pen.arrow_head((282, 32), 0, 12, PAPER)
            for i in range(3):
                pen.rect(294, 12 + i * 14, 330, 22 + i * 14, fill=PAPER)
        else:
            # Photographs laid out on a page.
            pen.rect(82, 8, 150, 58, fill=PAPER)
            for x, y, ww, hh, hue in ((88, 13, 26, 20, 0), (118, 13, 26, 20, 1), (88, 36, 26, 17, 2),
                                      (118, 36, 26, 17, 0)):
                landscape_photo(pen, x, y, ww, hh, hue)
            pen.line([(160, 32), (192, 32)], PAPER, 3)
            pen.arrow_head((202, 32), 0, 12, PAPER)
            pen.rect(214, 16, 262, 48, fill=(196, 202, 212), radius=4)
            pen.rect(222, 8, 254, 18, fill=PAPER)
            pen.rect(222, 40, 254, 56, fill=PAPER)
    return paint


def splash(pen):
    w, h = 400, 240
    gradient(pen, w, h, (20, 52, 104), (52, 128, 182))
    pen.ellipse(330, 40, 110, 110, fill=(34, 78, 136))
    pen.ellipse(360, 200, 70, 70, fill=(64, 146, 190))
    framed_photo(pen, 244, 52, 116, 86, 1)
    framed_photo(pen, 266, 106, 116, 86, 0)
    pen.text(24, 66, "Plakora", 42, PAPER, bold=True)
    pen.text(26, 122, "Photo printing, laid out", 15, (210, 228, 246))
    pen.line([(26, 150), (196, 150)], ORANGE, 2.5)
    pen.text(26, 200, "Quorvelle", 13, (170, 200, 230), bold=True)


def tip_band(pen):
    """The Tip of the Day's band: a light bulb at the left and a band that
    fades out to the white of the tip's frame under "Did you know..."."""
    w, h = 160, 48
    for x in range(int(w * pen.s)):
        t = min(1.0, x / (w * pen.s * 0.95))
        c = tuple(int(a + (b - a) * t) for a, b in zip((214, 230, 248), (255, 255, 255)))
        pen.draw.line([(x, 0), (x, h * pen.s)], fill=c)
    cx, cy = 24, 20
    for i in range(12):
        a = math.radians(i * 30)
        if 60 < i * 30 < 120:
            continue  # no rays below, where the base is
        pen.line([(cx + 12.5 * math.cos(a), cy + 12.5 * math.sin(a)),
                  (cx + 16 * math.cos(a), cy + 16 * math.sin(a))], ORANGE, 1.6)
    pen.ellipse(cx, cy, 9, 9, fill=YELLOW, outline=FOLDER_DARK, width=1.2)
    pen.poly([(cx - 5, cy + 6), (cx + 5, cy + 6), (cx + 4, cy + 13), (cx - 4, cy + 13)], fill=YELLOW)
    pen.rect(cx - 4.5, cy + 13, cx + 4.5, cy + 19, fill=GREY, radius=1)
    for y in (cy + 15, cy + 17):
        pen.line([(cx - 4, y), (cx + 4, y)], (190, 194, 202), 0.8)
    pen.ellipse(cx - 3, cy - 3, 2.5, 3.5, fill=(255, 244, 200))


JPEGS = {
    # id: (width, height, painter)
    168: (164, 314, watermark),
    176: (480, 64, step_banner(1)),
    177: (480, 64, step_banner(2)),
    178: (400, 240, splash),
}


def suffix(scale):
    return "" if scale == 1 else "@%dx" % scale


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "pictures")
    os.makedirs(out, exist_ok=True)
    for scale in (1, 2):
        for pid, (w, h, painter) in JPEGS.items():
            image = render(w, h, scale, painter, background=(255, 255, 255), mode="RGB")
            image.save(os.path.join(out, "%d%s.jpg" % (pid, suffix(scale))), quality=88,
                       optimize=True)
        for pid, (size, painters) in TOOLBARS.items():
            image = strip(painters, size, scale)
            with tempfile.TemporaryDirectory() as tmp:
                png = os.path.join(tmp, "strip.png")
                image.save(png)
                psd = os.path.join(out, "%d%s.psd" % (pid, suffix(scale)))
                subprocess.run(["convert", png, "-compress", "RLE", psd], check=True)
        for pid, left in ((195, True), (196, False)):
            page_arrow(left, scale).save(os.path.join(out, "%d%s.bmp" % (pid, suffix(scale))))
        # Few colours: an 8-bit bitmap keeps the file small.
        band = render(160, 48, scale, tip_band, background=(255, 255, 255), mode="RGB")
        band.quantize(64, dither=Image.Dither.NONE).save(os.path.join(out, "103%s.bmp" % suffix(scale)))


if __name__ == "__main__":
    main()
