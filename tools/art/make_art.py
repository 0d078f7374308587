#!/usr/bin/python3
"""Draws Tarnwick's pictures into res/.

    /usr/bin/python3 tools/art/make_art.py [--out DIR] [--preview FILE.png]

Needs Pillow (Debian: python3-pil, installed by scripts/setup.sh) and the
DejaVu fonts (fonts-dejavu-core). Everything is drawn at four times the final
size and scaled down, so edges are smooth. The build uses the files committed
in res/; run this only to change the pictures.

Files written (sizes in pixels):
  Tarnwick.ico   16, 24, 32, 48 (32-bit DIB) and 256 (PNG)
  tick.ico       16, 32
  update.ico     16, 32
  btn_<name>_<state>.bmp   48 x 48, name = scan settings quarantine update
                           info, state = normal hover pressed held
  logo.bmp       width x 48 (see LOGO_* below)

The .bmp files are 32 bits a pixel, BITMAPINFOHEADER, BI_RGB, rows bottom-up,
with PREMULTIPLIED alpha in the fourth byte, for AlphaBlend with AC_SRC_ALPHA.
The icons hold straight (not premultiplied) alpha, as icons must.
"""

import argparse
import io
import math
import os
import struct
import subprocess
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

S = 4  # drawing scale

NAVY = "#1b3a6b"
BLUE = "#2f6fd0"
HEADER_TOP = "#0f2547"
HEADER_BOTTOM = "#1b3a6b"

BUTTONS = ["scan", "settings", "quarantine", "update", "info"]
STATES = ["normal", "hover", "pressed", "held"]
BUTTON_SIZE = 48
LOGO_HEIGHT = 48


def rgb(hexstr):
    h = hexstr.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def mix(c1, c2, t):
    a, b = rgb(c1) if isinstance(c1, str) else c1, rgb(c2) if isinstance(c2, str) else c2
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


