"""The map objects of a game saved right after it started, and how two such saves differ.

A save folder (what --saveandquit writes) lists the objects of the loaded map as JSON:
struct.json, feature.json and droid.json, one entry per object with its "name", "player" and
"position" ([x, y, z] in world units). Two loads of one map must give the same structures and
features (by name, player and position) and the same droids (by name and player; droids move
and are placed by the game, so their positions are left out). Object ids are the game's own
numbering and differ between loads.

    python3 wz_saves.py ORIGINAL_SAVE PACKAGE_SAVE

prints what differs and exits 1 when anything does.
"""
import collections
import json
import os
import sys

SHOWN = 12


def load(folder, name):
    path = os.path.join(folder, name)
    with open(path) as text:
        return json.load(text).values()


def objects(folder):
    """A count of each object the save holds, keyed by what a comparison looks at."""
    found = collections.Counter()
    for item in load(folder, "struct.json"):
        found[("structure", item["name"], item["player"], tuple(item["position"]))] += 1
    for item in load(folder, "feature.json"):
        found[("feature", item["name"], item["player"], tuple(item["position"]))] += 1
    for item in load(folder, "droid.json"):
        found[("droid", item["name"], item["player"], None)] += 1
    return found


def describe(key):
    kind, name, player, position = key
    where = "" if position is None else " at (%s)" % ", ".join(str(p) for p in position)
    return "%s %s of player %s%s" % (kind, name, player, where)


def differences(original, package):
    """Lines naming each object whose count differs, the original's first."""
    lines = []
    for key in sorted(set(original) | set(package), key=lambda k: tuple(str(part) for part in k)):
        if original[key] != package[key]:
            lines.append("%s: %d in the original, %d in the package" % (describe(key), original[key], package[key]))
    return lines


def totals(found):
    count = collections.Counter()
    for key, n in found.items():
        count[key[0]] += n
    return "%d structures, %d features, %d droids" % (count["structure"], count["feature"], count["droid"])


def main(original_folder, package_folder):
    original, package = objects(original_folder), objects(package_folder)
    if not original:
        print("the original's save holds no objects: nothing to compare")
        return 1
    lines = differences(original, package)
    if not lines:
        print("same objects (%s)" % totals(original))
        return 0
    print("original: %s; package: %s" % (totals(original), totals(package)))
    for line in lines[:SHOWN]:
        print("  " + line)
    if len(lines) > SHOWN:
        print("  and %d more" % (len(lines) - SHOWN))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
