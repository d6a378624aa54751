#!/usr/bin/env python3
"""Writes the gyro level sources (level1.json, level2.json, hud.json) into the folder named
on its command line: python3 data/src/levels/gyro/make_levels.py data/src/levels/gyro

The levels are built from a few pieces (ground bands over filled rock, rails, pick-ups,
switches) so that their geometry stays consistent when a piece moves. Run it after editing and
commit the JSON it writes: the data build compiles the JSON, not this script.
"""
import json
import os
import sys

TEX = "data/textures/"
FONT = TEX + "font_hud.xml"
HUD = "data/levels/gyro/hud.lev|hud"
LEVELS = ["data/levels/gyro/level1.lev", "data/levels/gyro/level2.lev"]

SOLID, SOFT, GHOST, BOUNCY, FATAL = 1, 2, 4, 8, 16


def node(x, y, r=0):
    return {"p": {"x": x, "y": y}, "r": r}


def nodes(points):
    return [node(*p) for p in points]


def obj(type_id, **fields):
    return {"id": type_id, "fields": fields}


def ribbon(points, tex="rails/metal", mask=SOLID, width=0.6, z=0, type_id=5110, **extra):
    """A band along the points; the points are its solid top edge when they run left to right."""
    f = dict(nodes=nodes(points), mask=mask, tex=TEX + tex + ".png", width=width, z=z,
             textureRatio=2, displacement=0)
    f.update(extra)
    return obj(type_id, **f)


def rock(points, tex="fills/rock", z=-0.5, scale=0.125, col=0xFFFFFFFF):
    """A filled area under a stretch of ground: the points and back along the bottom."""
    pts = list(points) + [points[0]]
    return obj(5115, nodes=nodes(pts), tex=TEX + tex + ".png", z=z,
               tex_scale={"x": scale, "y": scale}, col=col)


def sprite(x, y, c, r, scale=0.5, z=-1.5, col=0xFFFFFFFF, dir=(1, 0)):
    return obj(758, pos={"x": x, "y": y}, tex=TEX + "gyro/sprites.png", c=c, r=r, scale=scale,
               z=z, color=col, dir={"x": dir[0], "y": dir[1]})


def marker(x, y, tile, scale, z):
    """A beacon behind a small trigger, so that it shows from afar."""
    return obj(758, pos={"x": x, "y": y}, tex=TEX + "gyro/markers.png", c=tile, r=0, scale=scale, z=z)


def pickup(x, y, **extra):
    """A sphere in its glow."""
    return [marker(x, y, 0, 0.6, -9.95),
            obj(39, pos={"x": x, "y": y}, itemtype=1, pickup_snd="data/sound/pickup.wav", **extra)]


def switch(x, y, direction):
    """A gravity switch in its ring."""
    return [marker(x, y, 1, 0.42, -0.25),
            obj(800, pos={"x": x, "y": y}, dir=direction, z=-0.2, tex=TEX + "gyro/gravity_switch.png")]


def fuse_and_gate(fuse, burn_speed, gate):
    """A burn rail that a pick-up lights (its "var" is "fuse"); burnt through, it opens a live
    gate (the level variable "gate_v" closes it at the start)."""
    return [
        obj(757, name="fuse", nodes=nodes(fuse), mask=0, tex=TEX + "rails/fuse.png",
            tex2=TEX + "rails/burnt.png", width=0.35, round_ends=True, burn_speed=burn_speed,
            listener="gate_ctl", notify_param=1, z=0.2),
        obj(700, name="gate_ctl", on_notify='setvi("gate_v", 0) play_sound("data/sound/switch.wav")'),
        ribbon(gate, tex="rails/energy", mask=SOLID, width=0.8, pos_var="gate", type_id=756,
               n_frames=4, frame_time=0.1),
    ]


def backdrop(gear_col, strip_scale, things_tex, things_col):
    """The background layer: a fixed window of patterns that follow the camera slowly."""
    return {"name": "backdrop", "scale": 0, "objects": [
        obj(753, w2=34, h2=20, d=7, s=0.5, scale=0.08, z=-9),
        obj(752, w2=34, h2=20, d=16, scale=0.18, z=-8, tex=TEX + "gyro/gear.png", color=gear_col),
        obj(755, w2=30, h2=18, xs=64, ys=40, n=5, m=6, scale=0.45, z=-7,
            tex=TEX + things_tex, c=things_col),
    ]}