# --------------------------------------------------------------------------
# Drawing surface: coordinates are final pixels (floats), drawn S times larger.

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.size = (w * S, h * S)
        self.im = Image.new("RGBA", self.size, (0, 0, 0, 0))
        self.ox = 0.0
        self.oy = 0.0

    # --- masks (mode "L", full canvas)
    def blank(self):
        return Image.new("L", self.size, 0)

    def p(self, x, y):
        return ((x + self.ox) * S, (y + self.oy) * S)

    def box(self, x0, y0, x1, y1):
        a = self.p(x0, y0)
        b = self.p(x1, y1)
        return (a[0], a[1], b[0] - 1, b[1] - 1)

    def rrect(self, x0, y0, x1, y1, r):
        m = self.blank()
        ImageDraw.Draw(m).rounded_rectangle(self.box(x0, y0, x1, y1), radius=r * S, fill=255)
        return m

    def rect(self, x0, y0, x1, y1):
        m = self.blank()
        ImageDraw.Draw(m).rectangle(self.box(x0, y0, x1, y1), fill=255)
        return m

    def disc(self, cx, cy, r):
        m = self.blank()
        ImageDraw.Draw(m).ellipse(self.box(cx - r, cy - r, cx + r, cy + r), fill=255)
        return m

    def ring(self, cx, cy, r, w):
        """Circle of radius r (stroke centre) and stroke width w."""
        return sub(self.disc(cx, cy, r + w / 2), self.disc(cx, cy, r - w / 2))

    def poly(self, pts):
        m = self.blank()
        ImageDraw.Draw(m).polygon([self.p(x, y) for x, y in pts], fill=255)
        return m

    def line(self, pts, w, caps=True):
        m = self.blank()
        d = ImageDraw.Draw(m)
        d.line([self.p(x, y) for x, y in pts], fill=255, width=round(w * S), joint="curve")
        if caps:
            for x, y in (pts[0], pts[-1]):
                d.ellipse(self.box(x - w / 2, y - w / 2, x + w / 2, y + w / 2), fill=255)
        return m

    def arc(self, cx, cy, r, a0, a1, w, caps=False):
        """Band along a circle from angle a0 to a1 (degrees, clockwise from +x)."""
        n = max(8, int(abs(a1 - a0) / 2))
        outer, inner = [], []
        for i in range(n + 1):
            a = math.radians(a0 + (a1 - a0) * i / n)
            outer.append((cx + (r + w / 2) * math.cos(a), cy + (r + w / 2) * math.sin(a)))
            inner.append((cx + (r - w / 2) * math.cos(a), cy + (r - w / 2) * math.sin(a)))
        m = self.poly(outer + inner[::-1])
        if caps:
            for a in (a0, a1):
                x = cx + r * math.cos(math.radians(a))
                y = cy + r * math.sin(math.radians(a))
                m = union(m, self.disc(x, y, w / 2))
        return m

    # --- painting
    def paint(self, mask, color, alpha=1.0):
        c = rgb(color) if isinstance(color, str) else color
        layer = Image.new("RGBA", self.size, c + (0,))
        layer.putalpha(scale(mask, alpha))
        self.im = Image.alpha_composite(self.im, layer)

    def paint_vgrad(self, mask, top, bottom, y0, y1, alpha_top=1.0, alpha_bottom=None):
        """Vertical gradient between final-pixel rows y0 and y1."""
        if alpha_bottom is None:
            alpha_bottom = alpha_top
        ct, cb = rgb(top) if isinstance(top, str) else top, rgb(bottom) if isinstance(bottom, str) else bottom
        grad = Image.new("RGBA", (1, self.size[1]))
        for y in range(self.size[1]):
            t = ((y / S - self.oy) - y0) / max(1e-6, (y1 - y0))
            t = min(1.0, max(0.0, t))
            c = mix(ct, cb, t)
            grad.putpixel((0, y), c + (round(255 * (alpha_top + (alpha_bottom - alpha_top) * t)),))
        layer = grad.resize(self.size, Image.NEAREST)
        a = ImageChops.multiply(layer.getchannel("A"), mask)
        layer.putalpha(a)
        self.im = Image.alpha_composite(self.im, layer)

    def erase(self, mask):
        a = ImageChops.multiply(self.im.getchannel("A"), ImageChops.invert(mask))
        self.im.putalpha(a)

    def result(self):
        return self.im.resize((self.w, self.h), Image.LANCZOS)


def union(*ms):
    out = ms[0]
    for m in ms[1:]:
        out = ImageChops.lighter(out, m)
    return out


def sub(a, b):
    return ImageChops.subtract(a, b)


def scale(mask, alpha):
    if alpha >= 1.0:
        return mask
    return mask.point(lambda v: round(v * alpha))


# --------------------------------------------------------------------------
# File writers

