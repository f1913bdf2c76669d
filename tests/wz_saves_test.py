"""The comparison of two saved games' map objects: what must count as the same map and what not."""
import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, sys.argv.pop(1))
import wz_saves  # noqa: E402

STRUCTURES = [
    {"id": 10, "name": "A0LightFactory", "player": 0, "position": [2624, 2368, 242]},
    {"id": 11, "name": "A0CommandCentre", "player": 1, "position": [4032, 4032, 200]},
    {"id": 12, "name": "A0BaBaBunker", "player": "scavenger", "position": [960, 960, 12]},
]
FEATURES = [{"id": 20, "name": "OilResource", "player": 12, "position": [1344, 10432, 168]}]
DROIDS = [
    {"id": 30, "name": "Truck Viper Wheels", "player": 0, "position": [3000, 3000, 100]},
    {"id": 31, "name": "Truck Viper Wheels", "player": 1, "position": [5000, 5000, 100]},
]


def save(folder, structures, features, droids):
    """A save folder as the game writes it: one JSON object per file, one entry per object."""
    os.makedirs(folder)
    for name, kind, items in (("struct.json", "structure", structures), ("feature.json", "feature", features),
                              ("droid.json", "droid", droids)):
        with open(os.path.join(folder, name), "w") as out:
            json.dump({"%s_%010d" % (kind, i): item for i, item in enumerate(items)}, out)


def changed(items, index, **values):
    out = [dict(item) for item in items]
    out[index].update(values)
    return out


class CompareTest(unittest.TestCase):
    def compare(self, structures=STRUCTURES, features=FEATURES, droids=DROIDS):
        with tempfile.TemporaryDirectory() as work:
            save(os.path.join(work, "original"), STRUCTURES, FEATURES, DROIDS)
            save(os.path.join(work, "package"), structures, features, droids)
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                status = wz_saves.main(os.path.join(work, "original"), os.path.join(work, "package"))
            return status, printed.getvalue()

    def test_same_map(self):
        cases = {
            "identical": {},
            "other ids and order": {"structures": [dict(s, id=s["id"] + 100) for s in reversed(STRUCTURES)]},
            "droids placed elsewhere": {"droids": changed(DROIDS, 0, position=[1, 2, 3])},
        }
        for label, change in cases.items():
            with self.subTest(label):
                status, printed = self.compare(**change)
                self.assertEqual(status, 0, printed)
                self.assertIn("same objects (3 structures, 1 features, 2 droids)", printed)

    def test_other_map(self):
        cases = {
            "structure moved by a tile": ({"structures": changed(STRUCTURES, 0, position=[2752, 2368, 242])},
                                          "structure A0LightFactory of player 0 at (2752, 2368, 242)"),
            "structure on other ground": ({"structures": changed(STRUCTURES, 0, position=[2624, 2368, 0])},
                                          "at (2624, 2368, 0): 0 in the original, 1 in the package"),
            "structure of another player": ({"structures": changed(STRUCTURES, 2, player=7)},
                                            "structure A0BaBaBunker of player 7"),
            "structure renamed": ({"structures": changed(STRUCTURES, 1, name="A0CommandCentreNE")},
                                  "A0CommandCentreNE"),
            "structure lost": ({"structures": STRUCTURES[:2]}, "1 in the original, 0 in the package"),
            "structure twice": ({"structures": STRUCTURES + STRUCTURES[:1]}, "1 in the original, 2 in the package"),
            "feature moved": ({"features": changed(FEATURES, 0, position=[1344, 10560, 168])},
                              "feature OilResource of player 12"),
            "droid of another player": ({"droids": changed(DROIDS, 1, player=0)},
                                        "droid Truck Viper Wheels of player 0: 1 in the original, 2 in the package"),
            "droid lost": ({"droids": DROIDS[:1]}, "droid Truck Viper Wheels of player 1"),
        }
        for label, (change, line) in cases.items():
            with self.subTest(label):
                status, printed = self.compare(**change)
                self.assertEqual(status, 1, printed)
                self.assertIn(line, printed)

    def test_empty_original_is_no_match(self):
        with tempfile.TemporaryDirectory() as work:
            save(os.path.join(work, "original"), [], [], [])
            save(os.path.join(work, "package"), [], [], [])
            with contextlib.redirect_stdout(io.StringIO()) as printed:
                status = wz_saves.main(os.path.join(work, "original"), os.path.join(work, "package"))
            self.assertEqual(status, 1)
            self.assertIn("holds no objects", printed.getvalue())


if __name__ == "__main__":
    unittest.main()
