"""Small pixel-art canvas shared by the icon and character generators.

Shapes are drawn without anti-aliasing.  Each part is lit from the top left:
pixels on its upper-left rim get lighter, pixels on its lower-right rim darker.
A final pass can add a dark one-pixel outline around the whole figure.
"""
import numpy as np
from PIL import Image, ImageDraw


def shade(color, factor):
    """Scales a colour towards black (factor < 1) or white (factor > 1)."""
    r, g, b = color[:3]
    if factor >= 1.0:
        t = factor - 1.0
        return tuple(int(round(c + (255 - c) * t)) for c in (r, g, b))
    return tuple(int(round(c * factor)) for c in (r, g, b))


def mix(a, b, t):
    return tuple(int(round(a[i] * (1 - t) + b[i] * t)) for i in range(3))


class Canvas:
    def __init__(self, width, height=None, seed=0):
        self.w = width
        self.h = height if height is not None else width
        self.rgba = np.zeros((self.h, self.w, 4), dtype=np.float64)
        self.rng = np.random.default_rng(seed)

    # -- masks -----------------------------------------------------------
    def mask(self, draw_fn):
        m = Image.new("L", (self.w, self.h), 0)
        draw_fn(_Pen(ImageDraw.Draw(m)))
        return np.array(m) > 0

    def part(self, draw_fn, color, alpha=255, light=0.25, dark=0.3, rim=1,
             noise=0.0, mask=None, ink=None):
        """Fills a shape in `color`, lit from the top left.

        rim is the bevel width in pixels; noise adds per-pixel brightness
        jitter for rough materials (stone, rust, wood); ink, when given, is the
        colour of a one-pixel contour drawn around the shape first, which keeps
        overlapping parts of one colour apart.
        """
        m = self.mask(draw_fn) if mask is None else mask
        if not m.any():
            return m
        if ink is not None:
            ring = (_shift(m, 1, 0) | _shift(m, -1, 0) | _shift(m, 0, 1) | _shift(m, 0, -1)) & ~m
            ink_rgb = np.zeros((self.h, self.w, 3))
            ink_rgb[:] = ink[:3]
            self._over(ring, ink_rgb, alpha)
        base = np.zeros((self.h, self.w, 3))
        base[:] = color[:3]
        hi = np.zeros_like(m)
        lo = np.zeros_like(m)
        for k in range(1, rim + 1):
            hi |= m & ~_shift(m, k, k)
            lo |= m & ~_shift(m, -k, -k)
        lo &= ~hi
        factor = np.ones(m.shape)
        factor[hi] = 1.0 + light
        factor[lo] = 1.0 - dark
        if noise > 0:
            factor *= 1.0 + self.rng.uniform(-noise, noise, m.shape)
        lit = np.where(factor[..., None] >= 1.0,
                       base + (255 - base) * (factor[..., None] - 1.0),
                       base * factor[..., None])
        self._over(m, np.clip(lit, 0, 255), alpha)
        return m

    def flat(self, draw_fn, color, alpha=255):
        m = self.mask(draw_fn)
        base = np.zeros((self.h, self.w, 3))
        base[:] = color[:3]
        self._over(m, base, alpha)
        return m

    def _over(self, m, rgb, alpha):
        a = (alpha / 255.0) * m
        dst_a = self.rgba[..., 3] / 255.0
        out_a = a + dst_a * (1 - a)
        safe = np.where(out_a > 0, out_a, 1)
        for c in range(3):
            self.rgba[..., c] = np.where(
                out_a > 0,
                (rgb[..., c] * a + self.rgba[..., c] * dst_a * (1 - a)) / safe,
                self.rgba[..., c])
        self.rgba[..., 3] = out_a * 255

    # -- pixels ----------------------------------------------------------
    def px(self, x, y, color, alpha=255):
        if 0 <= x < self.w and 0 <= y < self.h:
            m = np.zeros((self.h, self.w), dtype=bool)
            m[y, x] = True
            base = np.zeros((self.h, self.w, 3))
            base[:] = color[:3]
            self._over(m, base, alpha)

    def pixels(self, points, color, alpha=255):
        for x, y in points:
            self.px(x, y, color, alpha)

    def glow(self, cx, cy, radius, color, strength=0.6):
        """Soft additive-looking halo, drawn behind what follows."""
        yy, xx = np.mgrid[0:self.h, 0:self.w]
        d = np.sqrt((xx - cx) ** 2 + (yy - cy) ** 2) / radius
        a = np.clip(1 - d, 0, 1) ** 2 * strength
        # quantise so the halo stays pixel-art-like
        a = np.round(a * 4) / 4
        base = np.zeros((self.h, self.w, 3))
        base[:] = color[:3]
        for level in sorted(set(a.flatten()) - {0.0}):
            self._over(a == level, base, int(level * 255))

    def outline(self, color=None, darken=0.3, threshold=128):
        """Adds a one-pixel outline (4-neighbourhood) around opaque pixels."""
        solid = self.rgba[..., 3] >= threshold
        around = np.zeros_like(solid)
        src = np.zeros((self.h, self.w, 3))
        count = np.zeros((self.h, self.w))
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            s = _shift(solid, dx, dy)
            around |= s
            src += _shift_rgb(self.rgba[..., :3], dx, dy) * s[..., None]
            count += s
        edge = around & (self.rgba[..., 3] < threshold)
        avg = src / np.maximum(count, 1)[..., None]
        col = avg * darken if color is None else np.array(color[:3], float)
        for c in range(3):
            self.rgba[..., c] = np.where(edge, col[..., c] if color is None else col[c],
                                         self.rgba[..., c])
        self.rgba[..., 3] = np.where(edge, 255, self.rgba[..., 3])

    def image(self):
        return Image.fromarray(np.clip(np.round(self.rgba), 0, 255).astype(np.uint8), "RGBA")

    def save(self, path):
        self.image().save(path, format="PNG", optimize=False)