def premultiplied_bgra_rows(im):
    """Bottom-up rows of premultiplied BGRA bytes."""
    im = im.convert("RGBA")
    w, h = im.size
    data = im.tobytes()
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = data[y * w * 4:(y + 1) * w * 4]
        for x in range(w):
            r, g, b, a = row[x * 4:x * 4 + 4]
            out += bytes(((b * a + 127) // 255, (g * a + 127) // 255, (r * a + 127) // 255, a))
    return bytes(out)


def write_bmp32(path, im):
    w, h = im.size
    pixels = premultiplied_bgra_rows(im)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + pixels)


def read_bmp32(path):
    """Reads one of our BMPs back: returns (w, h, premultiplied RGBA bytes, top-down)."""
    with open(path, "rb") as f:
        d = f.read()
    assert d[:2] == b"BM"
    off = struct.unpack_from("<I", d, 10)[0]
    size, w, h, planes, bits, comp = struct.unpack_from("<IiiHHI", d, 14)
    assert size == 40 and bits == 32 and comp == 0 and h > 0
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = d[off + y * w * 4: off + (y + 1) * w * 4]
        for x in range(w):
            b, g, r, a = row[x * 4:x * 4 + 4]
            assert r <= a and g <= a and b <= a, "not premultiplied"
            out += bytes((r, g, b, a))
    return w, h, bytes(out)


def ico_dib(im):
    """One icon image as a 32-bit DIB with straight alpha and an AND mask."""
    im = im.convert("RGBA")
    w, h = im.size
    data = im.tobytes()
    xor = bytearray()
    mask = bytearray()
    stride = ((w + 31) // 32) * 4
    for y in range(h - 1, -1, -1):
        bits = bytearray(stride)
        for x in range(w):
            r, g, b, a = data[(y * w + x) * 4:(y * w + x) * 4 + 4]
            if a == 0:
                r = g = b = 0
            xor += bytes((b, g, r, a))
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + bytes(xor) + bytes(mask)


def write_ico(path, images):
    """images: list of RGBA images; 256 px ones are stored as PNG."""
    blobs = []
    for im in images:
        if im.size[0] >= 256:
            buf = io.BytesIO()
            im.save(buf, "PNG", optimize=True)
            blobs.append(buf.getvalue())
        else:
            blobs.append(ico_dib(im))
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for im, blob in zip(images, blobs):
        w, h = im.size
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(head + entries + b"".join(blobs))


# --------------------------------------------------------------------------
# The shield (program icon and logo)

def shield_outline(x0, y0, w, h):
    """Points of a shield in the box (x0, y0, w, h)."""
    def bez(p0, p1, p2, n=24):
        return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
                 (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1])
                for t in (i / n for i in range(n + 1))]

    def P(u, v):
        return (x0 + u * w, y0 + v * h)
    pts = []
    pts += bez(P(0.5, 0.0), P(0.78, 0.12), P(1.0, 0.12))    # top, right half
    pts += bez(P(1.0, 0.12), P(1.0, 0.35), P(1.0, 0.50))    # right side
    pts += bez(P(1.0, 0.50), P(0.96, 0.83), P(0.5, 1.0))    # lower right to tip
    pts += bez(P(0.5, 1.0), P(0.04, 0.83), P(0.0, 0.50))    # tip to lower left
    pts += bez(P(0.0, 0.50), P(0.0, 0.35), P(0.0, 0.12))    # left side
    pts += bez(P(0.0, 0.12), P(0.22, 0.12), P(0.5, 0.0))    # top, left half
    return pts


def draw_shield(c, x0, y0, w, h, rim, tee):
    """Navy rim, blue two-tone face, white T. rim and tee sizes in final px.

    tee = (bar_top, bar_height, bar_half_width, stem_half_width, stem_bottom),
    measured from the top of the box and from its centre line."""
    outer = c.poly(shield_outline(x0, y0, w, h))
    c.paint(outer, NAVY)
    # inner face: the same outline, inset by the rim
    iw, ih = w - 2 * rim, h - 2 * rim * 1.25
    inner = c.poly(shield_outline(x0 + rim, y0 + rim * 1.1, iw, ih))
    c.paint(inner, BLUE)
    cx = x0 + w / 2
    right = c.rect(cx, y0, x0 + w, y0 + h)
    c.paint(ImageChops.multiply(inner, right), "#2a61bd")
    # soft light on the upper face
    c.paint_vgrad(inner, "#ffffff", "#ffffff", y0, y0 + h * 0.6, 0.16, 0.0)
    bar_top, bar_h, bar_hw, stem_hw, stem_bottom = tee
    t = union(c.rect(cx - bar_hw, y0 + bar_top, cx + bar_hw, y0 + bar_top + bar_h),
              c.rect(cx - stem_hw, y0 + bar_top, cx + stem_hw, y0 + stem_bottom))
    c.paint(t, "#ffffff")


def program_icon(size):
    c = Canvas(size, size)
    if size == 16:
        draw_shield(c, 1, 0, 14, 16, 1, (4, 2, 4, 1, 12))
    elif size == 24:
        draw_shield(c, 2, 1, 20, 23, 1.5, (5, 3, 6, 1.5, 18))
    elif size == 32:
        draw_shield(c, 2, 1, 28, 30, 2, (7, 4, 8, 2, 24))
    elif size == 48:
        draw_shield(c, 4, 2, 40, 45, 3, (10, 6, 12, 3, 36))
    else:
        k = size / 48
        draw_shield(c, 4 * k, 2 * k, 40 * k, 45 * k, 3 * k, (10 * k, 6 * k, 12 * k, 3 * k, 36 * k))
    return c.result()


