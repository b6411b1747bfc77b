"""Builds the resident-font metric records (PFM layout) from fonts.tsv.

Run by hand when the table or this script changes; the build only compiles the
committed output. See README.md.
"""

import argparse
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
DEFAULT_TABLE = os.path.join(HERE, "fonts.tsv")
DEFAULT_OUTPUT = os.path.join(REPO, "printer_common", "nt", "common", "font_metric_resources.cpp")
SOURCE_PACKAGES = ("fonts-urw-base35", "fonts-liberation2")

FIRST_CHAR = 32
LAST_CHAR = 255
CHAR_COUNT = LAST_CHAR - FIRST_CHAR + 1
DEFAULT_CHAR = 14  # counted from FIRST_CHAR: the full stop
BREAK_CHAR = 0  # the space
HEADER_SIZE = 117
EXTENSION_SIZE = 30
ETM_SIZE = 52
DRIVERINFO_SIZE = 24
DEVICE_NAME = b"PCL / HP Laserjet"
VENDOR_TEXT = b"Resident font metrics"
PROPORTIONAL_TAIL = b"\x1b(s#HEIGHTV"
FIXED_TAIL = b"\x1b(s#PITCHH"

FAMILIES = {"roman": 0x10, "swiss": 0x20, "modern": 0x30, "script": 0x40, "decorative": 0x50}

# units per em -> (dfPoints, resolution, etmPointSize)
GROUPS = {8782: (250, 2540, 5000), 2048: (72, 2048, 1440), 1000: (72, 1000, 1440)}

# Values a row may pin; everything else is derived from its source.
PIN_KEYS = (
    "dfAscent", "dfAvgWidth", "dfMaxWidth", "etmCapHeight", "etmXHeight",
    "etmLowerCaseAscent", "etmUnderlineOffset", "etmUnderlineWidth", "etmStrikeOutWidth",
)

# Sub- and superscript placement for sources that carry none (AFM files), in em:
# the proportions the Liberation faces use.
SCRIPT_SIZE = 0.65
SUPERSCRIPT_OFFSET = 0.48
SUBSCRIPT_OFFSET = 0.14

# Glyph names for the code page 1252 repertoire, for AFM sources. Alternatives are
# tried in order: URW names the no-break space and soft hyphen differently per face.
SPECIAL_NAMES = {
    0x00A0: ("nbspace", "uni00A0", "space"),
    0x00AD: ("sfthyphen", "uni00AD", "hyphen"),
    0x00B5: ("mu", "uni00B5", "mu1"),
}
ASCII_NAMES = (
    "space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright "
    "asterisk plus comma hyphen period slash zero one two three four five six seven eight nine "
    "colon semicolon less equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W "
    "X Y Z bracketleft backslash bracketright asciicircum underscore grave a b c d e f g h i j k l "
    "m n o p q r s t u v w x y z braceleft bar braceright asciitilde"
).split()
HIGH_NAMES = {
    0x20AC: "Euro", 0x201A: "quotesinglbase", 0x0192: "florin", 0x201E: "quotedblbase",
    0x2026: "ellipsis", 0x2020: "dagger", 0x2021: "daggerdbl", 0x02C6: "circumflex",
    0x2030: "perthousand", 0x0160: "Scaron", 0x2039: "guilsinglleft", 0x0152: "OE",
    0x017D: "Zcaron", 0x2018: "quoteleft", 0x2019: "quoteright", 0x201C: "quotedblleft",
    0x201D: "quotedblright", 0x2022: "bullet", 0x2013: "endash", 0x2014: "emdash",
    0x02DC: "tilde", 0x2122: "trademark", 0x0161: "scaron", 0x203A: "guilsinglright",
    0x0153: "oe", 0x017E: "zcaron", 0x0178: "Ydieresis",
}
LATIN1_NAMES = (
    "space exclamdown cent sterling currency yen brokenbar section dieresis copyright "
    "ordfeminine guillemotleft logicalnot hyphen registered macron degree plusminus twosuperior "
    "threesuperior acute mu paragraph periodcentered cedilla onesuperior ordmasculine "
    "guillemotright onequarter onehalf threequarters questiondown Agrave Aacute Acircumflex "
    "Atilde Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex Edieresis Igrave Iacute "
    "Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis multiply Oslash "
    "Ugrave Uacute Ucircumflex Udieresis Yacute Thorn germandbls agrave aacute acircumflex atilde "
    "adieresis aring ae ccedilla egrave eacute ecircumflex edieresis igrave iacute icircumflex "
    "idieresis eth ntilde ograve oacute ocircumflex otilde odieresis divide oslash ugrave uacute "
    "ucircumflex udieresis yacute thorn ydieresis"
).split()


