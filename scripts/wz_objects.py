"""The game's JSON map objects (struct.json, feature.json, droid.json) as version 8 binary files.

Warzone 2100 4.x keeps a map's objects as JSON; the binary forms it still reads are struct.bjo
(120-byte records), feat.bjo and dinit.bjo (76-byte records), each after a 12-byte header: the tag,
the version and the record count. A record starts with the object's name (40 bytes, NUL-padded),
then its id, x, y, z, direction in degrees and player as little-endian u32s; a structure's status
byte is at +76 (1: built). The scavenger player becomes max(players, 7); a building's "modules"
count becomes one module record per module on the same spot.
"""
import json
import os
import struct

MODULES = {"A0PowerGenerator": "A0PowMod1", "A0LightFactory": "A0FacMod1", "A0ResearchFacility": "A0ResearchModule1"}
STRUCTURE_SIZE = 120
OBJECT_SIZE = 76
STATUS_OFFSET = 76
BUILT = 1


def record(name, oid, pos, rotation, player, size):
    out = name.encode()[:39].ljust(40, b"\0")
    direction = (rotation * 45 // 8192) % 360
    out += struct.pack("<6I", oid, pos[0], pos[1], pos[2], direction, player)
    return out.ljust(size, b"\0")


def player_of(item, players):
    if item.get("player") == "scavenger":
        return max(players, 7)
    return item.get("startpos", item.get("player", 0))


def bjo(tag, records):
    return tag + struct.pack("<II", 8, len(records)) + b"".join(records)


def binary_objects(folder, players):
    """struct.bjo, feat.bjo and dinit.bjo (bytes) from the JSON object files in folder."""
    def load(name):
        with open(os.path.join(folder, name)) as text:
            return json.load(text).values()

    structures, features, droids = [], [], []
    for item in load("struct.json"):
        owner = player_of(item, players)
        built = [record(item["name"], item.get("id", 0), item["position"], item["rotation"][0], owner,
                        STRUCTURE_SIZE)]
        module = MODULES.get(item["name"])
        if module:
            built += [record(module, 0, item["position"], item["rotation"][0], owner, STRUCTURE_SIZE)
                      for _ in range(item.get("modules", 0))]
        structures += [r[:STATUS_OFFSET] + bytes([BUILT]) + r[STATUS_OFFSET + 1:] for r in built]
    for item in load("feature.json"):
        features.append(record(item["name"], item.get("id", 0), item["position"], item["rotation"][0], 0,
                               OBJECT_SIZE))
    for item in load("droid.json"):
        droids.append(record(item["template"], item.get("id", 0), item["position"], item["rotation"][0],
                             player_of(item, players), OBJECT_SIZE))
    return bjo(b"stru", structures), bjo(b"feat", features), bjo(b"dint", droids)
