"""Drawing primitives for standing objects: faceted rocks, limbs, prisms, metal parts."""

import math

import numpy as np
from PIL import Image, ImageDraw

from common import facet_light, hexc, mix, new_image, shade, shifted


def pick(ramp, f):
    """Colour of a ramp (darkest first) for a light factor f in [-1, 1]."""
    i = int(round((f + 1) / 2 * (len(ramp) - 1)))
    return ramp[max(0, min(len(ramp) - 1, i))]


def blob_outline(r, cx, cy, rx, ry, n=9, jitter=0.18, flat_bottom=True):
    """A lumpy convex-ish silhouette around (cx, cy); the bottom is flattened to stand on the ground."""
    pts = []
    phase = r.random() * math.pi
    for i in range(n):
        a = phase + 2 * math.pi * i / n
        k = 1 + r.uniform(-jitter, jitter)
        x = cx + math.cos(a) * rx * k
        y = cy + math.sin(a) * ry * k
        if flat_bottom and y > cy + ry * 0.75:
            y = cy + ry * 0.75 + (y - cy - ry * 0.75) * 0.3
        pts.append((x, y))
    return pts


def faceted_rock(d, r, outer, ramp, top_shift=(-0.12, -0.28), top_scale=0.5, top_bias=0.55, snow=None):
    """Draws a bevelled rock: side facets shaded by their facing, a lit top face.

    outer: silhouette points (clockwise on screen). Returns the top polygon.
    """
    cx = sum(p[0] for p in outer) / len(outer)
    cy = sum(p[1] for p in outer) / len(outer)
    w = max(p[0] for p in outer) - min(p[0] for p in outer)
    h = max(p[1] for p in outer) - min(p[1] for p in outer)
    tcx, tcy = cx + top_shift[0] * w, cy + top_shift[1] * h
    inner = [(tcx + (x - cx) * top_scale * r.uniform(0.85, 1.15), tcy + (y - cy) * top_scale * r.uniform(0.8, 1.1))
             for x, y in outer]
    d.polygon(outer, fill=ramp[1])
    n = len(outer)
    for i in range(n):
        a, b = outer[i], outer[(i + 1) % n]
        ia, ib = inner[i], inner[(i + 1) % n]
        mx, my = (a[0] + b[0]) / 2 - cx, (a[1] + b[1]) / 2 - cy
        f = facet_light(mx, my * 1.3)
        # lower facets face the viewer and the ground: darker
        if my > 0:
            f -= 0.35
        col = pick(ramp, f * 0.9)
        if snow and my < 0 and f > -0.3:
            col = snow[0] if f < 0.3 else snow[1]
        d.polygon([a, b, ib, ia], fill=col)
    top = pick(ramp, top_bias)
    d.polygon(inner, fill=top)
    if snow:
        # a cap of snow on the upper part of the top face
        cut = tcy - 0.06 * h
        d.polygon([(x, min(y, cut)) for x, y in inner], fill=snow[1])
        top = snow[1]
    # a crisp highlight on the top face's lit edge
    hl = shade(top, 0.25)
    for i in range(n):
        a, b = inner[i], inner[(i + 1) % n]
        mx, my = (a[0] + b[0]) / 2 - tcx, (a[1] + b[1]) / 2 - tcy
        if facet_light(mx, my) > 0.5:
            d.line([a, b], fill=hl)
    return inner


def limb(d, x0, y0, x1, y1, w0, w1, ramp):
    """A tapered branch or trunk segment, lit on its upper-left side."""
    ang = math.atan2(y1 - y0, x1 - x0)
    nx, ny = -math.sin(ang), math.cos(ang)
    pts = [(x0 + nx * w0 / 2, y0 + ny * w0 / 2), (x1 + nx * w1 / 2, y1 + ny * w1 / 2),
           (x1 - nx * w1 / 2, y1 - ny * w1 / 2), (x0 - nx * w0 / 2, y0 - ny * w0 / 2)]
    d.polygon(pts, fill=ramp[2])
    if w0 >= 2.5:
        # the side whose normal faces the light gets the highlight
        side = 1 if facet_light(nx, ny) > 0 else -1
        off0, off1 = (w0 / 2 - 1) * side, (w1 / 2 - 0.6) * side
        d.line([(x0 + nx * off0, y0 + ny * off0), (x1 + nx * off1, y1 + ny * off1)], fill=ramp[3])
        d.line([(x0 - nx * off0, y0 - ny * off0), (x1 - nx * off1, y1 - ny * off1)], fill=ramp[1])
    if w0 >= 5:
        d.line([(x0 + nx * off0 * 0.5, y0 + ny * off0 * 0.5), (x1 + nx * off1 * 0.4, y1 + ny * off1 * 0.4)],
               fill=ramp[4])
    else:
        d.line([(x0, y0), (x1, y1)], fill=ramp[2])
    return pts