class TableError(Exception):
    pass


def glyph_names(code_point):
    if code_point in SPECIAL_NAMES:
        return SPECIAL_NAMES[code_point]
    if 0x20 <= code_point <= 0x7E:
        return (ASCII_NAMES[code_point - 0x20],)
    if 0xA0 <= code_point <= 0xFF:
        return (LATIN1_NAMES[code_point - 0xA0],)
    if code_point in HIGH_NAMES:
        return (HIGH_NAMES[code_point],)
    return ()


def cp1252_code_point(code):
    """The Unicode value of a code page 1252 byte; None for DEL and the five unassigned ones."""
    if code == 0x7F:
        return None
    try:
        return ord(bytes([code]).decode("cp1252"))
    except UnicodeDecodeError:
        return None


def round_half_away(value):
    if value < 0:
        return -int(-value + 0.5)
    return int(value + 0.5)


class AfmFace:
    """The metrics of one AFM file: advances, glyph boxes, the built-in encoding."""

    def __init__(self, path):
        self.units = 1000
        self.header = {}
        self.glyphs = {}  # name -> (advance, (llx, lly, urx, ury))
        self.encoding = {}  # code -> name
        in_metrics = False
        with open(path, encoding="latin-1") as afm:
            for line in afm:
                line = line.strip()
                if line.startswith("StartCharMetrics"):
                    in_metrics = True
                elif line.startswith("EndCharMetrics"):
                    in_metrics = False
                elif in_metrics:
                    self._add_glyph(line)
                elif " " in line:
                    key, value = line.split(" ", 1)
                    self.header[key] = value

    def _add_glyph(self, line):
        code, advance, name, box = -1, None, None, (0, 0, 0, 0)
        for field in line.split(";"):
            parts = field.split()
            if not parts:
                continue
            if parts[0] == "C":
                code = int(parts[1])
            elif parts[0] in ("WX", "W0X"):
                advance = float(parts[1])
            elif parts[0] == "N":
                name = parts[1]
            elif parts[0] == "B":
                box = tuple(float(v) for v in parts[1:5])
        if name is None or advance is None:
            return
        self.glyphs[name] = (advance, box)
        if code >= 0:
            self.encoding[code] = name

    def _number(self, key, default=None):
        if key in self.header:
            return float(self.header[key].split()[0])
        return default

    def glyph_for_unicode(self, code_point):
        for name in glyph_names(code_point):
            if name in self.glyphs:
                return name
        return None

    def glyph_for_code(self, code):
        return self.encoding.get(code)

    def advance(self, glyph):
        return self.glyphs[glyph][0]

    def top(self, glyph):
        return self.glyphs[glyph][1][3]

    def bottom(self, glyph):
        return self.glyphs[glyph][1][1]

    def declared(self):
        box = [float(v) for v in self.header.get("FontBBox", "0 0 0 0").split()]
        underline_width = self._number("UnderlineThickness", 0.05 * self.units)
        x_height = self._number("XHeight", 0.5 * self.units)
        return {
            "cap": self._number("CapHeight", box[3]),
            "x": x_height,
            "box_top": box[3],
            "box_bottom": box[1],
            "italic_angle": self._number("ItalicAngle", 0.0),
            "underline_offset": self._number("UnderlinePosition", -0.1 * self.units),
            "underline_width": underline_width,
            # AFM files carry no strike-out line: centre it on the x-height.
            "strike_offset": x_height / 2,
            "strike_width": underline_width,
            "super_offset": SUPERSCRIPT_OFFSET * self.units,
            "super_size": SCRIPT_SIZE * self.units,
            "sub_offset": -SUBSCRIPT_OFFSET * self.units,
            "sub_size": SCRIPT_SIZE * self.units,
        }