def flow_object(index, title, lane=False):
    """Closes the gate, ends the level when the hud's manager has decided what comes next; Escape
    leaves. Publishes for the hud the spheres taken and the goal's need, and why the wheel failed
    ("gyro_fail": "water" or "out"). With a lane (a box named "lane"), the keys do nothing while
    the wheel is in it."""
    init = ('setGvi("gyro_level", %d) setGvs("gyro_title", "%s") setGvi("gyro_end", 0) setvi("gate_v", 1) '
            'setGvs("gyro_fail", "") setvi("moving_stuff", 1)' % (index, title))
    lines = [
        'if just_pressed(DIK_ESCAPE) then setGvs("NEXT_LEVEL", "") set_level_state("$self", 1) end',
        # A failed wheel has stopped the camera; a live body it touched also cleared "moving_stuff".
        'if getvi("camsuspend") ~= 0 and getGvs("gyro_fail") == "" then',
        '  setGvs("gyro_fail", getvi("moving_stuff") == 0 and "water" or "out")',
        'end',
    ]
    if lane:
        lines += [
            'local x, y = getvf("camtgt_x"), getvf("camtgt_y")',
            'local inside = x >= getvf("lane_A_x") and x <= getvf("lane_B_x") and y >= getvf("lane_A_y") and y <= getvf("lane_B_y")',
            'setvi("disable_controls", inside and 1 or 0)',
        ]
    script = "\n".join(lines + [
        'setGvs("gyro_spheres", string.format("%d / %d", getvi("n_spheres"), get_fieldf("goal", "n_spheres") or 0))',
        'local e = getGvi("gyro_end")',
        'if e ~= 0 then',
        '  if getvf("end_at") == 0 then setvf("end_at", level_time() + 1.5) end',
        '  if level_time() >= getvf("end_at") then setGvi("gyro_end", 0) set_level_state("$self", 1) end',
        'end',
    ])
    return obj(700, name="flow", on_initgo=init, script=script)


def camera(x, y, box):
    xmin, ymin, xmax, ymax = box
    return [obj(201, name="camera", pos={"x": x, "y": y}),
            obj(754, name="limits", xmin=xmin, xmax=xmax, ymin=ymin, ymax=ymax,
                left=True, right=True, down=True, up=True)]


def caption(text, x, y, align=0):
    """A small fixed label under a gauge."""
    return obj(1216, pos={"x": x, "y": y}, z=50, font=FONT, h=0.5, no_var=True, var=text, halignment=align)


def gauges_layer():
    """Fixed on the screen of the game level: the dial needs the level's own gravity. Bottom left,
    behind the wheel, which rolls to the right: what comes is never under it."""
    return {"name": "dial", "scale": 0, "objects": [
        obj(214, name="gravity", pos={"x": -19.5, "y": -8.5}, z=5),
        caption("GRAVITY", -19.5, -12.1, 1),
    ]}


def level_source(info, cam, layers):
    return {
        "info": info,
        "camera": {"x": cam[0], "y": cam[1], "size": 26, "aspect": 1.77777779, "fov": 45,
                   "depth_near": 0, "depth_far": 1, "z_far": 100, "z_near": 10,
                   "perspective": False, "pixel_snap": False},
        "variables": [],
        "layers": layers,
    }


