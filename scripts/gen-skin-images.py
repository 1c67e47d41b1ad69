#!/usr/bin/python3
"""Draws the skin pictures and the window icon.

usage: gen-skin-images.py SKIN_DIR ICON_FILE [--sheet PNG] [--preview PNG [--skins DIR]]

Everything is drawn at 4x and reduced with an area filter on premultiplied
alpha, so edges are smooth, 1-px borders on the 4x grid stay crisp and
transparent edges carry no dark fringe. Each picture comes in two sets: NAME.png
at the skins' 96-DPI size and NAME@2x.png at twice that, for high-DPI screens
(the toolkit reduces the 2x set for the scales between). Run with Debian's /usr/bin/python3
(Pillow from python3-pil); with Debian's zopfli on PATH the PNGs' pixel data is
deflated by it, as the committed pictures are.
"""
import argparse
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

S = 4  # supersampling factor
OUT = 1  # the picture set being made: 1 or 2 output pixels per skin pixel
FONT_FILE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

# One calm palette for every window.
PRIMARY = (52, 120, 230)
PRIMARY_HOT = (84, 146, 242)
PRIMARY_DOWN = (36, 96, 198)
BAND = (47, 108, 214)         # header bands under white text
BAND_DEEP = (40, 94, 190)
TEAL = (32, 178, 160)
INK = (51, 56, 66)
SLATE = (104, 115, 133)
LINE = (228, 233, 241)
BORDER = (196, 205, 219)
BOX_BORDER = (174, 185, 201)
TINT = (242, 246, 254)
TINT_DEEP = (229, 237, 252)
FOOTER = (247, 249, 252)
WHITE = (255, 255, 255)
RED = (229, 72, 77)
RED_DOWN = (196, 52, 58)
SHADOW = (20, 40, 80)

# Window backgrounds keep a transparent margin for their drop shadow: the
# skins' inset (left, top, right, bottom).
CARD_INSET = (5, 2, 5, 8)
CARD_RADIUS = 8


def rgba(c, a=255):
    return (c[0], c[1], c[2], a)


def font(px):
    return ImageFont.truetype(FONT_FILE, int(px * S))


class Pic:
    """A picture drawn at S times its size; coordinates are given in target pixels."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))

    def layer(self):
        return Pic(self.w, self.h)

    def paste(self, other):
        self.img = Image.alpha_composite(self.img, other.img)

    @staticmethod
    def box(b):
        return [round(v * S) for v in b]

    def draw(self):
        return ImageDraw.Draw(self.img)

    def _over(self, paint):
        """ImageDraw replaces pixels; shapes are blended over what is there instead."""
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        paint(ImageDraw.Draw(layer))
        self.img = Image.alpha_composite(self.img, layer)

    def rrect(self, b, r, fill):
        self._over(lambda d: d.rounded_rectangle(self.box(b), radius=r * S, fill=fill))

    def framed(self, b, r, border, fill, width=1):
        """Rounded rectangle with a crisp border of `width` pixels."""
        l, t, rr, bb = b
        inner = self.box((l + width, t + width, rr - width, bb - width))
        ir = max(r - width, 0) * S

        def ring(d):
            d.rounded_rectangle(self.box(b), radius=r * S, fill=border)
            d.rounded_rectangle(inner, radius=ir, fill=(0, 0, 0, 0))
        self._over(ring)
        self._over(lambda d: d.rounded_rectangle(inner, radius=ir, fill=fill))

    def ellipse(self, b, fill=None, outline=None, width=0):
        self._over(lambda d: d.ellipse(self.box(b), fill=fill, outline=outline, width=round(width * S)))

    def arc(self, b, start, end, fill, width):
        self._over(lambda d: d.arc(self.box(b), start, end, fill=fill, width=round(width * S)))

    def polygon(self, pts, fill):
        self._over(lambda d: d.polygon([(x * S, y * S) for x, y in pts], fill=fill))

    def lines(self, pts, fill, width):
        def paint(d):
            d.line([(x * S, y * S) for x, y in pts], fill=fill, width=round(width * S), joint="curve")
            r = width * S / 2  # round caps
            for x, y in (pts[0], pts[-1]):
                d.ellipse((x * S - r, y * S - r, x * S + r, y * S + r), fill=fill)
        self._over(paint)

    def rect(self, b, fill):
        l, t, r, bb = self.box(b)
        self._over(lambda d: d.rectangle((l, t, r - 1, bb - 1), fill=fill))

    def text(self, xy, s, px, fill, anchor="mm", stroke=0):
        self._over(lambda d: d.text((xy[0] * S, xy[1] * S), s, font=font(px), fill=fill, anchor=anchor,
                                    stroke_width=round(stroke * S), stroke_fill=fill))

    def text_width(self, s, px):
        return self.draw().textlength(s, font=font(px)) / S

    def mask_with(self, mask):
        """Keeps only what lies inside `mask` (an L image at S scale)."""
        a = self.img.getchannel("A")
        a = Image.composite(a, Image.new("L", a.size, 0), mask)
        self.img.putalpha(a)

    def result(self):
        small = self.img.convert("RGBa").resize((self.w * OUT, self.h * OUT), Image.BOX)
        return small.convert("RGBA")


def card_mask(w, h, inset=CARD_INSET, radius=CARD_RADIUS):
    m = Image.new("L", (w * S, h * S), 0)
    l, t, r, b = inset
    ImageDraw.Draw(m).rounded_rectangle((l * S, t * S, (w - r) * S - 1, (h - b) * S - 1), radius=radius * S, fill=255)
    return m


def window_background(w, h, paint):
    """A card with a soft drop shadow; `paint` draws the card's content (clipped to it)."""
    l, t, r, b = CARD_INSET
    k = OUT
    shadow = Image.new("RGBA", (w * k, h * k), rgba(SHADOW, 0))
    sm = Image.new("L", (w * k, h * k), 0)
    ImageDraw.Draw(sm).rounded_rectangle((l * k, (t + 2) * k, (w - r) * k - 1, (h - b + 2) * k - 1),
                                         radius=CARD_RADIUS * k, fill=70)
    sm = sm.filter(ImageFilter.GaussianBlur(2.6 * k))
    shadow.putalpha(sm)

    card = Pic(w, h)
    paint(card)
    mask = card_mask(w, h)
    card.mask_with(mask)
    # Crisp 1-px outline that keeps the card apart from light desktops.
    edge = Pic(w, h)
    edge.img.paste(rgba(SHADOW, 40), (0, 0), mask)
    inner = card_mask(w, h, (l + 1, t + 1, r + 1, b + 1), CARD_RADIUS - 1)
    hole = Image.new("RGBA", edge.img.size, (0, 0, 0, 0))
    edge.img.paste(hole, (0, 0), inner)
    out = Image.alpha_composite(shadow, edge.result())
    return Image.alpha_composite(out, card.result())