class TrueTypeFace:
    """Reads only what the metric records need: head, hhea, hmtx, cmap, post, OS/2, glyph boxes."""

    def __init__(self, path):
        with open(path, "rb") as ttf:
            self.data = ttf.read()
        self.tables = {}
        count = self._u16(4)
        for i in range(count):
            tag, _, offset, length = struct.unpack_from(">4sIII", self.data, 12 + 16 * i)
            if offset + length > len(self.data):
                raise TableError(f"{path}: table {tag!r} runs past the end of the file")
            self.tables[tag.decode("latin-1")] = (offset, length)
        for tag in ("head", "hhea", "hmtx", "maxp", "cmap", "post", "OS/2", "loca", "glyf"):
            if tag not in self.tables:
                raise TableError(f"{path}: no '{tag}' table")
        head = self.tables["head"][0]
        self.units = self._u16(head + 18)
        self.long_loca = self._s16(head + 50) == 1
        self.glyph_count = self._u16(self.tables["maxp"][0] + 4)
        self.metric_count = self._u16(self.tables["hhea"][0] + 34)
        self.cmap = self._read_cmap(path)

    def _u16(self, offset):
        return struct.unpack_from(">H", self.data, offset)[0]

    def _s16(self, offset):
        return struct.unpack_from(">h", self.data, offset)[0]

    def _read_cmap(self, path):
        base = self.tables["cmap"][0]
        for i in range(self._u16(base + 2)):
            platform, encoding, offset = struct.unpack_from(">HHI", self.data, base + 4 + 8 * i)
            if platform == 3 and encoding == 1 and self._u16(base + offset) == 4:
                return self._read_format4(base + offset)
        raise TableError(f"{path}: no Unicode BMP (3,1) format 4 cmap")

    def _read_format4(self, sub):
        segments = self._u16(sub + 6) // 2
        ends = sub + 14
        starts = ends + 2 * segments + 2
        deltas = starts + 2 * segments
        ranges = deltas + 2 * segments
        mapping = {}
        for s in range(segments):
            end = self._u16(ends + 2 * s)
            start = self._u16(starts + 2 * s)
            delta = self._s16(deltas + 2 * s)
            range_offset = self._u16(ranges + 2 * s)
            for code_point in range(start, min(end, 0xFFFE) + 1):
                if range_offset == 0:
                    glyph = (code_point + delta) & 0xFFFF
                else:
                    at = ranges + 2 * s + range_offset + 2 * (code_point - start)
                    glyph = self._u16(at)
                    if glyph:
                        glyph = (glyph + delta) & 0xFFFF
                if glyph:
                    mapping[code_point] = glyph
        return mapping

    def glyph_for_unicode(self, code_point):
        return self.cmap.get(code_point)

    def glyph_for_code(self, code):
        raise TableError("symbol encodings are taken from AFM sources only")

    def advance(self, glyph):
        index = min(glyph, self.metric_count - 1)
        return self._u16(self.tables["hmtx"][0] + 4 * index)

    def _box(self, glyph):
        loca = self.tables["loca"][0]
        if self.long_loca:
            start, end = struct.unpack_from(">II", self.data, loca + 4 * glyph)
        else:
            start, end = (2 * v for v in struct.unpack_from(">HH", self.data, loca + 2 * glyph))
        if start == end:
            return (0, 0, 0, 0)
        return struct.unpack_from(">hhhh", self.data, self.tables["glyf"][0] + start + 2)

    def top(self, glyph):
        return self._box(glyph)[3]

    def bottom(self, glyph):
        return self._box(glyph)[1]

    def declared(self):
        head = self.tables["head"][0]
        post = self.tables["post"][0]
        os2 = self.tables["OS/2"][0]
        version = self._u16(os2)
        italic_angle = struct.unpack_from(">i", self.data, post + 4)[0] / 65536.0
        cap = self._s16(os2 + 88) if version >= 2 else self._s16(head + 42)
        x_height = self._s16(os2 + 86) if version >= 2 else 0.5 * self.units
        return {
            "cap": cap,
            "x": x_height,
            "box_top": self._s16(head + 42),
            "box_bottom": self._s16(head + 38),
            "italic_angle": italic_angle,
            # post gives the top of the underline; the records, as AFM files, its centre.
            "underline_offset": self._s16(post + 8) - self._s16(post + 10) / 2,
            "underline_width": self._s16(post + 10),
            "strike_offset": self._s16(os2 + 28),
            "strike_width": self._s16(os2 + 26),
            "super_offset": self._s16(os2 + 24),
            "super_size": self._s16(os2 + 20),
            # OS/2 counts the subscript offset downwards; the records count up.
            "sub_offset": -self._s16(os2 + 16),
            "sub_size": self._s16(os2 + 12),
        }