def level1():
    ground = [(-14, 12), (4, 12, 4), (20, 4, 4), (34, 4)]
    play = [
        flow_object(1, "1  SPIN UP"),
        obj(200, res_id="data/music/gyro.ogg", volume=0.4),
        obj(13, name="wheel", init_pos={"x": -6, "y": 12.8}),
        *camera(-4, 16, (-16, -12, 134, 30)),
        obj(700, name="water", script='setvf("flow_x", getvf("flow_x") + dt * 0.15)'),
        # The start: a bumper behind the wheel, a shelf and a slope down to the booster.
        ribbon([(-14, 26), (-14, 12.6)], tex="rails/stone", mask=SOLID | BOUNCY, width=0.8),
        ribbon(ground, tex="rails/grass"),
        # The fills reach past the camera limits, so that no edge of one shows.
        rock([(-14, 12), (4, 12), (20, 4), (50, 4), (50, -14), (-14, -14)], tex="fills/earth"),
        rock([(-16, 30), (-14, 30), (-14, 12), (-14, -14), (-16, -14)], tex="fills/rock"),
        obj(750, nodes=nodes([(34, 4), (50, 4)]), mask=SOLID, tex=TEX + "rails/accelerator.png",
            width=0.6, textureRatio=2, speed=-52, acc=40),
        # The pit: walls, a floor of live energy, water below.
        ribbon([(50, 4), (50, -3)], tex="rails/metal"),
        ribbon([(60, -3), (60, 4)], tex="rails/metal"),
        obj(756, nodes=nodes([(49.5, -3), (60.5, -3)]), mask=GHOST | FATAL, tex=TEX + "rails/energy.png",
            width=0.8, textureRatio=4, n_frames=4, frame_time=0.08, u_speed=0.6),
        obj(759, nodes=nodes([(50, -3.8), (60, -3.8), (60, -12), (50, -12), (50, -3.8)]),
            tex=TEX + "fills/water.png", tex_scale={"x": 0.2, "y": 0.2}, tex_offset_var="flow", z=-0.4),
        # Across the pit: a soft landing, then flat ground to the gate.
        ribbon([(60, 4), (65, 4)], tex="rails/wood", mask=SOLID | SOFT),
        ribbon([(65, 4), (128, 4)], tex="rails/metal"),
        rock([(60, 4), (128, 4), (128, -14), (60, -14)], tex="fills/metal", scale=0.25),
        # The fuse: the third sphere lights it, and the burnt fuse opens the gate.
        *fuse_and_gate([(84, 8.5), (93, 8.5, 1.5), (93, 12)], 7, [(95, 4), (95, 12)]),
        # The corridor: gravity turns right, then down again before the goal.
        ribbon([(128, 13), (93, 13)], tex="rails/metal"),
        rock([(93, 13), (128, 13), (128, 32), (93, 32)], tex="fills/metal", scale=0.25),
        ribbon([(128, 4), (128, 13)], tex="rails/stone", mask=SOLID | BOUNCY, width=0.8),
        rock([(128, -14), (136, -14), (136, 32), (128, 32)], tex="fills/metal", scale=0.25),
        *switch(101, 6.5, 3),
        # Down again: a column the height of the corridor, so that no jump clears it and leaves
        # the wheel pinned against the end wall by gravity.
        *switch(112, 6.5, 2),
        *switch(112, 10.5, 2),
        obj(52, name="goal", pos={"x": 121, "y": 4.75}, dir={"x": 0, "y": 1}, n_spheres=3),
        # The spheres, each where every way past it takes it: the goal needs all three and there
        # is no way back over the pit.
        *pickup(42, 5.4),
        *pickup(55, 6.5),
        *pickup(86, 5.2, var="fuse", notify_param=1),
        # Scenery.
        sprite(-9, 14.6, 0, 0),          # lamp
        sprite(30, 6.6, 1, 0),           # arrow sign
        sprite(70, 6, 2, 0, scale=0.4),  # crystal
        sprite(76, 5.8, 0, 1, scale=0.45),  # bush
        sprite(104, 11, 3, 1, scale=0.4, dir=(0, -1)),  # pipe on the ceiling
        sprite(24, 18, 3, 0, scale=0.7, z=-3),  # cloud
        sprite(56, 20, 3, 0, scale=0.9, z=-3),
    ]
    return level_source(
        "Gyro level 1, Spin Up: Z jumps and kicks the spin, X jumps and flips it (in the air X only flips). "
        "Roll down to the booster, jump the pit of live energy, take the third sphere to burn the fuse "
        "that opens the gate; the switches turn gravity right and back down before the goal.",
        (-4, 16),
        [backdrop(0xFF5A6070, 0.1, "gyro/leaf.png", 0xFFB4C8A0),
         {"name": "play", "scale": 1, "objects": play},
         gauges_layer()])


