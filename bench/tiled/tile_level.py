#!/usr/bin/env python3
"""A level source for the scale benchmark:

  tile_level.py SOURCE COUNT OUT   vision 1 (SOURCE) laid COUNT times side by side

A tile copies the play layer's scenery, enemies and pickups one level width to the right under
names of its own; the level's single objects (player, camera, limits, checkpoints, the exit and
its gate, the shed and its switch, the scripts that follow the player) stay once. The limits grow
to hold every tile.
"""
import json
import sys

# Objects that stay once however many tiles there are.
SINGLE = {"shd", "camera", "hud_link", "pit_fall_hearts", "limits", "music", "player", "exit", "exit_gate",
          "exit_prompt", "exit_hint", "v1_checkpoint1", "v1_checkpoint2", "v1_checkpoint3", "switch",
          "shed_door", "shed_door_look", "shed_door_keeper", "star3"}
# Fields holding a point in the level (path movers' nodes are offsets and are not moved).
POINT_FIELDS = {"pos", "base_point_", "base_", "base", "resp_pos"}
PATH_MOVER = 5124
# Fields naming another object of the same tile.
NAME_FIELDS = {"pos_var", "state_name"}


def shifted(fields, type_id, dx, suffix):
    f = json.loads(json.dumps(fields))
    for key in POINT_FIELDS & f.keys():
        f[key]["x"] += dx
    if "nodes" in f and type_id != PATH_MOVER:
        for node in f["nodes"]:
            node["p"]["x"] += dx
    for key in NAME_FIELDS & f.keys():
        f[key] += suffix
    f["name"] = f.get("name", "") + suffix
    return f


def tile(source, count, out):
    level = json.load(open(source))
    play = next(layer for layer in level["layers"] if layer["name"] == "play")
    # A renamed single object would be copied into every tile unseen, and the level measured
    # would no longer be the one the figures were taken on.
    missing = SINGLE - {o["fields"].get("name") for o in play["objects"]}
    if missing:
        sys.exit("tile_level.py: no object named %s in %s" % (", ".join(sorted(missing)), source))
    limits = next(o["fields"] for o in play["objects"] if o["fields"].get("name") == "limits")
    width = limits["xmax"] - limits["xmin"]
    copies = []
    for k in range(1, count):
        for o in play["objects"]:
            if o["fields"].get("name") in SINGLE:
                continue
            copies.append({"id": o["id"], "fields": shifted(o["fields"], o["id"], k * width, "_t%d" % k)})
    play["objects"] += copies
    limits["xmax"] += (count - 1) * width
    json.dump(level, open(out, "w"), indent=1)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    tile(sys.argv[1], int(sys.argv[2]), sys.argv[3])