# ---------------------------------------------------------------- backgrounds

def soft_decor(p, w, top, bottom):
    """Large pale circles in the tinted header of the installer pages; white below it."""
    p.rect((0, top, w, bottom), rgba(TINT))
    p.ellipse((-70, -110, 170, 130), fill=rgba(TINT_DEEP))
    p.ellipse((400, 150, 600, 350), fill=rgba(TINT_DEEP))
    p.ellipse((438, 36, 458, 56), fill=rgba(PRIMARY, 38))
    p.ellipse((52, 236, 64, 248), fill=rgba(TEAL, 48))
    p.ellipse((470, 120, 478, 128), fill=rgba(PRIMARY, 48))
    p.rect((0, bottom, w, p.h), rgba(WHITE))
    p.rect((0, bottom, w, bottom + 1), rgba(LINE))


def bk_inst_finish():
    w, h = 520, 391

    def paint(p):
        p.rect((0, 0, w, h), rgba(WHITE))
        soft_decor(p, w, 0, 300)
    return window_background(w, h, paint)


def keyboard(p, cx, top):
    """A flat keyboard with the product's key lit."""
    key, gap, pad = 15, 4, 10
    rows = (12, 11, 10)
    kw = rows[0] * key + (rows[0] - 1) * gap + 2 * pad
    kh = 4 * key + 3 * gap + 2 * pad - 5
    l = cx - kw / 2
    p.framed((l, top, l + kw, top + kh), 10, rgba(BORDER), rgba(WHITE))
    for ri, n in enumerate(rows):
        width = n * key + (n - 1) * gap
        x0 = cx - width / 2 + ri * 3
        y = top + pad + ri * (key + gap)
        for i in range(n):
            x = x0 + i * (key + gap)
            lit = ri == 1 and i == 4
            p.rrect((x, y, x + key, y + key), 3, rgba(PRIMARY) if lit else rgba(TINT_DEEP))
            if lit:
                p.text((x + key / 2, y + key / 2 + 0.5), "五", 12, rgba(WHITE))
    sy = top + pad + 3 * (key + gap)
    p.rrect((cx - 64, sy, cx + 64, sy + 10), 3, rgba(TINT_DEEP))