# --------------------------------------------------------------------------
# Small icons: tick and update

def tick_icon(size):
    c = Canvas(size, size)
    m = size / 32
    disc = c.disc(size / 2, size / 2, size / 2)
    c.paint(disc, "#1e7a3a")
    face = c.disc(size / 2, size / 2, size / 2 - max(1, 1.5 * m))
    c.paint_vgrad(face, "#43b865", "#2a9148", 0, size)
    w = 2.0 if size == 16 else 3.6 * m
    pts = [(9 * m, 16.5 * m), (14 * m, 21.5 * m), (23 * m, 11 * m)]
    if size == 16:
        pts = [(4.5, 8.3), (7, 10.8), (11.6, 5.5)]
    c.paint(c.line(pts, w), "#ffffff")
    return c.result()


def update_icon(size):
    c = Canvas(size, size)
    m = size / 32
    if size == 16:
        gx, gy, gr = 7, 7, 7
    else:
        gx, gy, gr = 14 * m, 14 * m, 13 * m
    globe = c.disc(gx, gy, gr)
    c.paint(globe, NAVY)
    rim = 1 if size == 16 else 1.5 * m
    face = c.disc(gx, gy, gr - rim)
    c.paint_vgrad(face, "#4a86e0", BLUE, gy - gr, gy + gr)
    lw = 1.0 if size == 16 else 1.2 * m
    grid = union(
        sub(c.poly(ellipse_pts(gx, gy, gr * 0.45 + lw / 2, gr - rim)),
            c.poly(ellipse_pts(gx, gy, gr * 0.45 - lw / 2, gr - rim))),
        c.rect(gx - gr, gy - lw / 2, gx + gr, gy + lw / 2),
    )
    if size != 16:
        for f in (-0.5, 0.5):
            grid = union(grid, c.rect(gx - gr, gy + f * gr - lw / 2, gx + gr, gy + f * gr + lw / 2))
    c.paint(ImageChops.multiply(grid, face), "#cfe2ff", 0.6)
    # download arrow badge, lower right
    if size == 16:
        ax, top, bot, sw, hw, hh = 11.5, 5.5, 15.5, 2.0, 4.2, 4.0
        ol = 1.0
    else:
        ax, top, bot, sw, hw, hh = 23.5 * m, 12 * m, 31 * m, 4 * m, 7.5 * m, 7 * m
        ol = 1.5 * m
    arrow = union(c.rect(ax - sw / 2, top, ax + sw / 2, bot - hh + 0.5),
                  c.poly([(ax - hw, bot - hh), (ax + hw, bot - hh), (ax, bot)]))
    halo = arrow.filter(ImageFilter.MaxFilter(2 * round(ol * S) + 1))
    c.erase(halo)
    c.paint(halo, NAVY)
    c.paint(arrow, "#ffffff")
    return c.result()


def ellipse_pts(cx, cy, rx, ry, n=96):
    return [(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n))
            for i in range(n)]


# --------------------------------------------------------------------------
# Toolbar buttons

W = 2.5  # glyph stroke, final px


def glyph_scan(c):
    cx, cy, r = 21.5, 21.0, 7.0
    lens = c.ring(cx, cy, r, W)
    d = math.cos(math.radians(45))
    a = (cx + (r + W / 2 - 0.3) * d, cy + (r + W / 2 - 0.3) * d)
    handle = c.line([a, (33.5, 33.0)], W * 1.45)
    return union(lens, handle)


def glyph_settings(c):
    cx, cy = 24, 24
    teeth, ro, ri = 8, 11.0, 8.4
    pts = []
    n = 720
    for i in range(n):
        t = i / n
        ph = (t * teeth) % 1.0
        # tooth profile: flat top 0.32 wide, flanks 0.12, root the rest
        if ph < 0.16:
            r = ro
        elif ph < 0.28:
            r = ro - (ro - ri) * (ph - 0.16) / 0.12
        elif ph < 0.72:
            r = ri
        elif ph < 0.84:
            r = ri + (ro - ri) * (ph - 0.72) / 0.12
        else:
            r = ro
        a = 2 * math.pi * t - math.pi / 2
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return sub(c.poly(pts), c.disc(cx, cy, 3.6))