class FontFiles:
    """Finds source files by name among the files of the source packages."""

    def __init__(self, extra_dirs):
        self.paths = {}
        for directory in extra_dirs:
            for name in os.listdir(directory):
                self.paths.setdefault(name, os.path.join(directory, name))
        try:
            listing = subprocess.run(["dpkg", "-L", *SOURCE_PACKAGES], capture_output=True,
                                     text=True, check=False).stdout
        except FileNotFoundError:
            listing = ""
        for path in listing.splitlines():
            if path.endswith((".afm", ".ttf")):
                self.paths.setdefault(os.path.basename(path), path)
        self.cache = {}

    def face(self, name):
        if name not in self.cache:
            if name not in self.paths:
                raise TableError(f"source file {name} not found; install "
                                 f"{' '.join(SOURCE_PACKAGES)} or pass --font-dir")
            path = self.paths[name]
            self.cache[name] = AfmFace(path) if name.endswith(".afm") else TrueTypeFace(path)
        return self.cache[name]


class Row:
    COLUMNS = ("number", "face", "typeface", "select", "pitch", "weight", "italic", "family",
               "charset", "units", "extlead", "source", "pins")

    def __init__(self, fields, line_number):
        if len(fields) != len(self.COLUMNS):
            raise TableError(f"line {line_number}: {len(fields)} columns, expected {len(self.COLUMNS)}")
        cells = dict(zip(self.COLUMNS, fields))
        self.line = line_number
        self.number = int(cells["number"])
        self.face = cells["face"].encode("cp1252")
        self.select = cells["select"].replace("\\e", "\x1b").encode("latin-1")
        self.pitch = 0 if cells["pitch"] == "prop" else int(cells["pitch"])
        self.weight = int(cells["weight"])
        self.italic = {"no": 0, "yes": 1}[cells["italic"]]
        self.family = FAMILIES[cells["family"]]
        self.charset = int(cells["charset"])
        self.units = int(cells["units"])
        self.extlead = int(cells["extlead"])
        self.source = cells["source"]
        self.pins = {}
        if cells["pins"] != "-":
            for item in cells["pins"].split():
                key, value = item.split("=")
                is_width = key.startswith("w") and key[1:].isdigit()
                if key not in PIN_KEYS and not is_width:
                    raise TableError(f"line {line_number}: unknown pin {key}")
                if is_width and not FIRST_CHAR <= int(key[1:]) <= LAST_CHAR:
                    raise TableError(f"line {line_number}: {key} is outside codes {FIRST_CHAR}..{LAST_CHAR}")
                self.pins[key] = int(value)
        if self.units not in GROUPS:
            raise TableError(f"line {line_number}: no metric group for {self.units} units per em")
        if not self.select.endswith(b"T") or self.select.count(b"T") != 1:
            raise TableError(f"line {line_number}: the select string must end at its only 'T'")