def prism(d, base_x, base_y, angle, length, width, ramp, glow_px=None):
    """A crystal: a six-sided prism seen from the side with a pointed tip.

    ramp: darkest first, at least 5 colours. Returns the polygon.
    """
    ux, uy = math.sin(angle), -math.cos(angle)  # along the crystal, upwards
    nx, ny = -uy, ux  # across
    hw = width / 2
    tip_len = min(length * 0.35, width * 1.1)
    sx, sy = base_x + ux * (length - tip_len), base_y + uy * (length - tip_len)
    tx, ty = base_x + ux * length, base_y + uy * length
    bl = (base_x - nx * hw, base_y - ny * hw)
    br = (base_x + nx * hw, base_y + ny * hw)
    sl = (sx - nx * hw, sy - ny * hw)
    sr = (sx + nx * hw, sy + ny * hw)
    bm = (base_x + nx * hw * 0.15, base_y + ny * hw * 0.15)
    sm = (sx + nx * hw * 0.15, sy + ny * hw * 0.15)
    tip = (tx, ty)
    # left face (towards the light) and right face
    left_lit = facet_light(-nx, -ny) > facet_light(nx, ny)
    cl, cr = (ramp[3], ramp[1]) if left_lit else (ramp[1], ramp[3])
    d.polygon([bl, sl, sm, bm], fill=cl)
    d.polygon([bm, sm, sr, br], fill=mix(cr, ramp[2], 0.5))
    d.polygon([sl, tip, sm], fill=ramp[4] if left_lit else ramp[2])
    d.polygon([sm, tip, sr], fill=ramp[2] if left_lit else ramp[4])
    # bright ridge and a glint
    d.line([bm, sm, tip], fill=ramp[-1])
    gx, gy = sl[0] * 0.7 + sm[0] * 0.3, sl[1] * 0.7 + sm[1] * 0.3
    d.point([(gx + ux * 2, gy + uy * 2)], fill=(255, 255, 255, 255))
    return [bl, sl, tip, sr, br]


def add_glow(img, color, radius=3, strength=90):
    """A soft halo around opaque pixels (drawn behind them)."""
    a = np.array(img)
    alpha = (a[:, :, 3] > 40).astype(float)
    acc = np.zeros_like(alpha)
    for dy in range(-radius, radius + 1):
        for dx in range(-radius, radius + 1):
            dist = math.hypot(dx, dy)
            if dist > radius or dist == 0:
                continue
            acc = np.maximum(acc, shifted(alpha, dy, dx) * (1 - dist / (radius + 1)))
    halo = np.zeros_like(a)
    halo[:, :, 0], halo[:, :, 1], halo[:, :, 2] = color[0], color[1], color[2]
    halo[:, :, 3] = (acc * strength).astype(np.uint8)
    out = Image.fromarray(halo, "RGBA")
    out.alpha_composite(img)
    return out


def snow_caps(img, snow, depth=2, chance=0.85, r=None):
    """Lays snow on the upward-facing pixels of every opaque column."""
    a = np.array(img)
    alpha = a[:, :, 3] > 40
    h, w = alpha.shape
    above = np.zeros_like(alpha)
    above[1:, :] = alpha[:-1, :]
    top = alpha & ~above
    ys, xs = np.nonzero(top)
    for y, x in zip(ys, xs):
        if r is not None and r.random() > chance:
            continue
        for k in range(depth):
            if y + k < h and alpha[y + k, x]:
                a[y + k, x] = snow[0] if k == 0 else snow[1]
    return Image.fromarray(a, "RGBA")


def clip_to(img, mask_img):
    """Keeps only the pixels of img where mask_img is opaque."""
    a = np.array(img)
    m = np.array(mask_img)[:, :, 3] > 40
    a[~m] = 0
    return Image.fromarray(a, "RGBA")