def glyph_quarantine(c):
    x0, y0, x1, y1 = 12.5, 13.5, 35.5, 33.0
    body = sub(c.rrect(x0, y0, x1, y1, 3.5), c.rrect(x0 + W, y0 + W, x1 - W, y1 - W, 1.5))
    feet = union(c.rrect(15, y1 - 1, 19.5, y1 + 2.5, 1), c.rrect(28.5, y1 - 1, 33, y1 + 2.5, 1))
    dx, dy = 22.0, (y0 + y1) / 2
    dial = union(c.ring(dx, dy, 3.6, W), c.disc(dx, dy, 1.0))
    for k in range(4):
        a = math.radians(45 + 90 * k)
        dial = union(dial, c.line([(dx + 4.6 * math.cos(a), dy + 4.6 * math.sin(a)),
                                   (dx + 6.4 * math.cos(a), dy + 6.4 * math.sin(a))], 1.6))
    handle = c.rrect(30.0, dy - 4.5, 32.2, dy + 4.5, 1.1)
    return union(body, feet, dial, handle)


def glyph_update(c):
    cx, cy, r = 24, 24, 9.0
    m = c.blank()
    for base in (0, 180):
        a0, a1 = base + 200, base + 318
        m = union(m, c.arc(cx, cy, r, a0, a1, W))
        # round tail
        ta = math.radians(a0)
        m = union(m, c.disc(cx + r * math.cos(ta), cy + r * math.sin(ta), W / 2))
        e = math.radians(a1)
        px, py = cx + r * math.cos(e), cy + r * math.sin(e)
        tx, ty = -math.sin(e), math.cos(e)     # clockwise tangent
        nx, ny = math.cos(e), math.sin(e)
        hl, hw = 5.0, 4.6
        m = union(m, c.poly([(px + tx * hl, py + ty * hl),
                             (px + nx * hw - tx * 0.6, py + ny * hw - ty * 0.6),
                             (px - nx * hw - tx * 0.6, py - ny * hw - ty * 0.6)]))
    return m


def glyph_info(c):
    ring = c.ring(24, 24, 10.5, W)
    dot = c.disc(24, 18.2, 1.7)
    stem = c.rrect(24 - W / 2, 21.4, 24 + W / 2, 30.6, W / 2)
    return union(ring, dot, stem)


GLYPHS = {"scan": glyph_scan, "settings": glyph_settings, "quarantine": glyph_quarantine,
          "update": glyph_update, "info": glyph_info}

PLATE = (3.0, 3.0, 45.0, 45.0, 10.0)   # x0, y0, x1, y1, radius