def bk_inst_on():
    w, h = 520, 391

    def paint(p):
        p.rect((0, 0, w, h), rgba(WHITE))
        soft_decor(p, w, 0, 300)
        keyboard(p, 260, 64)
        # speed lines to the keyboard's left
        for i, (x0, y) in enumerate(((98, 92), (84, 106), (104, 120))):
            p.lines([(x0, y), (x0 + 30 - 6 * i, y)], rgba(PRIMARY, 110 - 25 * i), 3)
        # track under the progress bar (35,336 440 x 8)
        p.rrect((35, 336, 475, 344), 4, rgba((226, 232, 242)))
    return window_background(w, h, paint)


def bk_uninst():
    # White texts run down to y 228 (the reasons, the feedback field, and the
    # running and finish texts at 49,192), dark ones start at 282: the band
    # ends between them.
    w, h = 498, 342
    band = 268

    def paint(p):
        p.rect((0, 0, w, h), rgba(FOOTER))
        p.rect((0, 0, w, band), rgba(BAND))
        p.ellipse((330, -120, 560, 110), fill=rgba(WHITE, 16))
        p.ellipse((-70, 170, 110, 350), fill=rgba(WHITE, 12))
        p.ellipse((446, 214, 462, 230), fill=rgba(WHITE, 30))
        p.rect((0, band, w, h), rgba(FOOTER))
    return window_background(w, h, paint)


def box_bk():
    w, h = 353, 180

    def paint(p):
        p.rect((0, 0, w, h), rgba(WHITE))
        p.rect((0, 0, w, 31), rgba(BAND))
        p.ellipse((250, -70, 360, 40), fill=rgba(WHITE, 16))
        p.rect((0, 114, w, h), rgba(FOOTER))
        p.rect((0, 114, w, 115), rgba(LINE))
    return window_background(w, h, paint)


# ---------------------------------------------------------------- logo and pictures

def logo(size, detail=True):
    p = Pic(size, size)
    u = size / 118.0
    m = 4 * u
    p.rrect((m, m, size - m, size - m), 28 * u, rgba(PRIMARY))
    # a lighter fold in the top-left corner gives the flat square some depth
    fold = p.layer()
    fold.polygon([(m, m), (size * 0.72, m), (m, size * 0.72)], rgba(WHITE, 26))
    sq = Image.new("L", p.img.size, 0)
    ImageDraw.Draw(sq).rounded_rectangle(Pic.box((m, m, size - m, size - m)), radius=28 * u * S, fill=255)
    fold.mask_with(sq)
    p.paste(fold)
    glyph_px = 66 * u if detail else 78 * u
    p.text((size / 2 - (4 * u if detail else 0), size / 2 + (1 * u)), "五", glyph_px, rgba(WHITE),
           stroke=(1.6 * u if size >= 32 else 0.6 * u))
    if detail:
        # speed badge: a teal disc with a lightning bolt
        cx, cy, r = 88 * u, 88 * u, 19 * u
        p.ellipse((cx - r - 3 * u, cy - r - 3 * u, cx + r + 3 * u, cy + r + 3 * u), fill=rgba(PRIMARY))
        p.ellipse((cx - r, cy - r, cx + r, cy + r), fill=rgba(TEAL))
        bolt = [(4, -13), (-7, 2), (-1, 2), (-4, 13), (7, -3), (1, -3)]
        p.polygon([(cx + x * u, cy + y * u) for x, y in bolt], rgba(WHITE))
    return p.result()


def lb_start_page():
    w, h = 326, 58
    p = Pic(w, h)
    title = "极速五笔  快人一步"
    p.text((w / 2, 20), title, 24, rgba(INK), stroke=0.35)
    sub = "精准  ·  流畅  ·  安心"
    p.text((w / 2, 46), sub, 12, rgba(SLATE))
    tw = p.text_width(sub, 12)
    for side in (-1, 1):
        x = w / 2 + side * (tw / 2 + 12)
        p.lines([(x, 46), (x + side * 34, 46)], rgba(PRIMARY, 120), 1.2)
    return p.result()


def banner(text, icon):
    w, h = 348, 33
    p = Pic(w, h)
    px = 16
    tw = p.text_width(text, px)
    icon_w = 22 if icon else 0
    x0 = (w - tw - icon_w - (8 if icon else 0)) / 2
    if icon == "check":
        cy = h / 2
        p.ellipse((x0, cy - 11, x0 + 22, cy + 11), fill=rgba(TEAL))
        p.lines([(x0 + 6, cy + 0.5), (x0 + 9.8, cy + 4.2), (x0 + 16.2, cy - 3.8)], rgba(WHITE), 2.2)
        x0 += icon_w + 8
    p.text((x0, h / 2 + 0.5), text, px, rgba(PRIMARY_DOWN if icon != "check" else INK), anchor="lm", stroke=0.2)
    return p.result()


