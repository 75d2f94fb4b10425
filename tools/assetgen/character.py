#!/usr/bin/env python3
"""The astronaut: stills, walk cycle, actions and death in eight directions.

The figure is a handful of 3-D capsules and spheres (legs, torso, backpack,
arms, helmet) posed per frame, turned to the facing direction, projected with
a slightly tilted top-down view and painted far to near.  Frames are 64 x 64;
the feet rest 30 px below the image centre, where the game anchors them.

Layout written under assets/characters/astronaut:
  rotations/<direction>.png
  animations/walk/<direction>/frame_NNN.png
  animations/picking-up/<direction>/frame_NNN.png
  animations/throw-object/<direction>/frame_NNN.png
  animations/drinking/<direction>/frame_NNN.png
  animations/custom-death/{south,north-east,north-west}/frame_NNN.png
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pixel import Canvas, contact_sheet, shade  # noqa: E402

SIZE = 64
FEET_Y = 62.0          # image row of the ground under the feet (centre 32 + 30)
DEPTH_SCALE = 0.5      # how much north-south distance shows on screen
TOWARD_VIEWER = np.array([0.0, -0.5, 0.85]) / math.hypot(0.5, 0.85)

DIRECTIONS = ["south", "south-east", "east", "north-east", "north", "north-west", "west",
              "south-west"]
# facing angle in degrees, counter-clockwise from east with north up
ANGLE = {"east": 0, "north-east": 45, "north": 90, "north-west": 135, "west": 180,
         "south-west": 225, "south": 270, "south-east": 315}

SUIT = (230, 232, 236)
SUIT_INK = (120, 126, 140)
JOINT = (128, 134, 146)
BOOT = (92, 96, 106)
PACK = (196, 200, 208)
ACCENT = (240, 122, 40)
VISOR = (34, 46, 84)
VISOR_RIM = (214, 168, 64)

WALK_FRAMES = 8
ACTION_FRAMES = {"picking-up": 6, "throw-object": 6, "drinking": 8}
DEATH_FRAMES = 8


class Pose:
    """Joint positions in body space: x to the right hand, y forward, z up."""

    def __init__(self):
        self.j = {}

    def __setitem__(self, k, v):
        is_point = isinstance(v, (list, tuple, np.ndarray)) and len(v) == 3 and \
            all(isinstance(x, (int, float, np.floating)) for x in v)
        self.j[k] = np.array(v, dtype=float) if is_point else v

    def __getitem__(self, k):
        return self.j[k]


def standing_pose(step=0.0, bob=0.0, lift_l=0.0, lift_r=0.0, arm_l=0.0, arm_r=0.0):
    """step: forward offset of the left foot (the right one mirrors it);
    arm_*: forward swing of each hand."""
    p = Pose()
    hip_z = 24 + bob
    for side, s, lift in (("l", -1, lift_l), ("r", 1, lift_r)):
        fwd = step if side == "l" else -step
        p["hip_" + side] = (5 * s, 0, hip_z)
        p["foot_" + side] = (5 * s, fwd, 3 + lift)
        p["knee_" + side] = (5 * s, fwd * 0.5 + 1.5 + lift * 0.6, 13 + bob * 0.5 + lift * 0.7)
    p["pelvis"] = (0, 0, hip_z + 3)
    p["chest"] = (0, 0.5, hip_z + 13)
    p["neck"] = (0, 0.5, hip_z + 18)
    p["head"] = (0, 1.0, hip_z + 24)
    for side, s, swing in (("l", -1, arm_l), ("r", 1, arm_r)):
        p["shoulder_" + side] = (10 * s, 0, hip_z + 14)
        p["elbow_" + side] = (11 * s, swing * 0.5, hip_z + 7)
        p["hand_" + side] = (11 * s, swing, hip_z + 1 + abs(swing) * 0.3)
    p["item"] = None
    return p


def walk_pose(i, n=WALK_FRAMES):
    ph = 2 * math.pi * i / n
    s = math.sin(ph)
    c = math.cos(ph)
    return standing_pose(step=7 * s, bob=-2.0 * abs(s), lift_l=4 * max(0.0, c),
                         lift_r=4 * max(0.0, -c), arm_l=-6 * s, arm_r=6 * s)


def crouch_pose(t, reach=True):
    """t 0..1: knees bend, body lowers and leans, hands reach to the ground."""
    p = standing_pose(bob=-9 * t)
    for side, s in (("l", -1), ("r", 1)):
        p["knee_" + side] = (5 * s, 1.5 + 6 * t, 13 - 2 * t)
        p["foot_" + side] = (5 * s, -1 * t, 3)
    lean = 5 * t
    for k in ("chest", "neck", "head"):
        p[k] = p[k] + np.array([0, lean, 0])
    if reach:
        for side, s in (("l", -1), ("r", 1)):
            p["shoulder_" + side] = p["shoulder_" + side] + np.array([0, lean, 0])
            p["elbow_" + side] = (9 * s, 4 + 6 * t, p["shoulder_" + side][2] - 6)
            p["hand_" + side] = (7 * s, 5 + 9 * t, p["shoulder_" + side][2] - 12 - 4 * t)
    return p


def picking_up_pose(i, n):
    t = math.sin(math.pi * i / (n - 1)) if n > 1 else 0.0
    return crouch_pose(t)


def throw_pose(i, n):
    """Right arm winds up behind the head, then strikes forward and down."""
    p = standing_pose()
    keys = [(-4, 44, -2), (-6, 52, -3), (-2, 54, -2), (8, 46, 2), (12, 32, 3), (6, 27, 1)]
    fwd, up, lean = keys[min(i, len(keys) - 1)]
    for k in ("chest", "neck", "head"):
        p[k] = p[k] + np.array([0, lean * 0.6, 0])
    p["shoulder_r"] = (10, lean * 0.5, 38)
    p["hand_r"] = (9, fwd, up)
    p["elbow_r"] = (12, fwd * 0.4 - 1, (38 + up) / 2 + 1)
    p["hand_l"] = (10, 4, 26)
    p["elbow_l"] = (-11, 2, 31)
    p["hand_l"] = (-10, 4, 26)
    p["step"] = lean
    p["item"] = ("tool", "hand_r")
    return p


def drinking_pose(i, n):
    """Right hand lifts a can to the visor, holds it there and lowers it."""
    p = standing_pose()
    lift = [0.0, 0.45, 0.85, 1.0, 1.0, 1.0, 0.6, 0.2][i % 8]
    p["hand_r"] = (11 - 7 * lift, 1 + 8 * lift, 25 + 22 * lift)
    p["elbow_r"] = (12 - 1 * lift, 2 + 4 * lift, 31 + 6 * lift)
    p["item"] = ("can", "hand_r")
    p["tilt"] = lift
    return p


def death_pose(i, n):
    """Knees give way over the first frames, then the body tips over."""
    t = i / (n - 1)
    buckle = min(1.0, t / 0.35)
    p = crouch_pose(0.55 * buckle, reach=False)
    for side, s in (("l", -1), ("r", 1)):
        p["elbow_" + side] = (13 * s, 2, 30)
        p["hand_" + side] = (15 * s, 5, 24 + 6 * buckle)
    p["fall"] = 0.0 if t <= 0.35 else min(1.0, (t - 0.35) / 0.55)
    return p


# ------------------------------------------------------------ projection
def basis(angle_deg):
    a = math.radians(angle_deg)
    fwd = np.array([math.cos(a), math.sin(a), 0.0])
    right = np.array([math.sin(a), -math.cos(a), 0.0])
    return right, fwd, np.array([0.0, 0.0, 1.0])


def rot_about(v, axis, ang):
    axis = axis / np.linalg.norm(axis)
    c, s = math.cos(ang), math.sin(ang)
    return v * c + np.cross(axis, v) * s + axis * np.dot(axis, v) * (1 - c)


class Figure:
    """World-space placement of a pose: facing, optional fall and slide."""

    def __init__(self, pose, angle, fall_axis=None, fall=0.0, origin=(0.0, 0.0)):
        self.pose = pose
        self.r, self.f, self.u = basis(angle)
        self.fall_axis = fall_axis
        self.fall = fall
        self.origin = np.array([origin[0], origin[1], origin[2] if len(origin) > 2 else 0.0])

    def vec(self, local):
        v = local[0] * self.r + local[1] * self.f + local[2] * self.u
        if self.fall_axis is not None and self.fall > 0:
            v = rot_about(v, self.fall_axis, self.fall)
        return v

    def world(self, local):
        return self.origin + self.vec(local)


def project(w):
    return (SIZE / 2 + w[0], FEET_Y - w[2] - w[1] * DEPTH_SCALE)


def depth(w):
    return -w[1] + 0.1 * w[2]


def capsule(c, a, b, r, color, ink, light=0.3):
    (x0, y0), (x1, y1) = project(a), project(b)

    def draw(d):
        d.line((x0, y0, x1, y1), width=int(round(2 * r)))
        d.ellipse((x0 - r, y0 - r, x0 + r, y0 + r))
        d.ellipse((x1 - r, y1 - r, x1 + r, y1 + r))
    c.part(draw, color, light=light, dark=0.28, rim=1, ink=ink)


def ball(c, centre, r, color, ink, light=0.35, rim=2):
    x, y = project(centre)
    return c.part(lambda d: d.ellipse((x - r, y - r, x + r, y + r)), color, light=light,
                  dark=0.3, rim=rim, ink=ink)


def surface_patch(fig, centre_local, radius, u_range, v_range, frame_axes, steps=9):
    """Visible projected points of a patch on a sphere (body space frame)."""
    fa, ra, ua = frame_axes
    pts = []
    centre_w = fig.world(centre_local)
    for i in range(steps):
        u = math.radians(u_range[0] + (u_range[1] - u_range[0]) * i / (steps - 1))
        for j in range(steps):
            v = math.radians(v_range[0] + (v_range[1] - v_range[0]) * j / (steps - 1))
            n_local = math.cos(v) * math.cos(u) * fa + math.cos(v) * math.sin(u) * ra + math.sin(v) * ua
            n_w = fig.vec(n_local)
            if np.dot(n_w, TOWARD_VIEWER) > 0.05:
                pts.append(project(centre_w + n_w * radius))
    return pts


def hull(points):
    pts = sorted(set((round(x, 3), round(y, 3)) for x, y in points))
    if len(pts) < 3:
        return pts

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])
    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


def render(pose, angle, fall_axis=None, fall=0.0, origin=(0.0, 0.0), shadow=True):
    c = Canvas(SIZE, seed=1)
    fig = Figure(pose, angle, fall_axis, fall, origin)
    P = {k: fig.world(v) for k, v in pose.j.items() if isinstance(v, np.ndarray)}

    if shadow:
        cx = SIZE / 2 + origin[0] + (P["head"][0] - origin[0]) * 0.5
        cy = FEET_Y - origin[1] * DEPTH_SCALE + (3.0 if fall else 0.0)
        rx = 11 + abs(P["head"][0] - origin[0]) * 0.5
        c.flat(lambda d: d.ellipse((cx - rx, cy - 3.5, cx + rx, cy + 2.5)), (0, 0, 0), alpha=80)

    items = []  # (depth, bias, painter)

    def add(z, bias, fn):
        items.append((z + bias, len(items), fn))

    for side in ("l", "r"):
        hip, knee, foot = P["hip_" + side], P["knee_" + side], P["foot_" + side]
        toe = fig.world(pose["foot_" + side] + np.array([0, 4.0, -1.0]))
        add(depth((hip + knee) / 2), 0.0, lambda h=hip, k=knee: capsule(c, h, k, 4.2, SUIT, SUIT_INK))
        add(depth((knee + foot) / 2), 0.1, lambda k=knee, f=foot: capsule(c, k, f, 3.8, SUIT, SUIT_INK))
        add(max(depth(foot), depth((knee + foot) / 2) + 0.1), 0.2,
            lambda f=foot, t=toe: capsule(c, f, t, 3.4, BOOT, shade(BOOT, 0.5)))

    pelvis, chest = P["pelvis"], P["chest"]
    add(depth((pelvis + chest) / 2), 0.0, lambda: capsule(c, pelvis, chest, 8.5, SUIT, SUIT_INK))

    pack_lo = fig.world(np.array([0, -7.0, pose["pelvis"][2] + 4]) + np.array([0, pose["chest"][1], 0]))
    pack_hi = fig.world(np.array([0, -7.0, pose["chest"][2] + 2]) + np.array([0, pose["chest"][1], 0]))
    add(depth((pack_lo + pack_hi) / 2), 0.0,
        lambda: capsule(c, pack_lo, pack_hi, 6.5, PACK, shade(PACK, 0.5), light=0.2))
    lamp = fig.world(np.array([4.5, -11.5, pose["chest"][2]]) + np.array([0, pose["chest"][1], 0]))
    add(depth(lamp), 0.6, lambda: ball(c, lamp, 1.2, (120, 230, 120), None, rim=0))

    panel = fig.world(pose["chest"] + np.array([0, 7.6, -1.0]))
    panel_normal = fig.vec(np.array([0, 1.0, 0]))
    if np.dot(panel_normal, TOWARD_VIEWER) > 0.25:
        add(depth(panel), 0.5, lambda: capsule(c, panel + np.array([-2.0, 0, 0]),
                                               panel + np.array([2.0, 0, 0]), 1.8, ACCENT,
                                               shade(ACCENT, 0.5), light=0.4))

    for side in ("l", "r"):
        sh, el, ha = P["shoulder_" + side], P["elbow_" + side], P["hand_" + side]
        add(depth((sh + el) / 2), 0.6, lambda s=sh, e=el: capsule(c, s, e, 3.6, SUIT, SUIT_INK))
        add(depth((el + ha) / 2), 0.7, lambda e=el, h=ha: capsule(c, e, h, 3.3, SUIT, SUIT_INK))
        add(depth(sh), 0.8, lambda s=sh: ball(c, s + np.array([0, 0, 1.0]), 3.6, ACCENT,
                                              shade(ACCENT, 0.5), rim=1))
        # the glove goes on after its own forearm, whatever their depths
        add(max(depth(ha), depth((el + ha) / 2) + 0.7), 0.95,
            lambda h=ha: ball(c, h, 3.0, JOINT, shade(JOINT, 0.5), rim=1))

    item = pose.j.get("item")
    if item is not None:
        kind, at = item
        ha = P[at]
        if kind == "can":
            top = ha + np.array([0, 0, 4.0])
            add(depth(ha), 1.0, lambda: capsule(c, ha, top, 2.2, (200, 60, 40), (90, 30, 20), light=0.4))
        else:
            reach = pose[at] - pose["shoulder_r"]
            head_end = fig.world(pose[at] + reach / (np.linalg.norm(reach) + 1e-9) * 8.0)
            add(depth(ha), 0.95, lambda: capsule(c, ha, head_end, 1.2, (150, 104, 60), (80, 56, 30)))
            add(depth(ha), 0.96, lambda: ball(c, head_end, 2.0, (170, 176, 186), (70, 70, 78), rim=1))

    neck, head = P["neck"], P["head"]
    add(depth(neck), 0.3, lambda: capsule(c, neck, neck, 5.0, JOINT, shade(JOINT, 0.5)))
    helmet = {}

    def paint_helmet():
        helmet["mask"] = ball(c, head, 9.4, SUIT, SUIT_INK, light=0.35, rim=2)

    def paint_visor():
        axes = (np.array([0, 1.0, 0]), np.array([1.0, 0, 0]), np.array([0, 0, 1.0]))
        if np.dot(fig.vec(axes[0]), TOWARD_VIEWER) < -0.25:
            return  # facing away: only the back of the helmet shows
        pts = surface_patch(fig, pose["head"], 9.4, (-62, 62), (-30, 28), axes)
        if len(pts) < 3:
            return
        poly = hull(pts)
        m = c.mask(lambda d: d.polygon(poly)) & helmet["mask"]
        inner = c.mask(lambda d: d.polygon(poly))
        # shrink by one pixel for the gold rim
        core = inner.copy()
        core[1:, :] &= inner[:-1, :]
        core[:-1, :] &= inner[1:, :]
        core[:, 1:] &= inner[:, :-1]
        core[:, :-1] &= inner[:, 1:]
        c.part(None, VISOR_RIM, mask=m, light=0.3, rim=0)
        c.part(None, VISOR, mask=core & helmet["mask"], light=0.9, dark=0.2, rim=1)
        glint = surface_patch(fig, pose["head"], 9.6, (-38, -22), (8, 20), axes, steps=4)
        for x, y in glint:
            xi, yi = int(x), int(y)
            if 0 <= xi < SIZE and 0 <= yi < SIZE and core[yi, xi]:
                c.px(xi, yi, (190, 220, 250))

    add(depth(head), 0.4, lambda: (paint_helmet(), paint_visor()))

    for _, _, fn in sorted(items, key=lambda t: (t[0], t[1])):
        fn()
    c.outline(color=(24, 26, 34))
    return c.image()


# ---------------------------------------------------------------- writing
def save(im, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    im.save(path, format="PNG", optimize=False)


def death_frames(direction):
    """south: falls backwards; north-east / north-west: topples sideways."""
    frames = []
    for i in range(DEATH_FRAMES):
        pose = death_pose(i, DEATH_FRAMES)
        fall = pose.j.pop("fall") * math.radians(84)
        k = fall / math.radians(84)
        if direction == "south":
            angle = ANGLE["south"]
            axis = np.array([0, 1.0, 0])          # topples to the east, visor towards the viewer
            slide = -27.0
        elif direction == "north-east":
            angle = ANGLE["south-east"]
            axis = np.array([0, 1.0, 0])          # head goes east
            slide = -27.0
        else:
            angle = ANGLE["south-west"]
            axis = np.array([0, -1.0, 0])         # head goes west
            slide = 27.0
        # slide so the lying body stays centred; lift it so it rests on the ground
        origin = (slide * k, 0.0, 7.0 * k)
        frames.append(render(pose, angle, fall_axis=axis, fall=fall, origin=origin))
    return frames


def preview(path):
    shown = [render(standing_pose(), ANGLE[n]) for n in DIRECTIONS]
    shown += [render(walk_pose(i), ANGLE["south-west"]) for i in range(WALK_FRAMES)]
    for folder in ("south", "north-east", "north-west"):
        shown += death_frames(folder)
    contact_sheet(shown, scale=3, columns=8).save(path)


def write_all(root, sheet_path=None):
    base = os.path.join(root, "assets", "characters", "astronaut")
    shown = []
    for name in DIRECTIONS:
        im = render(standing_pose(), ANGLE[name])
        save(im, os.path.join(base, "rotations", name + ".png"))
        shown.append(im)
    for name in DIRECTIONS:
        for i in range(WALK_FRAMES):
            im = render(walk_pose(i), ANGLE[name])
            save(im, os.path.join(base, "animations", "walk", name, f"frame_{i:03d}.png"))
            if name in ("south", "east", "north-west"):
                shown.append(im)
    makers = {"picking-up": picking_up_pose, "throw-object": throw_pose, "drinking": drinking_pose}
    for action, n in ACTION_FRAMES.items():
        for name in DIRECTIONS:
            for i in range(n):
                im = render(makers[action](i, n), ANGLE[name])
                save(im, os.path.join(base, "animations", action, name, f"frame_{i:03d}.png"))
                if name in ("south-east", "west"):
                    shown.append(im)
    for folder in ("south", "north-east", "north-west"):
        for i, im in enumerate(death_frames(folder)):
            save(im, os.path.join(base, "animations", "custom-death", folder, f"frame_{i:03d}.png"))
            shown.append(im)
    if sheet_path:
        contact_sheet(shown, scale=2, columns=8).save(sheet_path)
    print("character: astronaut written")


if __name__ == "__main__":
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    write_all(root, sys.argv[2] if len(sys.argv) > 2 else None)