def button(name, state):
    c = Canvas(BUTTON_SIZE, BUTTON_SIZE)
    pressed = state in ("pressed", "held")
    if pressed:
        c.ox = c.oy = 1.0
    x0, y0, x1, y1, r = PLATE
    plate = c.rrect(x0, y0, x1, y1, r)
    inner = c.rrect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, r - 1)
    border = sub(plate, inner)

    if state == "hover":
        glow = c.rrect(x0 - 0.5, y0 - 0.5, x1 + 0.5, y1 + 0.5, r + 0.5)
        glow = glow.filter(ImageFilter.GaussianBlur(2.2 * S))
        c.paint(sub(glow, plate), "#7fb6ff", 0.9)

    if state == "normal":
        c.paint_vgrad(plate, "#ffffff", "#ffffff", y0, y1, 0.17, 0.07)
        c.paint(border, "#ffffff", 0.22)
        ink = "#e4eeff"
    elif state == "hover":
        c.paint_vgrad(plate, "#cfe3ff", "#8fbcff", y0, y1, 0.32, 0.16)
        c.paint(border, "#ffffff", 0.50)
        ink = "#ffffff"
    else:
        c.paint_vgrad(plate, "#020a1a", "#0a1a38", y0, y1, 0.55, 0.35)
        # inner shadow along the top edge
        top = sub(inner, c.rrect(x0 + 1, y0 + 2.5, x1 - 1, y1 - 1, r - 1))
        c.paint(top, "#000000", 0.30)
        c.paint(border, "#ffffff", 0.13)
        ink = "#c3d5f0"
        if state == "held":
            ring = sub(c.rrect(x0 - 0.25, y0 - 0.25, x1 + 0.25, y1 + 0.25, r + 0.25),
                       c.rrect(x0 + 1.25, y0 + 1.25, x1 - 1.25, y1 - 1.25, r - 1.25))
            c.paint(ring, "#78b0ff", 0.95)
            ink = "#d6e5fb"

    glyph = GLYPHS[name](c)
    if state == "normal" or state == "hover":
        # faint drop shadow for depth on the translucent plate
        shadow = ImageChops.offset(glyph, 0, S).filter(ImageFilter.GaussianBlur(S * 0.6))
        c.paint(sub(shadow, glyph), "#061630", 0.35)
    c.paint(glyph, ink)
    return c.result()


# --------------------------------------------------------------------------
# Logo: shield and wordmark for the dark header

LOGO_FONT_SIZE = 27
LOGO_TEXT = "Tarnwick"


def find_font():
    for p in ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",):
        if os.path.exists(p):
            return p
    try:
        p = subprocess.run(["fc-match", "-f", "%{file}", "DejaVu Sans:bold"],
                           capture_output=True, text=True, check=True).stdout.strip()
        if p and os.path.exists(p):
            return p
    except (OSError, subprocess.CalledProcessError):
        pass
    sys.exit("make_art: DejaVu Sans Bold not found (Debian package fonts-dejavu-core)")


def logo():
    font = ImageFont.truetype(find_font(), LOGO_FONT_SIZE)
    l, t, r, b = font.getbbox(LOGO_TEXT)
    shield_w, shield_h = 32, 37
    pad, gap = 4, 9
    tw = r - l
    width = pad + shield_w + gap + tw + pad + 2
    c = Canvas(width, LOGO_HEIGHT)
    sy = (LOGO_HEIGHT - shield_h) / 2
    draw_shield(c, pad, sy, shield_w, shield_h, 2, (8, 5, 9, 2.5, 28))
    img = c.result()
    # The text is drawn at its own size so FreeType's hinting keeps it crisp.
    text = Image.new("L", (width, LOGO_HEIGHT), 0)
    # centre the capital height on the band
    cap_t, cap_b = font.getbbox("T")[1], font.getbbox("T")[3]
    ty = round((LOGO_HEIGHT - (cap_b - cap_t)) / 2 - cap_t)
    ImageDraw.Draw(text).text((pad + shield_w + gap - l, ty), LOGO_TEXT, font=font, fill=255)
    shadow = ImageChops.offset(text, 0, 1).filter(ImageFilter.GaussianBlur(0.8))
    layer = Image.new("RGBA", img.size, (3, 12, 30, 0))
    layer.putalpha(scale(shadow, 0.55))
    img = Image.alpha_composite(img, layer)
    layer = Image.new("RGBA", img.size, (255, 255, 255, 0))
    layer.putalpha(text)
    return Image.alpha_composite(img, layer)


# --------------------------------------------------------------------------
# Preview: reads the written BMPs back and lays them over the header band

def header_band(w, h):
    band = Image.new("RGB", (w, h))
    for y in range(h):
        c = mix(HEADER_TOP, HEADER_BOTTOM, y / max(1, h - 1))
        band.paste(c, (0, y, w, y + 1))
    return band