def lb_inst_on():
    return banner("正在为您安装极速五笔，请稍候", None)


def lb_inst_finish():
    return banner("安装完成，开始极速输入吧！", "check")


def chevron(up):
    p = Pic(21, 21)
    p.ellipse((1.5, 1.5, 19.5, 19.5), outline=rgba(SLATE), width=1.2)
    y = 9 if not up else 12
    d = 3 if not up else -3
    p.lines([(6.8, y), (10.5, y + d), (14.2, y)], rgba(SLATE), 1.6)
    return p.result()


def pill_button(w, h, fill, border=None, radius=None):
    p = Pic(w, h)
    r = h / 2 if radius is None else radius
    if border:
        p.framed((0, 0, w, h), r, rgba(border), rgba(fill))
    else:
        p.rrect((0, 0, w, h), r, rgba(fill))
    return p.result()


def title_button(kind, state):
    """Minimise and close: a disc that reads on white pages and on the blue bands."""
    p = Pic(23, 23)
    discs = {
        ("min", "norm"): rgba(WHITE, 110), ("min", "hove"): rgba((233, 239, 248), 245),
        ("min", "down"): rgba((214, 223, 238), 255),
        ("close", "norm"): rgba(WHITE, 110), ("close", "hove"): rgba(RED), ("close", "down"): rgba(RED_DOWN),
    }
    p.ellipse((1, 1, 22, 22), fill=discs[(kind, state)])
    glyph = rgba(WHITE) if kind == "close" and state != "norm" else rgba((58, 68, 84))
    if kind == "min":
        p.rect((7, 11, 16, 13), glyph)
    else:
        p.lines([(7.8, 7.8), (15.2, 15.2)], glyph, 1.7)
        p.lines([(15.2, 7.8), (7.8, 15.2)], glyph, 1.7)
    return p.result()


def check_box(state, on_band):
    p = Pic(15, 15)
    if not on_band:
        looks = {"norm": (BOX_BORDER, WHITE), "hove": (PRIMARY, (238, 244, 254)), "down": (PRIMARY, PRIMARY)}
        border, fill = looks[state]
        p.framed((0, 0, 15, 15), 3, rgba(border), rgba(fill))
        mark = rgba(WHITE)
    else:
        looks = {"norm": (rgba(WHITE, 220), rgba(WHITE, 28)), "hove": (rgba(WHITE), rgba(WHITE, 70)),
                 "down": (rgba(WHITE), rgba(WHITE))}
        border, fill = looks[state]
        p.framed((0, 0, 15, 15), 3, border, fill)
        mark = rgba(BAND)
    if state == "down":
        p.lines([(3.6, 7.6), (6.3, 10.3), (11.4, 4.6)], mark, 1.7)
    return p.result()


def path_field(hot):
    w, h = 366, 34
    p = Pic(w, h)
    border = PRIMARY if hot else BORDER
    p.framed((0, 0, w, h), 4, rgba(border), rgba(WHITE))
    # divider and folder glyph in the part the edit field leaves free
    p.rect((338, 7, 339, 27), rgba(LINE))
    ink = rgba(PRIMARY if hot else SLATE)
    l, t = 344, 11
    p.polygon([(l, t + 1), (l + 5, t + 1), (l + 7, t + 3), (l + 15, t + 3), (l + 15, t + 13), (l, t + 13)], ink)
    p.rect((l + 1.5, t + 5.5, l + 13.5, t + 11.5), rgba(WHITE))
    return p.result()


def prg_full():
    w, h = 443, 9
    p = Pic(w, h)
    # Only the top 8 rows show in the 8-px bar; the bar is cut from the left.
    p.rrect((0, 0, w, 8), 4, rgba(PRIMARY))
    stripes = p.layer()
    for x in range(-8, w + 8, 12):
        stripes.polygon([(x, 8), (x + 6, 0), (x + 10, 0), (x + 4, 8)], rgba(WHITE, 30))
    bar = Image.new("L", p.img.size, 0)
    ImageDraw.Draw(bar).rounded_rectangle(Pic.box((0, 0, w, 8)), radius=4 * S, fill=255)
    stripes.mask_with(bar)
    p.paste(stripes)
    p.rect((4, 0.0, w - 4, 1), rgba(WHITE, 40))
    return p.result()


def lb_box_tip():
    p = Pic(35, 35)
    p.ellipse((1, 1, 34, 34), fill=rgba(PRIMARY))
    p.ellipse((15.5, 8, 19.5, 12), fill=rgba(WHITE))
    p.rrect((15.6, 14.5, 19.4, 27), 1.9, rgba(WHITE))
    return p.result()