def level2():
    LIVE, LIVE_LEN = 126.5, 10  # the ceiling's live stretch
    # A grounded wheel holds to its rail whatever the gravity, so the ceiling ends soon after the
    # switch that turns gravity down: every wheel falls from it within a few units, lands about
    # thirteen units further on, and rolls through the last sphere.
    CEILING_END = LIVE + LIVE_LEN + 4.5
    POOL_END = CEILING_END - 8
    SPHERE = CEILING_END + 19
    END = SPHERE + 26  # the last bumper
    play = [
        flow_object(2, "2  UPSIDE DOWN", lane=True),
        obj(200, res_id="data/music/gyro.ogg", volume=0.4),
        obj(13, name="wheel", init_pos={"x": 4, "y": 20.8}),
        *camera(8, 22, (-2, 4, END, 40)),
        # Hills to a booster and a ramp over the first pit.
        ribbon([(0, 32), (0, 20.6)], tex="rails/stone", mask=SOLID | BOUNCY, width=0.8),
        # The fills reach past the camera limits, so that no edge of one shows.
        rock([(-4, 2), (0, 2), (0, 42), (-4, 42)], tex="fills/rock"),
        ribbon([(0, 20), (10, 20, 3), (18, 16, 3), (26, 16, 2), (30, 18.5, 2), (34, 16, 3), (38, 16)],
               tex="rails/grass"),
        rock([(0, 20), (10, 20), (18, 16), (26, 16), (30, 18.5), (34, 16), (66, 16), (66, 2), (0, 2)],
             tex="fills/earth"),
        # A jump from the booster or the ramp would fall short, and a jump off the ramp is slowed
        # by it: keys do nothing on them, and every wheel leaves the ramp at the booster's speed.
        obj(751, p1={"x": 37, "y": 15}, p2={"x": 66.5, "y": 21}, var="lane"),
        obj(750, nodes=nodes([(38, 16), (58, 16)]), mask=SOLID, tex=TEX + "rails/accelerator.png",
            width=0.6, textureRatio=2, speed=-60, acc=100),
        ribbon([(58, 16), (62, 16, 3), (66, 18.5)], tex="rails/metal"),
        ribbon([(66, 18.5), (66, 8)], tex="rails/metal"),
        obj(756, nodes=nodes([(65.5, 8), (76.5, 8)]), mask=GHOST | FATAL, tex=TEX + "rails/energy.png",
            width=0.8, textureRatio=4, n_frames=4, frame_time=0.08, u_speed=0.6),
        ribbon([(76, 8), (76, 18)], tex="rails/metal"),
        obj(759, nodes=nodes([(66, 7.5), (76, 7.5), (76, 2), (66, 2), (66, 7.5)]),
            tex=TEX + "fills/water.png", tex_scale={"x": 0.2, "y": 0.2}, tex_offset_var="flow", z=-0.4),
        # A low roof over the pit keeps every crossing within reach of its sphere.
        # Soft, so that a wheel touching it from below does not hold to it.
        ribbon([(76, 25.5), (68, 25.5)], tex="rails/metal", round_ends=True, mask=SOLID | SOFT),
        # The landing, and the switch that turns gravity up: two, so that a jump on the landing
        # cannot clear them into the water.
        ribbon([(76, 18), (80, 18)], tex="rails/wood", mask=SOLID | SOFT),
        ribbon([(80, 18), (91, 18)], tex="rails/metal"),
        rock([(76, 18), (91, 18), (91, 2), (76, 2)], tex="fills/metal", scale=0.25),
        *switch(86, 20, 0),
        *switch(86, 23.5, 0),
        # The ceiling run. A booster where the wheel lands drives every wheel, whichever way it
        # spins, to one speed well before the live stretch; a wheel that rolls back meets a
        # bumper that flips its spin and sends it on.
        ribbon([(84, 30), (84, 26.6)], tex="rails/stone", mask=SOLID | BOUNCY, width=0.8),
        ribbon([(94, 30), (84, 30)], tex="rails/metal"),
        obj(750, nodes=nodes([(LIVE + 0.5, 30), (94, 30)]), mask=SOLID, tex=TEX + "gyro/ceiling_accelerator.png",
            width=0.6, textureRatio=2, speed=52, acc=100),
        obj(756, nodes=nodes([(LIVE + LIVE_LEN, 30), (LIVE, 30)]), mask=GHOST | FATAL,
            tex=TEX + "rails/energy.png", width=0.8, textureRatio=4, n_frames=4, frame_time=0.08, u_speed=-0.6),
        ribbon([(CEILING_END, 30), (LIVE + LIVE_LEN - 0.5, 30)], tex="rails/metal"),
        rock([(84, 30), (CEILING_END, 30), (CEILING_END, 42), (84, 42)], tex="fills/metal", scale=0.25),
        # The water under the ceiling run.
        obj(756, nodes=nodes([(91, 17.5), (POOL_END, 17.5)]), mask=GHOST | FATAL, tex=TEX + "rails/energy.png",
            width=0.8, textureRatio=4, n_frames=4, frame_time=0.1, u_speed=0.4),
        obj(759, nodes=nodes([(91, 17), (POOL_END, 17), (POOL_END, 2), (91, 2), (91, 17)]),
            tex=TEX + "fills/water.png", tex_scale={"x": 0.2, "y": 0.2}, tex_offset_var="flow", z=-0.4),
        obj(700, name="water", script='setvf("flow_x", getvf("flow_x") + dt * 0.2) setvf("flow_y", getvf("flow_y") - dt * 0.05)'),
        # X over the first pit would flip the spin, and the wheel would land rolling back into the
        # water: the hud says so as the booster takes the wheel.
        obj(700, name="pit_hint", script="\n".join([
            'local x, y = getvf("camtgt_x"), getvf("camtgt_y")',
            'if x >= getvf("lane_A_x") and x <= getvf("lane_B_x") and y >= getvf("lane_A_y")',
            '  and y <= getvf("lane_B_y") and once("pit_hint") then',
            '  hud_hint("%s", 4)' % PIT_HINT,
            'end'])),
        # Right after the live stretch, so that a landing beyond it turns gravity down at once.
        *switch(LIVE + LIVE_LEN + 3.5, 28.6, 2),
        # Down again: the last sphere lights the fuse to the gate before the goal. A wheel that
        # lands with its spin the wrong way rolls back to the bumper at the water's edge.
        ribbon([(POOL_END, 18), (END + 2, 18)], tex="rails/metal"),
        ribbon([(POOL_END, 21.6), (POOL_END, 18.6)], tex="rails/stone", mask=SOLID | BOUNCY, width=0.8),
        rock([(POOL_END, 18), (END + 2, 18), (END + 2, 2), (POOL_END, 2)], tex="fills/metal", scale=0.25),
        *fuse_and_gate([(SPHERE - 2, 23), (SPHERE + 6, 23, 1.5), (SPHERE + 6, 27)], 6, [(SPHERE + 8, 18), (SPHERE + 8, 32)]),
        ribbon([(END, 18), (END, 32)], tex="rails/stone", mask=SOLID | BOUNCY, width=0.8),
        obj(52, name="goal", pos={"x": SPHERE + 17, "y": 18.75}, dir={"x": 0, "y": 1}, n_spheres=5),
        # The spheres, each where every way past it takes it: the goal needs all five.
        *pickup(30, 21.5),
        *pickup(72, 22.2),
        *pickup(LIVE + LIVE_LEN / 2, 27.6),
        *pickup(LIVE + LIVE_LEN + 2.5, 28),
        *pickup(SPHERE, 19.2, var="fuse", notify_param=1),
        # Scenery.
        sprite(5, 22.8, 0, 0),
        sprite(40, 18.6, 1, 0),
        sprite(89.5, 20.6, 2, 0, scale=0.4),
        sprite(LIVE - 6, 27.6, 0, 0, dir=(-1, 0)),  # a lamp hanging from the ceiling
        sprite(SPHERE - 12, 20.4, 0, 1, scale=0.45),
        sprite(SPHERE - 6, 20.2, 2, 1, scale=0.4),
        sprite(60, 30, 3, 0, scale=0.8, z=-3),
        sprite(SPHERE + 8, 34, 3, 0, scale=0.9, z=-3),
    ]
    return level_source(
        "Gyro level 2, Upside Down: over the hills, the booster's ramp carries the wheel over the first "
        "pit (keys do nothing on them); a switch turns gravity up onto a ceiling run whose booster brings "
        "every wheel to one speed (flipping the spin with X on the way up saves time), jump its live "
        "stretch, fall back down past the second switch (a bumper turns a wheel that spins the wrong way), "
        "and take the fifth sphere to burn the fuse to the gate before the goal.",
        (8, 22),
        [backdrop(0xFF70604A, 0.1, "gyro/bolt.png", 0xFFC8C8D2),
         {"name": "play", "scale": 1, "objects": play},
         gauges_layer()])