def parse_source(row):
    """Splits the 'pitch+' and 'scaled:'/'fitted:' marks off the source column."""
    source = row.source
    fixed = source.startswith("pitch+")
    if fixed:
        source = source[len("pitch+"):]
    mode = "compatible"
    for prefix in ("scaled", "fitted"):
        if source.startswith(prefix + ":"):
            mode, source = prefix, source[len(prefix) + 1:]
    if fixed != (row.pitch != 0):
        raise TableError(f"line {row.line}: fixed-pitch rows, and only they, take a 'pitch+' source")
    if mode == "fitted" and (fixed or "dfAvgWidth" not in row.pins):
        raise TableError(f"line {row.line}: 'fitted:' needs a proportional row with a pinned dfAvgWidth")
    return fixed, mode, source


def measure(face, letter, symbolic, fallback, pick):
    """A height taken from a reference letter; symbol faces have none and use the declared one."""
    glyph = None if symbolic else face.glyph_for_unicode(ord(letter))
    if glyph is None:
        return fallback
    return pick(glyph)


def source_advances(row, face, warnings):
    """The advances of codes FIRST_CHAR..LAST_CHAR in the source's own units."""
    if row.charset == 2:
        lookup = face.glyph_for_code
    else:
        def lookup(code):
            code_point = cp1252_code_point(code)
            return None if code_point is None else face.glyph_for_unicode(code_point)
    default_glyph = lookup(FIRST_CHAR + DEFAULT_CHAR)
    if default_glyph is None:
        raise TableError(f"line {row.line}: the source has no glyph for the default character")
    advances = []
    missing = []
    for code in range(FIRST_CHAR, LAST_CHAR + 1):
        glyph = lookup(code)
        if glyph is None:
            glyph = default_glyph
            if row.charset == 2 or cp1252_code_point(code) is not None:
                missing.append(code)
        advances.append(face.advance(glyph))
    if missing:
        warnings.append(f"font {row.number}: default width for codes "
                        + " ".join(f"0x{c:02X}" for c in missing))
    return advances


AVERAGE_BASIS = [32] + list(range(ord("a"), ord("z") + 1))


def average_width(widths):
    # Lower-case letters and the space, the usual basis of an average width.
    return sum(widths[code - FIRST_CHAR] for code in AVERAGE_BASIS) // len(AVERAGE_BASIS)