def face(kind):
    p = Pic(72, 72)
    p.ellipse((4, 4, 68, 68), fill=rgba(WHITE, 40))
    p.ellipse((9, 9, 63, 63), fill=rgba(WHITE))
    ink = rgba(BAND)
    if kind == "sad":
        p.ellipse((24, 28, 30, 34), fill=ink)
        p.ellipse((42, 28, 48, 34), fill=ink)
        p.lines([(22, 24), (29, 21.5)], ink, 2)
        p.lines([(43, 21.5), (50, 24)], ink, 2)
        # frown: an arc
        p.arc((25, 42, 47, 58), 200, 340, ink, 2.6)
        p.polygon([(50, 36), (47.5, 41), (50, 43.5), (52.5, 41)], rgba((120, 180, 250)))
    else:
        p.lines([(23, 37), (32, 46), (50, 27)], ink, 4.2)
    return p.result()


def png_bytes(im):
    out = io.BytesIO()
    im.save(out, format="PNG", optimize=True)
    return out.getvalue()


def png_chunks(data):
    pos = 8
    while pos < len(data):
        n, kind = struct.unpack_from(">I4s", data, pos)
        yield kind, data[pos + 8:pos + 8 + n]
        pos += 12 + n


def zopfli_png(data):
    """The same PNG with its pixel data deflated by zopfli: the filtered rows are
    the same bytes, so the pixels are too; about a tenth smaller than Pillow's
    best. Unchanged without zopfli or when it does not pay."""
    if not shutil.which("zopfli"):
        return data
    chunks = list(png_chunks(data))
    rows = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    with tempfile.NamedTemporaryFile() as f:
        f.write(rows)
        f.flush()
        packed = subprocess.run(["zopfli", "--zlib", "-c", "--i15", f.name],
                                stdout=subprocess.PIPE, check=True).stdout
    if zlib.decompress(packed) != rows:
        raise RuntimeError("zopfli output does not inflate to the rows")
    out = [data[:8]]
    for kind, body in chunks:
        if kind == b"IDAT":
            if packed is None:
                continue
            body, packed = packed, None
        out.append(struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body)))
    new = b"".join(out)
    return new if len(new) < len(data) else data


def zopfli_all(blobs):
    with ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        return list(pool.map(zopfli_png, blobs))


def compact_png(im, tolerance=2):
    """The smaller of the truecolour PNG and a 256-colour one (palette with
    alpha) whose premultiplied pixels stay within `tolerance` levels of the
    picture: the flat-coloured pictures lose nothing that shows."""
    plain = png_bytes(im)
    try:
        few = im.quantize(256, method=Image.LIBIMAGEQUANT, dither=Image.NONE)
    except (ValueError, OSError):  # a Pillow without libimagequant
        return plain
    diff = ImageChops.difference(im.convert("RGBa"), few.convert("RGBA").convert("RGBa"))
    if max(hi for _, hi in diff.getextrema()) > tolerance:
        return plain
    packed = png_bytes(few)
    return packed if len(packed) < len(plain) else plain


def hi_dpi_name(name):
    """The 2x set's entry for a picture: the same name with "@2x" before the extension."""
    stem, ext = os.path.splitext(name)
    return f"{stem}@2x{ext}"


def build_set(k):
    global OUT
    OUT = k
    try:
        return build_all()
    finally:
        OUT = 1


def build_all():
    imgs = {}
    imgs["bk_inst_finish.png"] = bk_inst_finish()
    imgs["bk_inst_on.png"] = bk_inst_on()
    imgs["bk_uninst.png"] = bk_uninst()
    imgs["box_bk.png"] = box_bk()
    imgs["lb_start_logo.png"] = logo(118)
    imgs["lb_start_page.png"] = lb_start_page()
    imgs["lb_inst_on.png"] = lb_inst_on()
    imgs["lb_inst_finish.png"] = lb_inst_finish()
    imgs["btnCustomDown.png"] = chevron(False)
    imgs["btnCustomUp.png"] = chevron(True)
    for state, colour in (("norm", PRIMARY), ("hove", PRIMARY_HOT), ("down", PRIMARY_DOWN)):
        imgs[f"btn_inst_now_{state}.png"] = pill_button(150, 42, colour)
        imgs[f"btn_inst_finish_{state}.png"] = pill_button(100, 34, colour)
    imgs["btn_uninst.png"] = pill_button(100, 34, WHITE, BORDER)
    for state in ("norm", "hove", "down"):
        imgs[f"btn_min_{state}.png"] = title_button("min", state)
        imgs[f"btn_close_{state}.png"] = title_button("close", state)
    box_looks = {"norm": (WHITE, BORDER), "hove": (TINT, PRIMARY), "down": ((221, 232, 251), PRIMARY_DOWN)}
    for state, (fill, border) in box_looks.items():
        imgs[f"btn_box_{state}.png"] = pill_button(84, 36, fill, border, radius=4)
    for state in ("norm", "hove", "down"):
        imgs[f"ck_{state}.png"] = check_box(state, False)
        imgs[f"uninstall_{state}.png"] = check_box(state, True)
    imgs["comb_norm.png"] = path_field(False)
    imgs["comb_hove.png"] = path_field(True)
    imgs["prg_full.png"] = prg_full()
    imgs["lb_box_tip.png"] = lb_box_tip()
    imgs["lb_sad.png"] = face("sad")
    imgs["lb_finish.png"] = face("finish")
    return imgs