class _Pen:
    """ImageDraw wrapper that fills shapes (and inks lines) unless told otherwise."""

    def __init__(self, draw):
        self._draw = draw

    def __getattr__(self, name):
        method = getattr(self._draw, name)

        def call(*args, **kwargs):
            if "fill" not in kwargs and "outline" not in kwargs:
                kwargs["fill"] = 255
            return method(*args, **kwargs)
        return call


def _shift(m, dx, dy):
    """Value of the neighbour at (x - dx, y - dy); False outside."""
    out = np.zeros_like(m)
    h, w = m.shape
    ys = slice(max(dy, 0), h + min(dy, 0))
    xs = slice(max(dx, 0), w + min(dx, 0))
    ys_src = slice(max(-dy, 0), h + min(-dy, 0))
    xs_src = slice(max(-dx, 0), w + min(-dx, 0))
    out[ys, xs] = m[ys_src, xs_src]
    return out


def _shift_rgb(a, dx, dy):
    out = np.zeros_like(a)
    h, w = a.shape[:2]
    ys = slice(max(dy, 0), h + min(dy, 0))
    xs = slice(max(dx, 0), w + min(dx, 0))
    ys_src = slice(max(-dy, 0), h + min(-dy, 0))
    xs_src = slice(max(-dx, 0), w + min(-dx, 0))
    out[ys, xs] = a[ys_src, xs_src]
    return out


def beam(x0, y0, x1, y1, width):
    """Polygon of a straight bar of the given width between two points."""
    dx, dy = x1 - x0, y1 - y0
    length = max((dx * dx + dy * dy) ** 0.5, 1e-9)
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    return [(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]


def contact_sheet(images, scale=4, columns=8, background=(60, 60, 70, 255), labels=None):
    """Grid of scaled images for eyeballing; not shipped."""
    cw = max(i.width for i in images) * scale + 8
    ch = max(i.height for i in images) * scale + 8
    rows = (len(images) + columns - 1) // columns
    sheet = Image.new("RGBA", (cw * columns, ch * rows), background)
    for n, im in enumerate(images):
        big = im.resize((im.width * scale, im.height * scale), Image.NEAREST)
        x, y = (n % columns) * cw + 4, (n // columns) * ch + 4
        sheet.alpha_composite(big, (x, y))
    return sheet
