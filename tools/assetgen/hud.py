"""HUD icons (status column, vitals popups, time of day, layer) and the pickaxe cursor."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pixel import Canvas, beam, shade  # noqa: E402

SUN = (255, 204, 60)
SUN_DEEP = (250, 140, 40)
RED = (220, 50, 50)
GREEN = (70, 200, 80)


def food(c):
    # drumstick: meat oval and a bone
    c.part(lambda d: d.polygon(beam(17, 15, 26, 24, 4)), (236, 230, 214), light=0.2)
    c.part(lambda d: d.ellipse((23, 22, 28, 27)), (236, 230, 214))
    c.part(lambda d: d.ellipse((25, 20, 30, 25)), (236, 230, 214))
    c.part(lambda d: d.ellipse((3, 3, 21, 20)), (176, 92, 48), light=0.35, rim=2)
    c.flat(lambda d: d.ellipse((6, 6, 11, 10)), (226, 150, 96))


def zoom(c):
    c.part(lambda d: d.polygon(beam(18, 18, 28, 28, 5)), (110, 80, 50))
    c.part(lambda d: d.ellipse((3, 3, 22, 22)), (200, 204, 210), light=0.4, rim=2)
    c.part(lambda d: d.ellipse((6, 6, 19, 19)), (150, 200, 240), alpha=220, light=0.5)
    c.flat(lambda d: d.arc((8, 8, 17, 17), 190, 260, width=2), (240, 250, 255))


def night(c):
    m = c.mask(lambda d: d.ellipse((5, 4, 27, 26)))
    cut = c.mask(lambda d: d.ellipse((11, 1, 33, 23)))
    c.part(None, (236, 232, 190), mask=m & ~cut, light=0.3)
    for x, y in ((24, 22), (27, 13), (20, 27)):
        c.pixels([(x, y), (x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)], (250, 250, 220))


def sun_rays(c, cx, cy, r0, r1, color, n=8, below=None):
    for k in range(n):
        a = 2 * math.pi * k / n
        y1 = cy + math.sin(a) * r1
        if below is not None and y1 > below:
            continue
        c.part(lambda d, a=a: d.polygon(beam(cx + math.cos(a) * r0, cy + math.sin(a) * r0,
                                             cx + math.cos(a) * r1, cy + math.sin(a) * r1, 3)),
               color, light=0.2)


def day(c):
    sun_rays(c, 16, 16, 11, 15, SUN_DEEP)
    c.part(lambda d: d.ellipse((7, 7, 25, 25)), SUN, light=0.35, rim=2)


def horizon_sun(c, color, arrow_up):
    sun_rays(c, 16, 20, 10, 14, color, n=10, below=19)
    m = c.mask(lambda d: d.ellipse((7, 11, 25, 29))) & c.mask(lambda d: d.rectangle((0, 0, 31, 20)))
    c.part(None, SUN if arrow_up else SUN_DEEP, mask=m, light=0.35)
    c.part(lambda d: d.rectangle((2, 21, 29, 23)), (110, 90, 80), light=0.3)
    if arrow_up:
        c.part(lambda d: d.polygon([(16, 24), (12, 28), (15, 28), (15, 31), (17, 31), (17, 28), (20, 28)]),
               (120, 220, 120))
    else:
        c.part(lambda d: d.polygon([(16, 31), (12, 27), (15, 27), (15, 24), (17, 24), (17, 27), (20, 27)]),
               (240, 120, 60))


def sunrise(c):
    horizon_sun(c, SUN, True)


def sunset(c):
    horizon_sun(c, (240, 100, 50), False)


def radiation(c):
    c.part(lambda d: d.ellipse((2, 2, 29, 29)), (250, 210, 40), light=0.3, rim=2)
    for k in range(3):
        a0 = -90 + 120 * k - 30
        c.flat(lambda d, a0=a0: d.pieslice((5, 5, 26, 26), a0, a0 + 60), (30, 30, 30))
    c.flat(lambda d: d.ellipse((12, 12, 19, 19)), (250, 210, 40))
    c.flat(lambda d: d.ellipse((14, 14, 17, 17)), (30, 30, 30))


def heart(c, color):
    c.part(lambda d: d.ellipse((3, 5, 16, 18)), color, light=0.35)
    c.part(lambda d: d.ellipse((14, 5, 27, 18)), color, light=0.35)
    c.part(lambda d: d.polygon([(3, 13), (27, 13), (15, 27)]), color, light=0.0)
    c.flat(lambda d: d.ellipse((6, 8, 9, 11)), shade(color, 1.6))


def health_gain(c):
    heart(c, (220, 50, 60))
    c.part(lambda d: d.rectangle((23, 17, 26, 29)), (90, 230, 90), light=0.4)
    c.part(lambda d: d.rectangle((19, 21, 30, 24)), (90, 230, 90), light=0.4)


def health_loss(c):
    heart(c, (180, 40, 48))
    c.flat(lambda d: d.line((15, 6, 12, 12, 17, 16, 14, 24)), (40, 10, 14))
    c.part(lambda d: d.rectangle((19, 22, 30, 25)), (255, 90, 70), light=0.4)


def cold(c):
    col = (170, 220, 255)
    for k in range(3):
        a = math.pi / 3 * k
        x0, y0 = 16 - math.cos(a) * 13, 16 - math.sin(a) * 13
        x1, y1 = 16 + math.cos(a) * 13, 16 + math.sin(a) * 13
        c.part(lambda d, p=(x0, y0, x1, y1): d.polygon(beam(*p, 3)), col, light=0.35)
    for k in range(6):
        a = math.pi / 3 * k
        bx, by = 16 + math.cos(a) * 9, 16 + math.sin(a) * 9
        for s in (-1, 1):
            b = a + s * 0.9
            c.part(lambda d, bx=bx, by=by, b=b: d.polygon(
                beam(bx, by, bx + math.cos(b) * 4, by + math.sin(b) * 4, 2)), col, light=0.2)
    c.flat(lambda d: d.ellipse((14, 14, 18, 18)), (240, 250, 255))


def dot(color):
    def draw(c):
        c.part(lambda d: d.ellipse((8, 8, 23, 23)), color, light=0.45, rim=2)
        c.flat(lambda d: d.ellipse((11, 11, 14, 14)), shade(color, 1.6))
    return draw


def surface(c):
    c.part(lambda d: d.rectangle((3, 4, 28, 27)), (110, 170, 230), light=0.2)
    c.part(lambda d: d.ellipse((20, 7, 26, 13)), (255, 220, 80), light=0.3)
    c.part(lambda d: d.polygon([(3, 22), (10, 12), (15, 18), (19, 14), (28, 22), (28, 27), (3, 27)]),
           (120, 110, 96), light=0.3)
    c.part(lambda d: d.rectangle((3, 23, 28, 27)), (150, 130, 90), light=0.2, noise=0.06)


def underground(c):
    c.part(lambda d: d.rectangle((3, 4, 28, 27)), (86, 74, 64), light=0.2, noise=0.08)
    c.part(lambda d: d.chord((8, 9, 24, 33), 180, 360), (24, 20, 18), light=0.0, dark=0.0)
    c.part(lambda d: d.rectangle((8, 21, 24, 27)), (24, 20, 18), light=0.0, dark=0.0)
    for x in (12, 19):
        c.part(lambda d, x=x: d.rectangle((x, 12, x + 1, 27)), (176, 130, 70))
    for y in (15, 19, 23):
        c.part(lambda d, y=y: d.rectangle((12, y, 20, y)), (176, 130, 70))
    c.part(lambda d: d.rectangle((3, 3, 28, 5)), (110, 150, 80), light=0.3)


HUD_ICONS = {
    "food": food,
    "zoom": zoom,
    "night": night,
    "radiation": radiation,
    "day": day,
    "health_gain": health_gain,
    "health_loss": health_loss,
    "cold": cold,
    "sunrise": sunrise,
    "sunset": sunset,
    "dot_green": dot((60, 200, 70)),
    "dot_orange": dot((245, 150, 40)),
    "dot_red": dot((220, 50, 50)),
    "surface": surface,
    "underground": underground,
}


def pickaxe_cursor():
    """The pickaxe drawn like its item icon, with a crisp black outline.

    The window system puts the hot spot at the centre pixel, where the head
    meets the handle.
    """
    import icons
    c = Canvas(32, seed=7)
    icons.pickaxe(c)
    c.outline(color=(16, 16, 20))
    return c.image()