ICON_SIZES = (128, 96, 72, 64, 48, 32, 24, 16)
# Frames this size and up are stored as PNG (Vista and later read them, and
# they are most of the icon's bytes); the small ones stay plain 32-bit bitmaps.
ICON_PNG_FROM = 64


def icon_frame(im):
    buf = io.BytesIO()
    if im.width >= ICON_PNG_FROM:
        im.save(buf, format="PNG", optimize=True)
        return buf.getvalue()
    im.save(buf, format="ICO", sizes=[im.size], bitmap_format="bmp")
    data = buf.getvalue()
    _, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
    return data[offset:offset + size]


def write_icon(path):
    frames = [icon_frame(logo(s, detail=s >= 32)) for s in ICON_SIZES]
    frames = [zopfli_png(f) if f.startswith(b"\x89PNG") else f for f in frames]
    out = struct.pack("<HHH", 0, 1, len(frames))
    offset = len(out) + 16 * len(frames)
    for s, data in zip(ICON_SIZES, frames):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(out + b"".join(frames))
    os.replace(tmp, path)


def contact_sheet(imgs, path):
    pad, label_h, col_w = 14, 16, 540
    small = ImageFont.truetype(FONT_FILE, 11)
    d0 = ImageDraw.Draw(Image.new("L", (1, 1)))
    x = y = pad
    row_h = 0
    places = []
    for name, im in imgs.items():
        w, h = im.size
        if x + w > col_w * 2 and x > pad:
            x, y = pad, y + row_h + label_h + pad
            row_h = 0
        places.append((name, x, y))
        x += max(w, int(d0.textlength(f"{name} {w}x{h}", font=small))) + pad
        row_h = max(row_h, h)
    sheet_h = y + row_h + label_h + pad
    sheet = Image.new("RGBA", (col_w * 2 + pad, sheet_h), (255, 255, 255, 255))
    d = ImageDraw.Draw(sheet)
    # checker shows the alpha; a blue strip shows the pictures made for the bands
    for cy in range(0, sheet_h, 8):
        for cx in range(0, sheet.width, 8):
            if (cx // 8 + cy // 8) % 2:
                d.rectangle((cx, cy, cx + 7, cy + 7), fill=(226, 228, 232, 255))
    for name, px, py in places:
        im = imgs[name]
        if name.startswith(("uninstall_", "lb_sad", "lb_finish")):
            d.rectangle((px - 3, py - 3, px + im.width + 2, py + im.height + 2), fill=rgba(BAND))
        sheet.alpha_composite(im, (px, py))
        d.text((px, py + im.height + 2), f"{name} {im.width}x{im.height}", font=small, fill=(40, 40, 40, 255))
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    sheet.convert("RGB").save(path)


# ---------------------------------------------------------------- previews

def _nums(v):
    return [int(x) for x in v.split(",")]


def _image_items(v):
    """An image text: a bare entry name or key='value' items."""
    if "=" not in v:
        return {"file": v}
    out = {}
    for part in v.split("' "):
        if "='" in part:
            k, val = part.split("='", 1)
            out[k.strip()] = val.rstrip("'")
    return out


def _draw_image(canvas, imgs, value, box, cut=None):
    items = _image_items(value)
    im = imgs.get(items.get("file"))
    if im is None:
        return
    l, t, r, b = box
    if "source" in items:
        im = im.crop(tuple(_nums(items["source"])))
    if cut is not None:
        im = im.crop((0, 0, max(cut, 1), im.height))
    if "dest" in items:
        dl, dt, dr, db = _nums(items["dest"])
        l, t, r, b = l + dl, t + dt, l + dr, t + db
    if r - l <= 0 or b - t <= 0:
        return
    if im.size != (r - l, b - t):
        im = im.resize((r - l, b - t), Image.LANCZOS)
    canvas.alpha_composite(im, (l, t))


def _colour(v, default=(0, 0, 0, 255)):
    if not v:
        return default
    v = v.lstrip("#")
    if len(v) == 6:
        return (int(v[0:2], 16), int(v[2:4], 16), int(v[4:6], 16), 255)
    return (int(v[2:4], 16), int(v[4:6], 16), int(v[6:8], 16), int(v[0:2], 16))


def preview(skin_dir, imgs, xml_name, shown=None, selected=None, progress=None, attrs=None):
    """Draws the window roughly as the toolkit will: pictures, texts, initial visibility."""
    import xml.etree.ElementTree as ET
    shown, selected = shown or {}, selected or {}
    root = ET.parse(os.path.join(skin_dir, xml_name)).getroot()
    for e in root.iter():
        for k, v in (attrs or {}).get(e.get("name"), {}).items():
            e.set(k, v)
    w, h = _nums(root.get("size"))
    fonts = [(int(f.get("size")), f.get("bold") == "true") for f in root.findall("Font")]
    canvas = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(canvas)

    def visible(e):
        return shown.get(e.get("name"), e.get("visible", "true") == "true")

    def text(e, box, default_align):
        raw = e.get("text") or ""
        underline = "<u>" in raw
        t = raw.replace("<u>", "").replace("</u>", "")
        if not t:
            return
        size, bold = fonts[int(e.get("font", "0"))]
        f = ImageFont.truetype(FONT_FILE, size)
        pl, pt, pr, pb = _nums(e.get("textpadding", "0,0,0,0"))
        l, tp, r, b = box[0] + pl, box[1] + pt, box[2] - pr, box[3] - pb
        align = e.get("align", default_align)
        tw = d.textlength(t, font=f)
        x = {"left": l, "right": r - tw, "center": (l + r - tw) / 2}[align]
        y = (tp + b) / 2
        col = _colour(e.get("textcolor"))
        d.text((x, y), t, font=f, fill=col, anchor="lm", stroke_width=1 if bold else 0, stroke_fill=col)
        if underline:
            d.line((x, y + size / 2, x + tw, y + size / 2), fill=col, width=1)

    def walk(parent, ox, oy):
        for e in parent:
            if e.tag == "Font" or not visible(e):
                continue
            if e.get("float") == "true":
                l, t = _nums(e.get("pos"))[:2]
                cw, ch = int(e.get("width", w)), int(e.get("height", h))
            elif parent is root:
                l, t, cw, ch = 0, 0, w, h  # the root layout takes the client area
            else:
                l, t, cw, ch = 0, 0, int(e.get("width", w)), int(e.get("height", h))
            box = (ox + l, oy + t, ox + l + cw, oy + t + ch)
            if e.get("bkcolor"):
                d.rectangle((box[0], box[1], box[2] - 1, box[3] - 1), fill=_colour(e.get("bkcolor")))
            if e.get("bkimage"):
                _draw_image(canvas, imgs, e.get("bkimage"), box)
            if e.tag == "Option" and selected.get(e.get("name"), e.get("selected") == "true"):
                _draw_image(canvas, imgs, e.get("selectedimage", ""), box)
            elif e.get("normalimage"):
                _draw_image(canvas, imgs, e.get("normalimage"), box)
            if e.tag == "Progress" and e.get("foreimage"):
                _draw_image(canvas, imgs, e.get("foreimage"), box, cut=(progress or 0) * 443 // 100)
            if e.tag in ("Label", "Button", "Option", "RichEdit"):
                text(e, box, "center" if e.tag == "Button" else "left")
            walk(e, box[0], box[1])

    walk(root, 0, 0)
    return canvas


_RUNNING_HIDES = ("WordDisappear", "Conflict", "Slow", "NotFriendly", "WordWrong", "otherReason",
                  "btnUninstall", "btnUseContinue", "ckDeletePersonalConfig", "reasonEdit")
# title, skin, visibility changes, selection changes, progress, attribute changes
PREVIEWS = [
    ("installer, start", "InputSettingInst.xml", {}, {}, None, {"btnCustom": {"bkimage": "btnCustomDown.png"}}),
    ("installer, custom view", "InputSettingInst.xml",
     {"lbInstPath": True, "comSelectPath": True, "edtSetInstallPath": True, "lbInstallNote": True,
      "btnLicense": True, "ckSetDefaultInput": False}, {}, None,
     {"btnCustom": {"bkimage": "btnCustomUp.png"}, "btnCustomShow": {"text": "返回"}}),
    ("installer, installing 60%", "InputSettingInst.xml", {"pageStart": False, "pageInstallOn": True}, {}, 60,
     {"lbProgInstallStep": {"text": "60%"}}),
    ("installer, finish", "InputSettingInst.xml",
     {"lbBk": False, "lbImage": False, "btnInstallNow": False, "ckSetDefaultInput": False, "btnCustom": False,
      "btnCustomShow": False, "lbFinishBk": True, "btnInstallFinish": True}, {}, None, {}),
    ("uninstaller, start", "InputSettingUninst.xml", {}, {"Slow": True, "otherReason": True}, None, {}),
    ("uninstaller, running 40%", "InputSettingUninst.xml",
     dict({n: False for n in _RUNNING_HIDES}, lbInstallOn=True, prgInstall=True), {}, 40,
     {"lbImage": {"bkimage": "lb_sad.png"},
      "lbImageText": {"pos": "49,192,0,0", "align": "center", "font": "2", "text": "轻松快捷，智能的输入体验正在离你远去！"}}),
    ("uninstaller, finished", "InputSettingUninst.xml",
     dict({n: False for n in _RUNNING_HIDES}, btnUnnstallFinish=True), {}, None,
     {"lbImage": {"bkimage": "lb_finish.png"},
      "lbImageText": {"pos": "49,192,0,0", "align": "center", "font": "2", "text": "卸载完成，期待与你再次相见！"}}),
    ("message box, question", "ComboxInputSettingInst.xml", {"btnOnlyOk": False}, {}, None,
     {"lbTipInfo": {"text": "检测到已安装本输入法，是否继续？"}}),
    ("message box, notice", "ComboxInputSettingInst.xml", {"btnOk": False, "btnCancel": False}, {}, None,
     {"lbTipLogo": {"pos": "99,60,0,0"}, "lbTipInfo": {"pos": "134,70,0,0", "width": "140", "text": "您输入的路径不合法。"}}),
]


def preview_sheet(skin_dir, imgs, path):
    shots = [(p[0], preview(skin_dir, imgs, *p[1:])) for p in PREVIEWS]
    pad, cols = 24, 2
    cell_w = max(im.width for _, im in shots) + pad
    cell_h = max(im.height for _, im in shots) + pad + 18
    rows = (len(shots) + cols - 1) // cols
    sheet = Image.new("RGBA", (cols * cell_w + pad, rows * cell_h + pad), (0, 0, 0, 255))
    # a desktop-like backdrop shows the shadows and the shaped edges
    top, bottom = (86, 104, 128), (58, 72, 94)
    d = ImageDraw.Draw(sheet)
    for y in range(sheet.height):
        k = y / max(sheet.height - 1, 1)
        d.line((0, y, sheet.width, y), fill=tuple(int(a + (b - a) * k) for a, b in zip(top, bottom)) + (255,))
    label = ImageFont.truetype(FONT_FILE, 13)
    for i, (title, im) in enumerate(shots):
        x, y = pad + (i % cols) * cell_w, pad + (i // cols) * cell_h
        d.text((x, y), title, font=label, fill=(235, 240, 248, 255))
        sheet.alpha_composite(im, (x, y + 18))
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    sheet.convert("RGB").save(path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("skin_dir")
    ap.add_argument("icon_file")
    ap.add_argument("--sheet", help="contact sheet of the pictures")
    ap.add_argument("--preview", help="the windows drawn from the skins, in their main states")
    ap.add_argument("--skins", help="folder of the skin XML files for --preview (default: SKIN_DIR)")
    a = ap.parse_args()
    imgs = build_set(1)
    hi = {hi_dpi_name(name): im for name, im in build_set(2).items()}
    os.makedirs(a.skin_dir, exist_ok=True)
    # The 96-DPI set stays truecolour, as the windows at 100 % have always
    # drawn it; the 2x set is packed as tightly as it goes.
    files = [(name, png_bytes(im)) for name, im in imgs.items()]
    files += [(name, compact_png(im)) for name, im in hi.items()]
    files = list(zip([name for name, _ in files], zopfli_all([data for _, data in files])))
    for name, data in files:
        tmp = os.path.join(a.skin_dir, name + ".tmp")
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, os.path.join(a.skin_dir, name))
    write_icon(a.icon_file)
    if a.sheet:
        contact_sheet(imgs, a.sheet)
    if a.preview:
        preview_sheet(a.skins or a.skin_dir, imgs, a.preview)
    print(f"{len(imgs)} pictures in two sets, icon of {len(ICON_SIZES)} sizes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
