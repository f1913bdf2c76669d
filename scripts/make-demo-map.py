#!/usr/bin/env python3
"""Writes tests/support/DemoMapData.cpp: the real map and tile page in the demo archive.

The map is the smallest multiplayer map of the game's own data, "4c-urban-chaos" (64 x 64 tiles,
urban tileset), from the Debian package warzone2100-data (GPL-2+): its game.map, ttypes.ttp and
.gam as they are, and its JSON objects as the binary struct.bjo, feat.bjo and dinit.bjo that the
old archives hold (scripts/wz_objects.py). Its tile page is put together
from the same package's urban tiles (texpages/tertilesc2hw-64/tile-NN.png): every tile scaled down
to 8 pixels, 8 tiles a row, tile n at column n % 8, row n / 8, written as a PNG.

    scripts/make-demo-map.py

Needs apt-get, dpkg-deb and unzip, as scripts/make-catalogues.sh does. Building and testing never
need this; it is only for regenerating the file.
"""
import os
import pathlib
import string
import struct
import subprocess
import sys
import tempfile
import zlib

from wz_objects import binary_objects

ROOT = pathlib.Path(__file__).resolve().parent.parent
MAP_FOLDER = "multiplay/maps/4c-urban-chaos"
MAP = MAP_FOLDER + "/game.map"
PLAYERS = 4
TILES = "texpages/tertilesc2hw-64"
SIDE = 8
COLUMNS = 8


def png_pixels(data):
    """The RGB pixels of a PNG (palette of 1 to 8 bits, or 8-bit RGB or RGBA), row by row."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [body[i:i + 3] for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if interlace != 0 or colour not in (2, 3, 6) or (depth != 8 and colour != 3):
        raise ValueError("unsupported PNG layout")
    channels = {2: 3, 3: 1, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = (width * channels * depth + 7) // 8
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        if colour == 3:
            indices = [(line[x * depth // 8] >> (8 - depth - (x * depth) % 8)) & ((1 << depth) - 1)
                       for x in range(width)]
            rows.append([tuple(palette[i]) for i in indices])
        else:
            rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def png_bytes(width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def tile_page(folder):
    tiles = sorted(folder.glob("tile-*.png"), key=lambda p: int(p.stem.split("-")[1]))
    count = len(tiles)
    rows_of_tiles = (count + COLUMNS - 1) // COLUMNS
    page = [[(0, 0, 0)] * (COLUMNS * SIDE) for _ in range(rows_of_tiles * SIDE)]
    for number, path in enumerate(tiles):
        assert int(path.stem.split("-")[1]) == number, path
        width, height, pixels = png_pixels(path.read_bytes())
        step = width // SIDE
        for ty in range(SIDE):
            for tx in range(SIDE):
                block = [pixels[ty * step + y][tx * step + x] for y in range(step) for x in range(step)]
                colour = tuple(sum(p[c] for p in block) // len(block) for c in range(3))
                page[(number // COLUMNS) * SIDE + ty][(number % COLUMNS) * SIDE + tx] = colour
    return png_bytes(COLUMNS * SIDE, rows_of_tiles * SIDE, page), count


def literal(name, data):
    """A C++ array of the bytes: printable ASCII as it is, other bytes as escapes (\\0 where no octal
    digit follows, \\x.. otherwise, and a hex digit after a \\x.. escape escaped too, so that no
    escape runs on into the next character)."""
    lines, line, escaped = [], "", False
    for index, b in enumerate(data):
        following = data[index + 1] if index + 1 < len(data) else None
        if 0x20 <= b < 0x7F and chr(b) not in '"\\?' and not (escaped and chr(b) in string.hexdigits):
            line += chr(b)
            escaped = False
        elif b == 0 and (following is None or not 0x30 <= following <= 0x37):
            line += "\\0"
            escaped = False
        else:
            line += "\\x%02x" % b
            escaped = True
        if len(line) >= 92:
            lines.append('    "' + line + '"')
            line, escaped = "", False
    if line or not lines:
        lines.append('    "' + line + '"')
    return "const char %s[] =\n%s;\nconst std::size_t %sSize = %d;\n" % (name, "\n".join(lines), name, len(data))


def main():
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        if os.getuid() == 0:
            subprocess.run(["chown", "_apt", str(work)], check=False)
        subprocess.run(["apt-get", "download", "-q", "warzone2100-data"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        deb = next(work.glob("warzone2100-data_*.deb"))
        version = subprocess.run(["dpkg-deb", "-f", str(deb), "Version"], capture_output=True, text=True,
                                 check=True).stdout.strip()
        subprocess.run(["dpkg-deb", "-x", str(deb), str(work / "package")], check=True)
        data = work / "package/usr/share/games/warzone2100"
        subprocess.run(["unzip", "-q", str(data / "mp.wz"), MAP_FOLDER + "/*", MAP_FOLDER + ".gam", "-d",
                        str(work / "mp")], check=True)
        subprocess.run(["unzip", "-q", str(data / "base.wz"), TILES + "/*", "-d", str(work / "base")], check=True)
        game_map = (work / "mp" / MAP).read_bytes()
        terrain = (work / "mp" / MAP_FOLDER / "ttypes.ttp").read_bytes()
        settings = (work / "mp" / (MAP_FOLDER + ".gam")).read_bytes()
        structures, features, droids = binary_objects(work / "mp" / MAP_FOLDER, PLAYERS)
        page, count = tile_page(work / "base" / TILES)

    out = ROOT / "tests/support/DemoMapData.cpp"
    out.write_text(
        "// Written by scripts/make-demo-map.py from warzone2100-data %s (GPL-2+, the game's own data):\n"
        "// the multiplayer map %s: its map, terrain types and .gam, its objects\n"
        "// as version 8 .bjo files, and its urban tile page, %d tiles of\n"
        "// %s scaled to %d pixels, %d a row. Do not edit by hand.\n\n"
        '#include "tests/support/DemoMapData.h"\n\nnamespace tallowmere::testing {\n\n%s\n'
        "} // namespace tallowmere::testing\n"
        % (version, MAP_FOLDER, count, TILES, SIDE, COLUMNS,
           "\n".join([literal("kDemoGameMap", game_map), literal("kDemoTerrainTypes", terrain),
                      literal("kDemoGameSettings", settings), literal("kDemoStructures", structures),
                      literal("kDemoFeatures", features), literal("kDemoDroids", droids),
                      literal("kDemoTilePage", page)])))
    print("%s: map %d bytes, objects %d + %d + %d bytes, tile page %d bytes (%d tiles)"
          % (out, len(game_map), len(structures), len(features), len(droids), len(page), count))


if __name__ == "__main__":
    sys.exit(main())