FAIL_TEXTS = ("SHOCKED BY THE LIVE WATER", "YOU LEFT THE LEVEL")
PIT_HINT = "DON'T FLIP WITH X OVER THE PIT"


def spot(x, y):
    """A hud element's path that stays at one place."""
    return {"a": {"x": x, "y": y}, "b": {"x": x, "y": y}}


def slide(y0, y1):
    """A hud element's path up the middle of the screen from y0 to y1."""
    return {"a": {"x": 0, "y": y0}, "b": {"x": 0, "y": y1}}


# The keys' line: its letters' height and its plate's half-width; the hint's height above it.
KEYS_H, KEYS_W = 0.8, 15
HINT_Y = -10.6


def ribbon_effect(name, tex, glow, y, size):
    """A picture of the clear banner that opens in a quarter second and stays, above the shade."""
    w, h = size
    keys = [0, 0.25, 0.4, 2]
    return obj(208, name=name, tex=TEX + "hud/" + tex + ".png", glow_tex=TEX + "hud/" + glow + ".png",
               pos={"x": 0, "y": y}, z=92, duration=2,
               size_x={"key_x": keys, "key_y": [0, w * 1.13, w * 0.93, w]},
               size_y={"key_x": keys, "key_y": [0, h * 1.13, h * 0.93, h]},
               alpha={"key_x": [0, 0.2, 2], "key_y": [0, 1, 1]},
               glow={"key_x": [0, 0.3, 1.2, 2], "key_y": [1, 1, 0, 0]})