def over(dst, path, x, y, zoom=1):
    w, h, px = read_bmp32(path)
    src = Image.frombytes("RGBA", (w, h), px)
    if zoom != 1:
        src = src.resize((w * zoom, h * zoom), Image.NEAREST)
        w, h = w * zoom, h * zoom
    region = dst.crop((x, y, x + w, y + h)).convert("RGB")
    sd = src.tobytes()
    dd = bytearray(region.tobytes())
    for i in range(w * h):
        r, g, b, a = sd[i * 4:i * 4 + 4]
        for k, v in enumerate((r, g, b)):
            dd[i * 3 + k] = min(255, v + (dd[i * 3 + k] * (255 - a) + 127) // 255)
    dst.paste(Image.frombytes("RGB", (w, h), bytes(dd)), (x, y))


def preview(out_dir, path):
    Z = 3
    cell = BUTTON_SIZE + 8
    logo_w = read_bmp32(os.path.join(out_dir, "logo.bmp"))[0]
    width = max(logo_w * Z + 16, 8 + len(BUTTONS) * cell * Z, 8 + len(STATES) * cell * 2 + 400)
    rows1 = 8 + len(STATES) * cell           # 1x grid: states by rows
    rows3 = len(STATES) * cell * Z + 8
    height = rows1 + rows3 + (LOGO_HEIGHT + 16) * (1 + Z) + 2 * 300
    img = Image.new("RGB", (width, height), (235, 235, 235))
    y = 0
    # 1x: a header band per state
    for si, st in enumerate(STATES):
        band = header_band(width, cell)
        img.paste(band, (0, y))
        for bi, name in enumerate(BUTTONS):
            over(img, os.path.join(out_dir, "btn_%s_%s.bmp" % (name, st)), 8 + bi * cell, y + 4)
        y += cell
    y += 8
    for si, st in enumerate(STATES):
        band = header_band(width, cell * Z)
        img.paste(band, (0, y))
        for bi, name in enumerate(BUTTONS):
            over(img, os.path.join(out_dir, "btn_%s_%s.bmp" % (name, st)), 8 + bi * cell * Z, y + 4 * Z, Z)
        y += cell * Z
    y += 8
    img.paste(header_band(width, LOGO_HEIGHT + 16), (0, y))
    over(img, os.path.join(out_dir, "logo.bmp"), 8, y + 8)
    y += LOGO_HEIGHT + 16
    img.paste(header_band(width, (LOGO_HEIGHT + 16) * Z), (0, y))
    over(img, os.path.join(out_dir, "logo.bmp"), 8, y + 8 * Z, Z)
    y += (LOGO_HEIGHT + 16) * Z
    # icons, as decoded by Pillow, on white and on navy, 1x and 3x
    x = 8
    for name in ("Tarnwick.ico", "tick.ico", "update.ico"):
        ico = Image.open(os.path.join(out_dir, name))
        for sz in sorted(ico.info.get("sizes", [])):
            if sz[0] > 48:
                continue
            ico.size = sz
            im = ico.copy().convert("RGBA")
            tw = sz[0] * Z + sz[0] + 12
            if x + tw > width:
                x, y = 8, y + 300
            for bg, dy in (((255, 255, 255), 0), (rgb(NAVY), 150)):
                tile = Image.new("RGB", (tw, 144), bg)
                tile.paste(im, (4, 4), im)
                big = im.resize((sz[0] * Z, sz[1] * Z), Image.NEAREST)
                tile.paste(big, (sz[0] + 8, 4), big)
                img.paste(tile, (x, y + dy))
            x += tw + 4
    img.save(path)


# --------------------------------------------------------------------------

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "..", "res")))
    ap.add_argument("--preview", help="also write a PNG that shows every picture")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)

    def out(name):
        return os.path.join(args.out, name)

    write_ico(out("Tarnwick.ico"), [program_icon(s) for s in (16, 24, 32, 48, 256)])
    write_ico(out("tick.ico"), [tick_icon(s) for s in (16, 32)])
    write_ico(out("update.ico"), [update_icon(s) for s in (16, 32)])
    for name in BUTTONS:
        for st in STATES:
            write_bmp32(out("btn_%s_%s.bmp" % (name, st)), button(name, st))
    write_bmp32(out("logo.bmp"), logo())
    if args.preview:
        preview(args.out, args.preview)
    print("make_art: wrote pictures into", args.out)


if __name__ == "__main__":
    main()