def derive_metrics(row, files, warnings):
    fixed, mode, file_name = parse_source(row)
    face = files.face(file_name)
    if face.units != row.units and mode == "compatible":
        raise TableError(f"line {row.line}: {file_name} has {face.units} units per em, the row "
                         f"{row.units}; mark it 'scaled:' if it is an approximation")
    factor = row.units / face.units

    def scale(value):
        return round_half_away(value * factor)

    symbolic = row.charset == 2
    pinned_widths = {int(key[1:]): value for key, value in row.pins.items() if key.startswith("w")}
    if fixed:
        widths = [row.pitch] * CHAR_COUNT
    else:
        advances = source_advances(row, face, warnings)
        stretch = 1.0
        if mode == "fitted":
            # Keep the known average: stretch the free widths of the basis to make up the rest.
            free = sum(advances[c - FIRST_CHAR] * factor for c in AVERAGE_BASIS
                       if c not in pinned_widths)
            fixed_part = sum(pinned_widths.get(c, 0) for c in AVERAGE_BASIS)
            stretch = (len(AVERAGE_BASIS) * row.pins["dfAvgWidth"] - fixed_part) / free
        widths = [round_half_away(advance * factor * stretch) for advance in advances]
    for code, value in pinned_widths.items():
        widths[code - FIRST_CHAR] = value

    declared = face.declared()
    metrics = {key: scale(value) for key, value in declared.items() if key != "italic_angle"}
    cap = scale(measure(face, "H", symbolic, declared["cap"], face.top))
    x_height = scale(measure(face, "x", symbolic, declared["x"], face.top))
    ascent = scale(measure(face, "d", symbolic, declared["box_top"], face.top))
    descent = -scale(measure(face, "p", symbolic, declared["box_bottom"], face.bottom))

    if fixed:
        avg_width = max_width = row.pitch
    else:
        avg_width = average_width(widths)
        max_width = max(widths)
    underline_width = metrics["underline_width"]
    m = {
        "dfAscent": cap,
        "dfInternalLeading": 0,
        "dfExternalLeading": row.extlead,
        "dfAvgWidth": avg_width,
        "dfMaxWidth": max_width,
        "etmCapHeight": cap,
        "etmXHeight": x_height,
        "etmLowerCaseAscent": ascent,
        "etmLowerCaseDescent": descent,
        "etmSlant": round_half_away(-declared["italic_angle"] * 10),
        "etmSuperScript": metrics["super_offset"],
        "etmSubScript": metrics["sub_offset"],
        "etmSuperScriptSize": metrics["super_size"],
        "etmSubScriptSize": metrics["sub_size"],
        "etmUnderlineOffset": metrics["underline_offset"],
        "etmUnderlineWidth": underline_width,
        "etmDoubleUpperUnderlineOffset": metrics["underline_offset"],
        "etmDoubleLowerUnderlineOffset": metrics["underline_offset"] - underline_width,
        "etmDoubleUpperUnderlineWidth": max(1, round_half_away(underline_width / 2)),
        "etmDoubleLowerUnderlineWidth": max(1, round_half_away(underline_width / 2)),
        "etmStrikeOutOffset": metrics["strike_offset"],
        "etmStrikeOutWidth": metrics["strike_width"],
    }
    for key, value in row.pins.items():
        if key in m:
            if m[key] != value:
                warnings.append(f"font {row.number}: {key} pinned to {value}, source gives {m[key]}")
            m[key] = value
    return m, widths