def backing(x, y, w, h):
    """An opaque black capsule a shade smaller than a plate of half-width w and half-height h."""
    w, h = w - 0.04, h - 0.04
    corners = [(x - w, y - h, h), (x + w, y - h, h), (x + w, y + h, h), (x - w, y + h, h)]
    return obj(5115, nodes=nodes(corners + corners[:1]), z=49.5, col=0xFF000000)


def hud():
    """Shared by every gyro level, loaded beside it under the name "hud"."""
    manager = "\n".join([
        "local levels = {%s}" % ", ".join('"%s"' % l for l in LEVELS),
        'local i = getGvi("gyro_level")',
        "if i < 1 or i > #levels then i = 1 end",
        "if param == 1 then",
        '  setGvs("NEXT_LEVEL", levels[i] .. ";%s")' % HUD,
        '  setGvi("gyro_end", 1)',
        "elseif param == 2 then",
        '  if i < #levels then setGvs("NEXT_LEVEL", levels[i + 1] .. ";%s") else setGvs("NEXT_LEVEL", "") end' % HUD,
        '  notify("shade", 20501)',
        '  setGvi("gyro_end", 2)',
        # The clear banner, over the shade: the ribbons open, the lines join them.
        '  setvs("clear_text", "LEVEL " .. i .. " CLEARED")',
        '  setvs("clear_time", "TIME " .. getGvs("lev_timer"))',
        '  notify("clear_ribbon", 20801)',
        '  notify_delayed("clear_subribbon", 0.05, 20801)',
        '  notify_delayed("clear_line", 0.3, 21001)',
        '  notify_delayed("clear_time_line", 0.35, 21001)',
        "end",
    ])
    # Says why the wheel failed, over the shade, until the level starts again.
    why = "\n".join([
        'local why = getGvs("gyro_fail")',
        'if why ~= "" and getvs("fail_why") == "" then',
        '  setvs("fail_why", why == "water" and "%s" or "%s")' % FAIL_TEXTS,
        '  notify("why", 21001)',
        'end',
    ])
    objects = [
        obj(700, name="manager", on_notify=manager, script=why),
        obj(1215, name="speed", pos={"x": -21.5, "y": 14.2}, z=50, var="ang_speed", font=FONT, max_val=30),
        caption("SPIN", -25.2, 11.5),
        # The spheres taken and the goal's need, as the level's flow object publishes them.
        obj(758, name="sphere_icon", pos={"x": -24.1, "y": 9.2}, z=50, tex=TEX + "gyro/pickup_diffuse.png",
            scale=0.45, color=0xFFFFFF00),
        obj(1216, name="spheres", pos={"x": -21.5, "y": 9.2}, z=50, var="gyro_spheres", font=FONT, h=0.9, w=4,
            draw_back=True),
        caption("SPHERES", -25.2, 7.6),
        obj(1216, name="timer", pos={"x": 21.5, "y": 13.2}, z=50, var="lev_timer", font=FONT, h=1.0, w=5,
            draw_back=True),
        caption("TIME", 26.3, 11.5, 2),
        # On a plate, as the white title would vanish against a cloud passing behind it.
        obj(1216, name="title", pos={"x": 0, "y": 13.2}, z=50, var="gyro_title", font=FONT, h=0.8, w=9,
            draw_back=True),
        obj(1216, name="keys", pos={"x": 0, "y": -14}, z=50, font=FONT, h=KEYS_H, w=KEYS_W, no_var=True,
            draw_back=True, var="Z jump and kick    X jump and flip    Esc leave"),
        # Advice at the foot of the screen, above the keys, shown for some seconds by the levels'
        # scripts (hud_hint of the script library).
        obj(216, name="hint_bg", tex_=TEX + "hud/pill.png", w_=32, h_=2.6, z_=49, col_=0xFFFFFFFF,
            b_show_on_load=False, show_time_=0.25, hide_time_=0.3, s_show_=slide(-17, HINT_Y),
            s_hide_=slide(-17, HINT_Y)),
        obj(215, name="hint", s_="hint_text", is_static_=False, h_=1.5, align_=1, z_=50, col_=0xFFFFF0B4,
            font_=FONT, b_show_on_load=False, show_time_=0.25, hide_time_=0.3,
            s_show_=slide(-16.25, HINT_Y + 0.75), s_hide_=slide(-16.25, HINT_Y + 0.75)),
        obj(205, name="shade", z=90, vel=2, col=0xFF000000, w=60, h=34, cur_alpha0=1, tgt_alpha0=0),
        obj(215, name="why", s_="fail_why", is_static_=False, h_=1.8, align_=1, z_=95, col_=0xFFFFC850,
            font_=FONT, show_time_=0.15, hide_time_=0, s_show_=spot(0, 3), s_hide_=spot(0, 3)),
        # The clear banner, as the platformer's: the level on a ribbon, the time under it, over the
        # shade as the fail cue is.
        ribbon_effect("clear_ribbon", "clear_title", "clear_glow", 3, (36, 6.5)),
        ribbon_effect("clear_subribbon", "clear_subtitle", "clear_subglow", -2.2, (18, 3.6)),
        obj(215, name="clear_line", s_="clear_text", is_static_=False, h_=3, align_=1, z_=94, col_=0xFFFFF0B4,
            font_=FONT, show_time_=0.15, hide_time_=0, s_show_=slide(4.4, 4.9), s_hide_=spot(0, 4.9)),
        obj(215, name="clear_time_line", s_="clear_time", is_static_=False, h_=2.2, align_=1, z_=94,
            col_=0xFFFFF080, font_=FONT, show_time_=0.15, hide_time_=0, s_show_=slide(-1.6, -1.1),
            s_hide_=spot(0, -1.1)),
    ]
    # Under the translucent plates, so that what passes behind them does not wash them out. A
    # layer of their own, as a layer is drawn whole before the next, and the renderer would
    # otherwise draw these textured fills after the plates' flat ones, hidden behind them.
    plates = [
        backing(-17.5, 13.2, 8, 1),      # spin
        backing(-21.5, 9.2, 4, 0.9),     # spheres
        backing(21.5, 13.2, 5, 1),       # time
        backing(0, 13.2, 9, 0.8),        # title
        backing(0, -14, KEYS_W, KEYS_H),  # keys
    ]
    return {
        "info": "The gyro levels' HUD, loaded beside each under the name \"hud\": spin gauge, timer, the "
                "spheres taken and needed, the level's title, the keys, the shade, why a wheel failed, and the "
                "manager that turns the wheel's code 1 into a retry and code 2 into the next level (after the "
                "last, back to the program's first screen).",
        "camera": {"x": 0, "y": 0, "size": 30, "aspect": 1.77777779, "fov": 45, "depth_near": 0,
                   "depth_far": 0.1, "z_far": 100, "z_near": 10, "perspective": False, "pixel_snap": False},
        "variables": [],
        "layers": [{"name": "plates", "scale": 1, "objects": plates},
                   {"name": "hud", "scale": 1, "objects": objects}],
    }


USAGE = "usage: make_levels.py OUTPUT_FOLDER  (writes level1.json, level2.json and hud.json)"


def write(folder, name, source):
    with open(os.path.join(folder, name), "w") as f:
        json.dump(source, f, indent=1)
        f.write("\n")


def main(args):
    if len(args) != 1 or args[0].startswith("-"):
        print(USAGE, file=sys.stderr)
        return 2
    folder = args[0]
    if not os.path.isdir(folder):
        print("make_levels.py: no folder %s" % folder, file=sys.stderr)
        return 1
    write(folder, "level1.json", level1())
    write(folder, "level2.json", level2())
    write(folder, "hud.json", hud())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