def build_record(row, m, widths):
    proportional = row.pitch == 0
    points, resolution, point_size = GROUPS[row.units]
    extension = HEADER_SIZE + (2 * (CHAR_COUNT + 1) if proportional else 0)
    device = extension + EXTENSION_SIZE
    face = device + len(DEVICE_NAME) + 1
    etm = face + len(row.face) + 1
    extent = etm + ETM_SIZE
    driver_info = extent + 2 * CHAR_COUNT
    select = driver_info + DRIVERINFO_SIZE
    select_text = row.select + (PROPORTIONAL_TAIL if proportional else FIXED_TAIL)
    size = select + len(select_text) + 1

    header = struct.pack(
        "<HI60sHHHHHHHBBBHBHHBHHBBBBHIIII",
        0x0100, size, VENDOR_TEXT, 1, points, resolution, resolution,
        m["dfAscent"], m["dfInternalLeading"], m["dfExternalLeading"],
        row.italic, 0, 0, row.weight, row.charset, row.pitch, 0,
        row.family | (1 if proportional else 0), m["dfAvgWidth"], m["dfMaxWidth"],
        FIRST_CHAR, LAST_CHAR, DEFAULT_CHAR, BREAK_CHAR, 0, device, face, 0, 0)
    assert len(header) == HEADER_SIZE
    extent_table = struct.pack(f"<{CHAR_COUNT}H", *widths)
    record = bytearray(header)
    if proportional:
        record += extent_table + b"\0\0"
    record += struct.pack("<HIIIIIII", EXTENSION_SIZE, etm, extent, 0, 0, 0, driver_info, 0)
    record += DEVICE_NAME + b"\0" + row.face + b"\0"
    record += struct.pack(
        "<26h", ETM_SIZE, point_size, 0, row.units, 4, 999, row.units,
        m["etmCapHeight"], m["etmXHeight"], m["etmLowerCaseAscent"], m["etmLowerCaseDescent"],
        m["etmSlant"], m["etmSuperScript"], m["etmSubScript"], m["etmSuperScriptSize"],
        m["etmSubScriptSize"], m["etmUnderlineOffset"], m["etmUnderlineWidth"],
        m["etmDoubleUpperUnderlineOffset"], m["etmDoubleLowerUnderlineOffset"],
        m["etmDoubleUpperUnderlineWidth"], m["etmDoubleLowerUnderlineWidth"],
        m["etmStrikeOutOffset"], m["etmStrikeOutWidth"], 0, 0)
    record += extent_table
    record += struct.pack("<HH4sIH10s", DRIVERINFO_SIZE, 1, b"", select,
                          0 if row.charset == 2 else 16, b"")
    record += select_text + b"\0"
    assert len(record) == size
    return bytes(record)


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as table:
        for line_number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            try:
                rows.append(Row(line.split("\t"), line_number))
            except (KeyError, ValueError) as error:
                raise TableError(f"line {line_number}: bad value {error}") from error
    numbers = [row.number for row in rows]
    if numbers != list(range(1, len(rows) + 1)):
        raise TableError("rows must be numbered 1, 2, ... in order")
    return rows


def write_cpp(path, rows, records):
    out = [
        "// Generated by tools/fontmetrics/gen_font_metrics.py from tools/fontmetrics/fonts.tsv;",
        "// do not edit. Each record is one resident font's metrics in the PFM layout.",
        "// clang-format off",
        "",
        '#include "font_metric_resources.h"',
        "",
        "namespace vdra {",
        "namespace {",
        "",
    ]
    for row, record in zip(rows, records):
        out.append(f"// {row.number}: {row.face.decode('cp1252')}")
        out.append(f"const unsigned char kFont{row.number}[{len(record)}] = {{")
        for start in range(0, len(record), 19):
            out.append("    " + ", ".join(f"0x{b:02x}" for b in record[start:start + 19]) + ",")
        out.append("};")
        out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("const FONT_METRIC_RESOURCE gFontMetricResources[NUM_FONT_METRIC_RESOURCES] = {")
    for row in rows:
        out.append(f"    {{kFont{row.number}, sizeof kFont{row.number}}},")
    out.append("};")
    out.append("")
    out.append("}  // namespace vdra")
    with open(path, "w", encoding="ascii", newline="\n") as cpp:
        cpp.write("\n".join(out) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--table", default=DEFAULT_TABLE)
    parser.add_argument("--output", default=DEFAULT_OUTPUT)
    parser.add_argument("--font-dir", action="append", default=[],
                        help="a folder with source files, searched before the installed packages")
    parser.add_argument("--verbose", action="store_true",
                        help="list pinned values that differ from the source and glyphs not found")
    args = parser.parse_args()
    try:
        rows = read_table(args.table)
        files = FontFiles(args.font_dir)
        warnings = []
        records = []
        for row in rows:
            metrics, widths = derive_metrics(row, files, warnings)
            records.append(build_record(row, metrics, widths))
    except (TableError, KeyError, ValueError) as error:
        print(f"gen_font_metrics: {error}", file=sys.stderr)
        return 1
    write_cpp(args.output, rows, records)
    if args.verbose:
        for warning in warnings:
            print(warning, file=sys.stderr)
    print(f"{len(records)} records, {sum(len(r) for r in records)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
