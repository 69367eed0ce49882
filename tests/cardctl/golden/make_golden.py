#!/usr/bin/env python3
"""Writes the expected description lists of the capture card object, one file
per board identifier, as the test test_cardctl dumps them.

This is an independent second reading of the lists: every table below is
typed in from the description of the lists, not taken from the C++ code, and
the C++ code is never run to make these files. When a list changes on
purpose, change the table here, rerun this script and read the difference.

    python3 tests/cardctl/golden/make_golden.py tests/cardctl/golden
"""

import os
import sys

# ---------------------------------------------------------------------------
# Boards: identifier, enumerator name, display name (ends in a blank).
BOARDS = [
    ("BOARD_ID_HDQMX", 0x00000000, "OEM HDQMX "),
    ("BOARD_ID_TAVI_SD", 0x10111900, "TaviSD "),
    ("BOARD_ID_TAVI_HD_MM", 0x10113800, "OEM HD MM "),
    ("BOARD_ID_TAVIR_MM", 0x10113801, "OEM HD MM -R "),
    ("BOARD_ID_TAVI_SD_MM", 0x10114400, "OEM SD MM "),
    ("BOARD_ID_TAVI_HD", 0x10120900, "TaviHD "),
    ("BOARD_ID_TAVI_HD2", 0x10120901, "TaviHD2 "),
    ("BOARD_ID_TAVI_SD22_MM", 0x10128600, "OEM SD22 MM "),
    ("BOARD_ID_OEM_SD", 0x10133700, "OEM SD "),
    ("BOARD_ID_OEM_HD", 0x10133900, "OEM HD "),
    ("BOARD_ID_TAVIR", 0x10133901, "OEM HD -R "),
    ("BOARD_ID_TAVI_HD22", 0x10148300, "OEM HD22 "),
    ("BOARD_ID_TAVI_SD22", 0x10152100, "OEM SD22 "),
    ("BOARD_ID_HDQMX2", 0x10156100, "OEM HDQMX2 "),
    ("BOARD_ID_TAVI_HD22_MM", 0x10160100, "OEM HD22 MM "),
    ("BOARD_ID_HDQMX2_MM", 0x10160200, "OEM HDQMX2 MM "),
    ("BOARD_ID_TAVI2", 0x10174700, "TAVI2 "),
    ("BOARD_ID_TAVIHS", 0x10182800, "OEM HS "),
    ("BOARD_ID_TAVIHS2", 0x10182801, "OEM HS2 "),
    ("BOARD_ID_TAVILS", 0x10183400, "TAVI LS "),
    ("BOARD_ID_TAVILH", 0x10184500, "TAVI LH "),
    ("BOARD_ID_TAVI3", 0x10196500, "TAVI 3 "),
    ("BOARD_ID_TAVIX", 0x10203000, "TAVIX "),
    ("BOARD_ID_RZ1", 0x10207701, "RZ1 "),
    ("BOARD_ID_PYRAX", 0x10212300, "PYRAX "),
    ("BOARD_ID_PYRAX2", 0x10212304, "PYRAX2 "),
    ("BOARD_ID_VELL", 0x10224000, "RuDU "),
    ("BOARD_ID_TESK", 0x10244100, "TESK "),
    ("BOARD_ID_MARLO1", 0x10244800, "Marlo1 "),
    ("BOARD_ID_ZAZ", 0x10266400, "TAVI ZAz "),
    ("BOARD_ID_RUROVARUV", 0x10280300, "RuRovaruv "),
    ("BOARD_ID_MARLO22", 0x10293000, "Marlo22 "),
    ("BOARD_ID_NOTFOUND", 0xFFFFFFFF, "BOARD NOT FOUND "),
    ("UNLISTED", 0x10999900, ""),  # an identifier no table lists
]

# Board capabilities that the lists read (the capability tables).
ANALOG_OUT = {"BOARD_ID_TAVI2", "BOARD_ID_TAVILS", "BOARD_ID_TAVILH", "BOARD_ID_TAVI3",
              "BOARD_ID_TAVIX", "BOARD_ID_RZ1", "BOARD_ID_VELL", "BOARD_ID_ZAZ",
              "BOARD_ID_RUROVARUV"}
UP_CONV = {"BOARD_ID_TAVI2", "BOARD_ID_TAVI3", "BOARD_ID_TAVIX", "BOARD_ID_RZ1",
           "BOARD_ID_VELL", "BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV"}
DOWN_CONV = UP_CONV | {"BOARD_ID_TAVILH"}
NO_AUDIO = {"BOARD_ID_TAVI_SD22_MM", "BOARD_ID_TAVI_SD22", "BOARD_ID_HDQMX2",
            "BOARD_ID_HDQMX2_MM"}
ANALOG_AUDIO = {"BOARD_ID_TAVILS", "BOARD_ID_TAVILH", "BOARD_ID_TAVIX", "BOARD_ID_RZ1",
                "BOARD_ID_VELL", "BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV"}
AUDIO8 = {"BOARD_ID_TAVI_HD22", "BOARD_ID_TAVI_HD22_MM", "BOARD_ID_TAVI2", "BOARD_ID_TAVILS",
          "BOARD_ID_TAVILH", "BOARD_ID_TAVI3", "BOARD_ID_TAVIX", "BOARD_ID_RZ1",
          "BOARD_ID_VELL", "BOARD_ID_MARLO1", "BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV",
          "BOARD_ID_MARLO22"}
NO_RP188 = {"BOARD_ID_TAVILS"}

DUAL_LINK_BOARDS = {"BOARD_ID_HDQMX2", "BOARD_ID_HDQMX2_MM", "BOARD_ID_TAVI_HD22",
                    "BOARD_ID_TAVI_HD22_MM", "BOARD_ID_TAVI_SD22", "BOARD_ID_TAVI_SD22_MM"}
MAIN_GROUP = {"BOARD_ID_TAVI3", "BOARD_ID_ZAZ", "BOARD_ID_TAVI2"}

NA = "Not Available"

# ---------------------------------------------------------------------------
# Video formats, usage mode 1: name, format, order, clip scale/dur, picture,
# raster, card scale/dur, aspect, sub-rate flag/cadence.


def vf(name, fmt, order, scale, dur, w, h, rw=None, rh=None, cscale=None, cdur=None,
       an=1, ad=1, sub=0, cad=0):
    return dict(name=name, fmt=fmt, order=order, scale=scale, dur=dur, w=w, h=h,
                rw=rw if rw else w, rh=rh if rh else h,
                cscale=cscale if cscale else scale, cdur=cdur if cdur else dur,
                an=an, ad=ad, sub=sub, cad=cad)


MASTER1 = [
    vf("2048x1556 @ 15.00sF", 65, 0, 24000, 1000, 2048, 1556, cscale=15000, cdur=1000),
    vf("2048x1556 @ 14.98sF", 64, 0, 24000, 1001, 2048, 1556, cscale=15000, cdur=1001),
    vf("2048x1080 @ 24.00p", 14, 0, 24000, 1000, 2048, 1080),
    vf("2048x1080 @ 23.976p", 13, 0, 24000, 1001, 2048, 1080),
    vf("2048x1080 @ 24.00sF", 16, 0, 24000, 1000, 2048, 1080),
    vf("2048x1080 @ 23.976sF", 15, 0, 24000, 1001, 2048, 1080),
    vf("1920x1080 @ 60.00p", 20, 0, 60000, 1000, 1920, 1080),
    vf("1920x1080 @ 59.94p", 19, 0, 60000, 1001, 1920, 1080),
    vf("1920x1080 @ 50.00p", 18, 0, 50000, 1000, 1920, 1080),
    vf("1920x1080 @ 30.00p", 9, 0, 30000, 1000, 1920, 1080),
    vf("1920x1080 @ 29.97p", 8, 0, 30000, 1001, 1920, 1080),
    vf("1920x1080 @ 25.00p", 10, 0, 25000, 1000, 1920, 1080),
    vf("1920x1080 @ 24.00p", 12, 0, 24000, 1000, 1920, 1080),
    vf("1920x1080 @ 23.976p", 11, 0, 24000, 1001, 1920, 1080),
    vf("1920x1080 @ 30.00i", 3, 2, 30000, 1000, 1920, 1080),
    vf("1920x1080 @ 29.97i", 2, 2, 30000, 1001, 1920, 1080),
    vf("1920x1080 @ 25.00i", 1, 2, 25000, 1000, 1920, 1080),
    vf("1920x1080 @ 30.00sF", 3, 0, 30000, 1000, 1920, 1080),
    vf("1920x1080 @ 29.97sF", 2, 0, 30000, 1001, 1920, 1080),
    vf("1920x1080 @ 25.00sF", 1, 0, 25000, 1000, 1920, 1080),
    vf("1920x1080 @ 24.00sF", 7, 0, 24000, 1000, 1920, 1080),
    vf("1920x1080 @ 23.976sF", 6, 0, 24000, 1001, 1920, 1080),
    vf("1280x720 @ 60.00p", 5, 0, 60000, 1000, 1280, 720),
    vf("1280x720 @ 59.94p", 4, 0, 60000, 1001, 1280, 720),
    vf("1280x720 @ 50.00p", 17, 0, 50000, 1000, 1280, 720),
    vf("1280x720 @ 30.00p", 5, 0, 30000, 1000, 1280, 720, cscale=60000, cdur=1000, sub=1, cad=2),
    vf("1280x720 @ 29.97p", 4, 0, 30000, 1001, 1280, 720, cscale=60000, cdur=1001, sub=1, cad=2),
    vf("1280x720 @ 25.00p", 17, 0, 25000, 1000, 1280, 720, cscale=50000, cdur=1000, sub=1, cad=2),
    vf("1280x720 @ 24.00p", 5, 0, 24000, 1000, 1280, 720, cscale=60000, cdur=1000, sub=1, cad=1),
    vf("1280x720 @ 23.976p", 4, 0, 24000, 1001, 1280, 720, cscale=60000, cdur=1001, sub=1, cad=1),
    vf("720x576 @ 25.00i", 33, 2, 25000, 1000, 720, 576, an=768, ad=720),
    vf("720x576 (Wide) @ 25.00i", 33, 2, 25000, 1000, 720, 576, an=64, ad=45),
    vf("720x486 @ 29.97i", 32, 1, 30000, 1001, 720, 486, an=648, ad=720),
    vf("720x486 (Wide) @ 29.97i", 32, 1, 30000, 1001, 720, 486, an=6, ad=5),
    vf("720x480 @ 29.97i", 32, 1, 30000, 1001, 720, 480, rw=720, rh=486, an=640, ad=720),
    vf("720x480 (Wide) @ 29.97i", 32, 1, 30000, 1001, 720, 480, rw=720, rh=486, an=6, ad=5),
]

# Usage mode 2: the 26 rows, as rows of the mode-1 table.
MASTER2_ROWS = [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                22, 23, 24, 30, 32, 34]
MASTER2 = [MASTER1[r] for r in MASTER2_ROWS]


def rng(a, b):
    return list(range(a, b + 1))


def board_rows(board, mode):
    """The board's list as (row numbers of the master table, fallback origin)."""
    if mode == 1:
        if board == "BOARD_ID_TAVI3":
            return rng(0, 35)
        if board == "BOARD_ID_ZAZ":
            return rng(2, 35)
        if board in ("BOARD_ID_TAVI_HD22", "BOARD_ID_TAVI_HD22_MM"):
            return rng(0, 5) + rng(9, 29)
        if board in ("BOARD_ID_TAVIHS", "BOARD_ID_TAVIHS2", "BOARD_ID_TAVILH"):
            return rng(2, 5) + rng(9, 35)
        if board in ("BOARD_ID_HDQMX", "BOARD_ID_TAVI_HD", "BOARD_ID_TAVI_HD_MM",
                     "BOARD_ID_TAVI_HD2", "BOARD_ID_TAVIR", "BOARD_ID_TAVIR_MM",
                     "BOARD_ID_HDQMX2", "BOARD_ID_HDQMX2_MM"):
            return rng(2, 5) + rng(9, 29)
        if board in ("BOARD_ID_TAVI_SD", "BOARD_ID_TAVI_SD_MM", "BOARD_ID_TAVI_SD22",
                     "BOARD_ID_TAVI_SD22_MM", "BOARD_ID_TAVILS"):
            return rng(30, 35)
        if board == "BOARD_ID_RUROVARUV":
            return rng(9, 35)
        if board == "BOARD_ID_TAVI2":
            return [14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 30, 32, 34]
        return []
    # mode 2, rows of MASTER2
    if board in ("BOARD_ID_TAVI3", "BOARD_ID_ZAZ"):
        return rng(0, 25)
    if board in ("BOARD_ID_TAVI_HD22", "BOARD_ID_TAVI_HD22_MM", "BOARD_ID_HDQMX",
                 "BOARD_ID_TAVI_HD", "BOARD_ID_TAVI_HD_MM", "BOARD_ID_TAVI_HD2",
                 "BOARD_ID_TAVIR", "BOARD_ID_TAVIR_MM", "BOARD_ID_HDQMX2",
                 "BOARD_ID_HDQMX2_MM"):
        return rng(0, 3) + rng(7, 22)
    if board in ("BOARD_ID_TAVIHS", "BOARD_ID_TAVIHS2", "BOARD_ID_TAVILH"):
        return rng(0, 3) + rng(7, 25)
    if board in ("BOARD_ID_TAVI_SD", "BOARD_ID_TAVI_SD_MM", "BOARD_ID_TAVI_SD22",
                 "BOARD_ID_TAVI_SD22_MM", "BOARD_ID_TAVILS"):
        return rng(23, 25)
    if board == "BOARD_ID_RUROVARUV":
        # The mode-1 list from 1080p 30 on, taken from the shorter table.
        return rng(7, 25)
    return []


def video_list(board, mode):
    master = MASTER1 if mode == 1 else MASTER2
    if board == "BOARD_ID_TAVI2":
        # Its own list in both modes.
        return [dict(MASTER1[r]) for r in board_rows(board, 1)]
    out = []
    for r in board_rows(board, mode):
        row = dict(master[r])
        if mode == 1 and board == "BOARD_ID_ZAZ":
            row["fmt"] = {20: 25, 19: 24, 18: 23}.get(row["fmt"], row["fmt"])
        out.append(row)
    return out


def would_be_index(board, mode, name):
    """Where a row of the master table stands (or would stand) in the board's
    numbering: its place when listed, else counted on from the board's last
    run of consecutive rows."""
    master = MASTER1 if mode == 1 else MASTER2
    if board == "BOARD_ID_TAVI2":
        rows = board_rows(board, 1)
        master = MASTER1
    else:
        rows = board_rows(board, mode)
    target = next(i for i, r in enumerate(master) if r["name"] == name)
    if target in rows:
        return rows.index(target)
    if not rows:
        return target
    # the last run of consecutive rows
    start = len(rows) - 1
    while start > 0 and rows[start - 1] == rows[start] - 1:
        start -= 1
    return start + (target - rows[start])


ROW_1080I_2997 = MASTER1[15]
ROW_486 = MASTER1[32]


def vf_named(row, name):
    r = dict(row)
    r["name"] = name
    return r


FORMAT_NAMES = {1: "1920x1080 @ 25.00i/sF", 2: "1920x1080 @ 29.97i/sF", 3: "1920x1080 @ 30.00i/sF",
                4: "1280x720 @ 59.94p", 5: "1280x720 @ 60.00p", 6: "1920x1080 @ 23.976sF",
                7: "1920x1080 @ 24.00sF", 8: "1920x1080 @ 29.97p", 9: "1920x1080 @ 30.00p",
                10: "1920x1080 @ 25.00p", 11: "1920x1080 @ 23.976p", 12: "1920x1080 @ 24.00p",
                13: "2048x1080 @ 23.976p", 14: "2048x1080 @ 24.00p", 15: "2048x1080 @ 23.976sF",
                16: "2048x1080 @ 24.00sF", 17: "1280x720 @ 50.00p", 18: "1920x1080 @ 50.00p",
                19: "1920x1080 @ 59.94p", 20: "1920x1080 @ 60.00p", 32: "720x486 @ 29.97i",
                33: "720x576 @ 25.00i", 64: "2048x1556 @ 14.98sF", 65: "2048x1556 @ 15.00sF"}
ZAZ_FORMAT_NAMES = {23: "1920x1080 @ 50.00p", 24: "1920x1080 @ 59.94p", 25: "1920x1080 @ 60.00p"}
FORMAT_NAME_CODES = list(range(0, 27)) + [32, 33, 34, 35, 64, 65, 66, 67]

# ---------------------------------------------------------------------------
# Printing


def q(text):
    return '"' + text + '"'


def p_vf(r):
    return (f'{q(r["name"])} fmt={r["fmt"]} order={r["order"]} clip={r["scale"]}/{r["dur"]} '
            f'pic={r["w"]}x{r["h"]} card={r["rw"]}x{r["rh"]} rate={r["cscale"]}/{r["cdur"]} '
            f'aspect={r["an"]}:{r["ad"]} sub={r["sub"]}/{r["cad"]}')


def p_value(r):  # name, value
    return f'{q(r[0])} value={r[1]}'


def p_name(r):
    return q(r[0])


def p_tc(r):  # name, source
    return f'{q(r[0])} source={r[1]}'


def p_audio(r):  # name, rate
    return f'{q(r[0])} rate={r[1]}'


def p_second(r):
    return f'{q(r[0])} fmt={r[1]}'


def p_conv(r):
    return f'{q(r[0])} up={r[1]} down={r[2]} iso={r[3]}'


def p_input(r):
    return f'{q(r[0])} kind={r[1]} ntscj={r[2]}'


def p_sdi(r):
    return f'{q(r[0])} kind={r[1]}'


def p_analog(r):
    return f'{q(r[0])} dac={r[1]} kind={r[2]} ntscj={r[3]}'


UNSET_INDEX = 77
UNSET = {"vf": vf("(unset)", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "value": ("(unset)", 0),
         "name": ("(unset)",), "tc": ("(unset)", 0), "audio": ("(unset)", 0),
         "second": ("(unset)", 0), "conv": ("(unset)", 0, 0, 0), "input": ("(unset)", 0, 0),
         "sdi": ("(unset)", 0), "analog": ("(unset)", 0, 0, 0)}
# an unset video-format record prints with zero raster too
UNSET["vf"]["rw"] = 0
UNSET["vf"]["rh"] = 0
UNSET["vf"]["cscale"] = 0
UNSET["vf"]["cdur"] = 0

PRINTERS = {"vf": p_vf, "value": p_value, "name": p_name, "tc": p_tc, "audio": p_audio,
            "second": p_second, "conv": p_conv, "input": p_input, "sdi": p_sdi,
            "analog": p_analog}


def tf(b):
    return "true" if b else "false"


class Out:
    def __init__(self):
        self.lines = []

    def w(self, indent, text):
        self.lines.append("  " * indent + text)


def dump_list(out, indent, title, kind, count, describe, default=None):
    """describe(i) -> (ok, record); default() -> (ok, index, record)."""
    pr = PRINTERS[kind]
    out.w(indent, f"{title} count={count}")
    for i in range(0, count + 1):
        ok, rec = describe(i)
        out.w(indent + 1, f"[{i}] {tf(ok)} {pr(rec)}")
    if default is not None:
        ok, idx, rec = default()
        out.w(indent + 1, f"default {tf(ok)} idx={idx} {pr(rec)}")


def dump_prev(out, indent, label, kind, result):
    ok, idx, rec = result
    out.w(indent, f"{label} {tf(ok)} idx={idx} {PRINTERS[kind](rec)}")


# ---------------------------------------------------------------------------
# Test patterns: the renderer's names in its order, the same on every board.
TEST_PATTERNS = ["100% ColorBars", "75% ColorBars", "Ramp", "Multiburst", "Linesweep",
                 "Check Field", "Flat Field", "Multi Pattern", "Black", "Border",
                 "Slant Ramp", "Vertical Sweep", "Zone Plate"]


def test_pattern_desc(i):
    if i < len(TEST_PATTERNS):
        return True, (TEST_PATTERNS[i],)
    return False, ("Test Pattern Not Found.",)


# ---------------------------------------------------------------------------
# The card object's state that the lists read.


class State:
    def __init__(self, board, mode=1, serial=False, aud22=0, aud21=0):
        self.board = board
        self.mode = mode
        self.serial = serial
        self.e = aud22
        self.a = aud21
        self.vf = None          # primary row
        self.vf_index = 0
        self.si = (NA, 2)       # second input record
        self.si_index = 0
        self.so = (NA, 2)
        self.so_index = 0
        self.vi = ("", 0, 0)    # video input record
        self.vi_index = 0
        self.sdi1 = ("", 0)
        self.sdi1_index = 0
        self.sdi2 = ("", 0)
        self.analog = ("", 0, 0, 0)

    # board facts
    @property
    def analog_out(self):
        return self.board in ANALOG_OUT

    @property
    def converter(self):
        return self.board in UP_CONV or self.board in DOWN_CONV

    @property
    def c(self):
        return self.vf["fmt"]

    @property
    def r(self):
        return self.vf["scale"]


# ---- Simple lists -----------------------------------------------------------

def rgb_desc(s, i):
    rows = [("CGR", 0), ("SMPTE", 1)]
    return (True, rows[i]) if i < 2 else (True, rows[0])


def limiter_desc(s, i):
    rows = [("All Values", 1), ("Legal SDI", 0), ("Legal Broadcast", 2)]
    return (True, rows[i]) if i < 3 else (True, rows[0])


AUDIO_LEVEL_BOARDS = {"BOARD_ID_TAVILS", "BOARD_ID_TAVILH", "BOARD_ID_TAVI2", "BOARD_ID_TAVI3",
                      "BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV"}


def audio_level_count(s):
    return 2 if s.board in AUDIO_LEVEL_BOARDS else 0


def audio_level_desc(s, i):
    rows = [("Gain @ 6 dB", 0), ("Gain @ 0 dB", 1)]
    return (True, rows[i]) if i < audio_level_count(s) else (True, rows[0])


def reference_rows(s):
    if s.board in ("BOARD_ID_TAVI3", "BOARD_ID_TAVI2"):
        return [("Free Run", 3), ("External", 0), ("Input 1", 1), ("Input 2", 2)]
    if s.board == "BOARD_ID_RUROVARUV":
        return [("Free Run", 3), ("External", 0), ("Input 1", 1), ("Input HDMI", 5)]
    if s.board == "BOARD_ID_ZAZ":
        return [("Free Run", 3), ("External", 0), ("Input 1", 1), ("Input HDMI", 5),
                ("Input Analog", 4)]
    return [("Free Run", 3), ("External", 0), ("Input", 1)]


def reference_desc(s, i):
    rows = reference_rows(s)
    return (True, rows[i]) if i < len(rows) else (True, rows[0])


def sync_count(s):
    return 2 if s.board in ("BOARD_ID_TAVILH", "BOARD_ID_ZAZ", "BOARD_ID_TAVI3",
                            "BOARD_ID_TAVI2") else 1


def sync_desc(s, i):
    rows = [("Primary",), ("Secondary (if present)",)]
    if i < sync_count(s):
        return True, rows[i]
    return False, ("Not a Valid Video Sync Output.",)


def has_mixer(s):
    return s.board in ("BOARD_ID_TAVI3", "BOARD_ID_ZAZ")


def overlay_desc(s, i):
    if not has_mixer(s):
        return True, ("None",)
    rows = ["Full Image", "Pre-Mult Alpha", "UnShaped"]
    return True, (rows[min(i, 2)],)


def tc_counts(s):
    r = 0 if s.board in NO_RP188 else 3
    srl = 1 if s.serial else 0
    e = 1 if s.board in ("BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV") else 0
    return r, srl, e


def tc_count(s):
    r, srl, e = tc_counts(s)
    return srl + r + e


EMB = ["Embedded  LTC (RP188)", "Embedded  VITC #1 (RP188)", "Embedded  VITC #2 (RP188)"]


def tc_desc(s, i):
    r, srl, e = tc_counts(s)
    if srl and r:
        rows = [("RS422", 0)] + [(n, 1) for n in EMB] + [("External LTC Port", 1)]
    elif r:
        rows = [(n, 1) for n in EMB]
    elif srl:
        rows = [("RS422", 0)]
    else:
        return True, ("No TimeCode Inputs.", 0)
    if i < len(rows):
        return True, rows[i]
    return False, ("Not a Valid TimeCode Input.", 0)


def tc_default(s):
    r, srl, e = tc_counts(s)
    if not srl and not r:
        return True, UNSET_INDEX, ("No TimeCode Inputs.", 0)
    ok, rec = tc_desc(s, 0)
    return True, 0, rec


def audio_count(s):
    b = s.board
    if b in NO_AUDIO:
        return 0
    a = 1 if b in ANALOG_AUDIO else 0
    if b in ("BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV"):
        return 3 + 1 + a
    if b == "BOARD_ID_TAVI3":
        return 2 + 2 + 1 + a
    if b in ("BOARD_ID_TAVI2", "BOARD_ID_TAVILS", "BOARD_ID_TAVILH"):
        return 2 + 1 + a
    return 2 + a


def audio_desc(s, i):
    b = s.board
    analog = b in ANALOG_AUDIO
    invalid = (False, ("Not a Valid Audio Input.", 48000))
    if b in NO_AUDIO or (not s.e and not s.a and not analog):
        return True, ("No Audio Inputs.", 48000)
    named = {
        "BOARD_ID_ZAZ": ["Embedded SDI", "Embedded HDMI", "Digital AES/EBU - XLR",
                         "Digital AES/EBU - BNC", "Analog"],
        "BOARD_ID_RUROVARUV": ["Embedded SDI", "Embedded HDMI", "Digital AES/EBU - XLR"],
        "BOARD_ID_TAVI2": ["Embedded SDI", "Digital AES/EBU - XLR (48)",
                           "Digital AES/EBU - BNC (48)"],
        "BOARD_ID_TAVILS": ["Embedded SDI", "Digital AES/EBU - XLR (48)",
                            "Digital AES/EBU - BNC (48)", "Analog"],
        "BOARD_ID_TAVILH": ["Embedded SDI", "Digital AES/EBU - XLR (48)",
                            "Digital AES/EBU - BNC (48)", "Analog"],
    }
    if b == "BOARD_ID_TAVI3":
        rows = [("Embedded SDI", 48000), ("Digital AES/EBU - XLR (48)", 48000),
                ("Digital AES/EBU - BNC (48)", 48000), ("Digital AES/EBU - XLR (96)", 96000),
                ("Digital AES/EBU - BNC (96)", 96000)]
        return (True, rows[i]) if i < len(rows) else invalid
    if b in named:
        rows = named[b]
        return (True, (rows[i], 48000)) if i < len(rows) else invalid
    e, a = s.e, s.a
    if i == 0:
        if e:
            return True, ("Embedded SDI", 48000)
        if a:
            return True, ("Digital AES/EBU", 48000)
        if analog:
            return True, ("Analog", 48000)
        return invalid
    if i == 1:
        if e and a:
            return True, ("Digital AES/EBU", 48000)
        if analog and (e or a):
            return True, ("Analog", 48000)
        return invalid
    if i == 2 and e and a and analog:
        return True, ("Analog", 48000)
    return invalid


def audio_default(s):
    ok, rec = audio_desc(s, 0)
    if not ok:
        rec = ("No Audio Inputs.", 48000)
    return True, 0, rec


def max_tracks(s, i):
    b = s.board
    analog = b in ANALOG_AUDIO
    eight = 8 if b in AUDIO8 else 6
    if i >= audio_count(s) or b in NO_AUDIO:
        return True, 0
    if not s.e and not s.a and not analog:
        return True, 0
    if b == "BOARD_ID_TAVI3":
        return True, (16 if i == 0 else 8)
    if b in ("BOARD_ID_TAVILS", "BOARD_ID_TAVILH", "BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV"):
        zr = b in ("BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV")
        if i == 0 or (i == 1 and zr):
            return True, eight
        if 1 <= i <= 3:
            return True, 2
        if i == 4 and b == "BOARD_ID_ZAZ":
            return True, 2
        return False, 0
    e, a = s.e, s.a
    if i == 0 and (e or a):
        return True, eight
    if i == 1 and e and a:
        return True, eight
    is_analog = analog and ((i == 0 and not e and not a) or (i == 1 and (e != a))
                            or (i == 2 and e and a))
    if is_analog:
        return True, 2
    return False, 0


# ---- Video formats ------------------------------------------------------------

def vf_desc(s, i):
    rows = video_list(s.board, s.mode)
    if i < len(rows):
        return True, rows[i]
    return False, vf_named(ROW_486, "Unknown format")


def vf_lookup(s, name):
    rows = video_list(s.board, s.mode)
    for i, r in enumerate(rows):
        if r["name"] == name:
            return True, i
    return False, would_be_index(s.board, s.mode, "720x486 @ 29.97i")


def vf_default(s, board_type=8):
    if board_type in (8, 4) and s.board != "BOARD_ID_TAVILS":
        rec = ROW_1080I_2997
    elif board_type == 2 or (s.board == "BOARD_ID_TAVILS" and board_type in (8, 4)):
        rec = ROW_486
    else:
        return False, 0, vf_named(ROW_1080I_2997, "Not a Valid Board ID.")
    ok, idx = vf_lookup(s, rec["name"])
    return True, idx, dict(rec)


def format_name(s, code):
    if code in FORMAT_NAMES:
        return True, FORMAT_NAMES[code]
    if s.board == "BOARD_ID_ZAZ" and code in ZAZ_FORMAT_NAMES:
        return True, ZAZ_FORMAT_NAMES[code]
    return False, "Unknown Video Format"


# ---- Second formats ----------------------------------------------------------


def I(name):
    return name + " (I)"


def O(name):
    return name + " (O)"


P720_60 = "1280x720 @ 60.00p"
P720_5994 = "1280x720 @ 59.94p"
P720_50 = "1280x720 @ 50.00p"
I1080_30 = "1920x1080 @ 30.00i"
I1080_2997 = "1920x1080 @ 29.97i"
I1080_25 = "1920x1080 @ 25.00i"
SF1080_2398 = "1920x1080 @ 23.976sF"
SD486 = "720x486 @ 29.97i"
SD576 = "720x576 @ 25.00i"


def main_lists(c, r):
    """(second input list, second output list) of the Tavi 3 and ZAz; None = NA."""
    if c == 3:
        return ([("None", 32), (I(P720_60), 5), (O(P720_60), 5)],
                [("None", 5), (P720_60, 5)])
    if c == 2:
        return ([("None", 32), (I(P720_5994), 4), (I(SD486), 32), (O(P720_5994), 4),
                 (O(SD486), 32)],
                [("None", 32), (SD486, 32), (P720_5994, 4)])
    if c == 1:
        return ([("None", 33), (I(P720_50), 17), (I(SD576), 33), (O(P720_50), 17),
                 (O(SD576), 33)],
                [("None", 33), (SD576, 33), (P720_50, 17)])
    if c == 6:
        return ([("None", 33), (O(SD486), 32)], [("None", 32), (SD486, 32)])
    if c == 5 and r == 60000:
        return ([("None", 32), (I(I1080_30), 3), (O(I1080_30), 3)],
                [("None", 3), (I1080_30, 3)])
    if c == 4 and r == 60000:
        return ([("None", 32), (I(I1080_2997), 2), (I(SD486), 32), (O(I1080_2997), 2),
                 (O(SD486), 32)],
                [("None", 32), (SD486, 32), (I1080_2997, 2)])
    if c == 17 and r == 50000:
        return ([("None", 33), (I(I1080_25), 1), (I(SD576), 33), (O(I1080_25), 1),
                 (O(SD576), 33)],
                [("None", 33), (SD576, 33), (I1080_25, 1)])
    if c == 5:
        return ([("None", 32), (O(I1080_30), 3)], [("None", 3), (I1080_30, 3)])
    if c == 4:
        return ([("None", 32), (O(I1080_2997), 2), (O(SD486), 32)],
                [("None", 32), (SD486, 32), (I1080_2997, 2)])
    if c == 17:
        return ([("None", 33), (O(I1080_25), 1), (O(SD576), 33)],
                [("None", 33), (SD576, 33), (I1080_25, 1)])
    if c == 33:
        return ([("None", 1), (I(I1080_25), 1), (I(P720_50), 17), (I(SD576), 33),
                 (O(I1080_25), 1), (O(P720_50), 17), (O(SD576), 33)],
                [("None", 1), (I1080_25, 1), (P720_50, 17), (SD576, 33)])
    if c == 32:
        return ([("None", 2), (I(I1080_2997), 2), (I(SF1080_2398), 6), (I(P720_5994), 4),
                 (I(SD486), 32), (O(I1080_2997), 2), (O(P720_5994), 4), (O(SD486), 32)],
                [("None", 2), (I1080_2997, 2), (P720_5994, 4), (SD486, 32)])
    return None, None


def second_lists(s):
    b, c, r = s.board, s.c, s.r
    if b in ("BOARD_ID_TAVI3", "BOARD_ID_ZAZ"):
        return main_lists(c, r)
    if b == "BOARD_ID_TAVI2":
        if c == 3:
            return None, [("None", 5)]
        if c == 5:
            return None, [("None", 3)]
        if c in (2, 4):
            return ([("None", 32), (I(SD486), 32), (O(SD486), 32)],
                    [("None", 32), (SD486, 32)])
        if c in (1, 17):
            return ([("None", 33), (I(SD576), 33), (O(SD576), 33)],
                    [("None", 33), (SD576, 33)])
        if c in (6, 32, 33):
            return main_lists(c, r)
        return None, None
    if b == "BOARD_ID_TAVILH":
        if c in (2, 4):
            return [("None", 32), (O(SD486), 32)], [("None", 32), (SD486, 32)]
        if c in (1, 17):
            return [("None", 33), (O(SD576), 33)], [("None", 33), (SD576, 33)]
        if c == 33:
            return [("None", 1), (I(I1080_25), 1), (I(P720_50), 17)], None
        if c == 32:
            return [("None", 2), (I(I1080_2997), 2), (I(P720_5994), 4)], None
        return None, None
    if b == "BOARD_ID_RUROVARUV":
        ins = None
        if c == 32:
            ins = [("None", 2), (I(I1080_2997), 2), (I(SF1080_2398), 6), (I(P720_5994), 4)]
        elif c == 33:
            ins = [("None", 1), (I(I1080_25), 1)]
        outs = None
        if c in (2, 4, 6):
            outs = [("None", 32), (SD486, 32)]
        elif c in (1, 17):
            outs = [("None", 33), (SD576, 33)]
        return ins, outs
    return None, None


def second_desc(s, which, i):
    lst = second_lists(s)[which]
    if lst and i < len(lst):
        return True, lst[i]
    return True, (NA, 2)


def second_count(s, which):
    lst = second_lists(s)[which]
    return len(lst) if lst else 0


def si_default(s):
    b, c = s.board, s.c
    v = None
    if b in MAIN_GROUP:
        v = {33: 1, 32: 2, 2: 32, 3: 32, 4: 32, 5: 32, 6: 32, 1: 33, 17: 33}.get(c)
    elif b == "BOARD_ID_TAVILH":
        v = {33: 1, 32: 2, 2: 32, 4: 32, 1: 33, 17: 33}.get(c)
    elif b == "BOARD_ID_RUROVARUV":
        v = {32: 2, 33: 1}.get(c)
    return True, 0, (("None", v) if v is not None else (NA, 2))


def so_default(s):
    b, c = s.board, s.c
    v = None
    if b in MAIN_GROUP:
        v = {2: 32, 4: 32, 6: 32, 1: 33, 17: 33, 3: 5, 5: 3, 32: 2, 33: 1}.get(c)
    elif b == "BOARD_ID_TAVILH":
        v = {2: 32, 4: 32, 1: 33, 17: 33}.get(c)
    elif b == "BOARD_ID_RUROVARUV":
        v = {2: 32, 4: 32, 6: 32, 1: 33, 17: 33}.get(c)
    return True, 0, (("None", v) if v is not None else (NA, 2))


# ---- Conversion modes -------------------------------------------------------

DOWN = [("LetterBox", 0, 0, 0), ("Crop", 0, 1, 0), ("Anamorphic", 0, 2, 0)]
UP = [("Anamorphic", 0, 0, 0), ("Pillarbox 4x3", 1, 1, 0), ("Zoom 14x9", 2, 2, 0),
      ("Zoom Letterbox", 3, 1, 0), ("Zoom Wide", 4, 2, 0)]
ISO = [("16x9->4x3 LetterBox", 0, 0, 0), ("16x9->4x3 H-Crop", 0, 0, 1),
       ("4x3->16x9 PillarBox", 0, 0, 2), ("4x3->16x9 V-Crop", 0, 0, 3)]


def main_conv_list(s):
    b, c, r = s.board, s.c, s.r
    a, bo = s.si_index, s.so_index
    Q = {1, 2, 4, 6, 17, 32, 33}
    a1 = 1 if b == "BOARD_ID_TAVI2" else 2
    a4 = 2 if b == "BOARD_ID_TAVI2" else 4
    inp = a > 0 and c in Q
    outp = bo > 0 and c in Q
    if not inp and not outp:
        return []
    if not inp:
        if c in (32, 33):
            return ISO if bo == 3 else UP
        if c in (1, 2, 4, 17) and bo != 1:
            return []
        return DOWN
    if c == 32:
        if a in (1, 2, 3):
            return DOWN
        if a in (4, 7):
            return ISO
        if a in (5, 6):
            return UP
        return []
    if c == 33:
        if a in (1, 2):
            return DOWN
        if a in (3, 6):
            return ISO
        if a in (4, 5):
            return UP
        return []
    if a == a1 and (c in (1, 2) or (c == 4 and r == 60000) or (c == 17 and r == 50000)):
        return UP
    if a == a4 and c in (1, 2, 4, 17):
        return DOWN
    if a == 1 and c == 6:
        return DOWN
    return []


def conv_kind(s):
    b = s.board
    if b in MAIN_GROUP:
        return "main"
    if b in ("BOARD_ID_TAVILH", "BOARD_ID_RUROVARUV"):
        return "down"
    if s.converter:
        return "stray"
    return "none"


def conv_count(s):
    k = conv_kind(s)
    if k == "main":
        return len(main_conv_list(s))
    if k == "down":
        return 3
    return 3


def conv_desc(s, i):
    k = conv_kind(s)
    na = (NA, 0, 0, 0)
    if k == "none":
        return (True, na) if i < 3 else (False, na)
    if k == "stray":
        return False, na
    lst = main_conv_list(s) if k == "main" else DOWN
    if not lst:
        return True, ("None", 0, 0, 0)
    if i < len(lst):
        return True, lst[i]
    return False, na


def conv_default(s):
    k = conv_kind(s)
    if k == "main":
        n = len(main_conv_list(s))
        name = {3: "LetterBox", 4: "16x9->4x3 LetterBox", 5: "Anamorphic"}.get(n, "None")
    elif k == "down":
        name = "LetterBox"
    else:
        name = NA
    return True, 0, (name, 0, 0, 0)


# ---- Video inputs -------------------------------------------------------------

def second_input_converts(s):
    return s.si[0].endswith(" (I)")


def second_format_info(s):
    """(second input index, second output index, flag)."""
    b = s.board
    if b not in MAIN_GROUP:
        return 0, 0, False
    i, o, f, r, v = s.si_index, s.so_index, s.c, s.r, s.vi_index
    if b == "BOARD_ID_TAVI2":
        compat = ((1 <= i <= 4 and f == 32) or (1 <= i <= 3 and f == 33)
                  or (i == 1 and (f in (1, 2) or (f == 17 and r == 50000)
                                  or (f == 4 and r == 60000))))
    else:
        compat = ((1 <= i <= 4 and f == 32) or (1 <= i <= 3 and f == 33)
                  or (i in (1, 2) and (f in (1, 2) or (f == 17 and r == 50000)
                                       or (f == 4 and r == 60000)))
                  or (i == 1 and (f == 3 or (f == 5 and r == 60000))))
    flag = (i != 0 and not compat) or (i != 0 and compat and v >= 3)
    return i, o, flag


def second_path(s):
    b, c = s.board, s.c
    if b in MAIN_GROUP:
        i, o, flag = second_format_info(s)
        return (i != 0 and flag) or o != 0
    if b == "BOARD_ID_TAVILH":
        return (s.si_index != 0 and c not in (32, 33)) or s.so_index != 0
    if b == "BOARD_ID_RUROVARUV":
        return s.so_index in (1, 2) and c in (1, 2, 4, 6, 17)
    return False


NTSC8 = [("Composite NTSC", 3, 0), ("S-Video NTSC", 4, 0), ("Component Betacam NTSC", 5, 0),
         ("Component SMPTE NTSC", 6, 0), ("Composite NTSC-J", 3, 1), ("S-Video NTSC-J", 4, 1),
         ("Component Betacam NTSC-J", 5, 1), ("Component SMPTE NTSC-J", 6, 1)]
HD_SMPTE = ("Component SMPTE HD", 6, 0)


def input_list(s):
    b, c = s.board, s.c
    conv = second_input_converts(s)
    hd_1080i_720 = c in (1, 2, 3, 4, 5, 17)
    if b in ("BOARD_ID_TAVI3", "BOARD_ID_TAVI2"):
        if b == "BOARD_ID_TAVI3" and c in (64, 65):
            return [("HSDL", 2, 0)]
        if b == "BOARD_ID_TAVI3" and c in (18, 19, 20):
            return [("Dual Link SDI", 2, 0)]
        if not conv:
            return [("Single Link SDI 1", 0, 0), ("Single Link SDI 2", 1, 0),
                    ("Dual Link SDI", 2, 0)]
        rows = [("Single Link SDI 1 - Primary", 0, 0), ("Single Link SDI 2 - Primary", 1, 0),
                ("Dual Link SDI - Primary", 2, 0), ("Single Link SDI 1 - Secondary", 0, 0),
                ("Single Link SDI 2 - Secondary", 1, 0), ("Dual Link SDI - Secondary", 2, 0)]
        return rows if b == "BOARD_ID_TAVI3" else rows[:5]
    if b == "BOARD_ID_ZAZ":
        digital = [("Single Link SDI", 0, 0), ("HDMI", 7, 0)]
        if conv:
            digital = [("Single Link SDI - Primary", 0, 0), ("HDMI - Primary", 7, 0),
                       ("Single Link SDI - Secondary", 0, 0), ("HDMI - Secondary", 7, 0)]
        if hd_1080i_720:
            return digital + [HD_SMPTE]
        if c == 33:
            return digital + [("Composite", 3, 0), ("S-Video", 4, 0),
                              ("Component Betacam", 5, 0), ("Component SMPTE PAL", 6, 0),
                              HD_SMPTE]
        if c == 32:
            return digital + NTSC8 + [HD_SMPTE]
        return [("Single Link SDI", 0, 0), ("HDMI", 7, 0)]
    if b in ("BOARD_ID_TAVILH", "BOARD_ID_TAVILS"):
        if c == 33:
            if conv and b == "BOARD_ID_TAVILH":
                return [("Single Link SDI - Primary", 0, 0), ("Single Link SDI - Secondary", 0, 0),
                        ("Composite", 3, 0), ("S-Video", 4, 0), ("Component Betacam", 5, 0),
                        ("Component SMPTE PAL", 6, 0), HD_SMPTE]
            return [("Single Link SDI", 0, 0), ("Composite", 3, 0), ("S-Video", 4, 0),
                    ("Component Betacam", 5, 0), ("Component SMPTE", 6, 0)]
        if c == 32:
            if conv and b == "BOARD_ID_TAVILH":
                return ([("Single Link SDI - Primary", 0, 0),
                         ("Single Link SDI - Secondary", 0, 0)] + NTSC8 + [HD_SMPTE])
            return [("Single Link SDI", 0, 0)] + NTSC8
        if b == "BOARD_ID_TAVILH" and hd_1080i_720:
            return [("Single Link SDI", 0, 0), ("Component", 6, 0)]
        return [("Single Link SDI", 0, 0)]
    if b == "BOARD_ID_RUROVARUV":
        if conv:
            return [("Single Link SDI - Primary", 0, 0), ("HDMI - Primary", 7, 0),
                    ("Single Link SDI - Secondary", 0, 0), ("HDMI - Secondary", 7, 0)]
        return [("Single Link SDI", 0, 0), ("HDMI", 7, 0)]
    if b in DUAL_LINK_BOARDS:
        return [("Single Link SDI", 0, 0), ("Dual Link SDI", 2, 0)]
    return [("Single Link SDI", 0, 0)]


def input_desc(s, i):
    rows = input_list(s)
    if i < len(rows):
        return True, rows[i]
    return False, ("Not a Valid Input.", 0, 0)


def input_default(s):
    b, c = s.board, s.c
    conv = second_input_converts(s)
    if b in MAIN_GROUP and c in (64, 65):
        return True, 0, ("HSDL", 2, 0)
    if b in MAIN_GROUP and c in (18, 19, 20):
        return True, 0, ("Dual Link SDI", 2, 0)
    if b in ("BOARD_ID_TAVI3", "BOARD_ID_TAVI2"):
        return True, 0, ("Single Link SDI 1" + (" - Primary" if conv else ""), 0, 0)
    if b == "BOARD_ID_ZAZ":
        return True, 0, ("Single Link SDI" + (" - Primary" if conv else ""), 0, 0)
    if b == "BOARD_ID_TAVILH" and s.si_index in (1, 2) and c in (32, 33):
        return True, 0, ("Single Link SDI - Primary", 0, 0)
    return True, 0, ("Single Link SDI", 0, 0)


def input_prev(s, kind, ntscj, before):
    """before = (index, record) as stored when the call is made."""
    if second_input_converts(s):
        return False, before[0], before[1]
    b, c = s.board, s.c
    rows = input_list(s)
    if b in ("BOARD_ID_TAVI3", "BOARD_ID_TAVI2") and c in (64, 65, 18, 19, 20):
        return True, 0, rows[0]
    want_flag = ntscj if (b in ("BOARD_ID_TAVILS", "BOARD_ID_TAVILH") and c == 32) else 0
    for i, r in enumerate(rows):
        if r[1] == kind and (r[2] == want_flag or kind in (0, 1, 2, 7)):
            return True, i, r
    return False, 0, ("Not a Valid Input.", 0, 0)


# ---- SDI outputs ---------------------------------------------------------------

SECOND_PATH_FORMATS = {32, 33, 17, 1, 2, 3, 4, 5, 6}


def sdi1_list(s):
    b, c = s.board, s.c
    vk = [("Video + Key (V)", 3), ("Video + Key (K)", 4)] if s.mode == 2 else []
    if b in DUAL_LINK_BOARDS:
        return [("Single Link SDI", 0), ("Dual Link SDI", 2)]
    if b == "BOARD_ID_TAVI3" and c in (64, 65):
        return [("HSDL", 2)]
    if b == "BOARD_ID_TAVI3" and c in (18, 19, 20):
        return [("Dual Link SDI", 2)]
    path = second_path(s)
    if b in MAIN_GROUP and c not in SECOND_PATH_FORMATS:
        path = False
    if b in ("BOARD_ID_TAVI3", "BOARD_ID_TAVI2"):
        if not path:
            return [("Single Link SDI", 0), ("Dual Link SDI", 2)] + vk
        if b == "BOARD_ID_TAVI3":
            return [("Single Link SDI - Primary", 0), ("Dual Link SDI - Primary", 2),
                    ("Single Link SDI - Secondary", 0), ("Dual Link SDI - Secondary", 2)] + vk
        return [("Single Link SDI - Primary", 0), ("Dual Link SDI - Primary", 2),
                ("Single Link SDI - Secondary", 0)] + vk
    if b in ("BOARD_ID_ZAZ", "BOARD_ID_TAVILH", "BOARD_ID_RUROVARUV"):
        if path:
            return [("Single Link SDI - Primary", 0), ("Single Link SDI - Secondary", 0)]
        return [("Single Link SDI", 0)]
    if b == "BOARD_ID_TAVILS":
        return [("Single Link SDI ", 0)]
    return [("Single Link SDI", 0)]


def sdi2_list(s):
    b, c = s.board, s.c
    if b in DUAL_LINK_BOARDS:
        if c in (64, 65):
            return [("Single Link SDI", 0), ("HSDL", 2)]
        return [("Single Link SDI", 0), ("Dual Link SDI", 2)]
    path = second_path(s)
    if b in MAIN_GROUP and c not in SECOND_PATH_FORMATS:
        path = False
    if b in ("BOARD_ID_TAVI3", "BOARD_ID_TAVI2"):
        name, kind = s.sdi1
        if kind == 2:
            return [s.sdi1]
        if kind == 3:
            return [("Video + Key (K)", 3)]
        if kind == 4:
            return [("Video + Key (V)", 4)]
        if name.endswith(" - Primary") or name.endswith(" - Secondary"):
            return [("Single Link SDI - Primary", 0), ("Single Link SDI - Secondary", 0)]
        return [("Single Link SDI", 0)]
    if b in ("BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV"):
        if path:
            return [("HDMI - Primary", 5), ("HDMI - Secondary", 5)]
        return [("HDMI", 5)]
    if b == "BOARD_ID_TAVILH":
        if path:
            return [("Single Link SDI - Primary", 0), ("Single Link SDI - Secondary", 0)]
        return [("Single Link SDI", 0)]
    if b == "BOARD_ID_TAVILS":
        return [("Single Link SDI ", 0)]
    return [("Single Link SDI", 0)]


def sdi_desc(rows, i):
    if i < len(rows):
        return True, rows[i]
    return False, ("Not a Valid SDI Output.", 0)


def sdi1_default(s):
    rec = sdi1_list(s)[0]
    if s.board == "BOARD_ID_TAVILS":
        rec = ("Single Link SDI", 0)
    return True, 0, rec


def sdi2_default(s):
    return True, 0, sdi2_list(s)[0]


NO_SDI_PREV = {"BOARD_ID_TAVI2", "BOARD_ID_TAVI3", "BOARD_ID_TAVILH", "BOARD_ID_ZAZ",
               "BOARD_ID_RUROVARUV"}


def sdi1_prev(s, kind, before):
    b = s.board
    if b in DUAL_LINK_BOARDS:
        if kind == 0:
            return True, 0, ("Single Link SDI", 0)
        if kind == 2:
            return True, 1, ("Dual Link SDI", 2)
        return False, before[0], before[1]
    if b in NO_SDI_PREV:
        return False, before[0], before[1]
    return True, 0, ("Single Link SDI", 0)


def sdi2_prev(s, kind, before):
    b = s.board
    if b in DUAL_LINK_BOARDS:
        if kind == 0:
            return True, 0, ("Single Link SDI", 0)
        if kind == 2:
            return True, 1, ("HSDL" if s.c in (64, 65) else "Dual Link SDI", 2)
        return False, before[0], before[1]
    if b in NO_SDI_PREV:
        return False, before[0], before[1]
    return True, 0, ("Single Link SDI", 0)


# ---- Analog output --------------------------------------------------------------

def hd_block(c):
    if c in (1, 2, 3):
        return [("Component SMPTE", 12, 1, 0), ("Component RGB", 9, 3, 0),
                ("Component XVGA", 15, 4, 0)]
    if c in (6, 7, 8, 9, 10, 11, 12):
        return [("Component SMPTE", 13, 1, 0), ("Component RGB", 10, 3, 0),
                ("Component XVGA", 16, 4, 0)]
    if c in (4, 5, 17):
        return [("Component SMPTE", 14, 1, 0), ("Component RGB", 11, 3, 0),
                ("Component XVGA", 17, 4, 0)]
    if c in (13, 14, 15, 16):
        return [("Component SMPTE", 19, 1, 0), ("Component RGB", 18, 3, 0),
                ("Component XVGA", 20, 4, 0)]
    return None


B625 = [("Composite + S-Video", 8, 0, 0), ("Component SMPTE", 7, 1, 0),
        ("Component RGB", 6, 3, 0)]
B525 = [("Composite + S-Video NTSC", 4, 0, 0), ("Composite + S-Video NTSC-J", 5, 0, 1),
        ("Component Betacam NTSC", 2, 2, 0), ("Component Betacam NTSC-J", 3, 2, 1),
        ("Component SMPTE", 1, 1, 0), ("Component RGB", 0, 3, 0)]
B625_2 = ["Composite + S-Video (2)", "Component SMPTE (2)", "Component RGB (2)"]
B525_2 = ["Composite + S-Video NTSC (2)", "Composite + S-Video NTSC-J 2)",
          "Component Betacam NTSC 2)", "Component Betacam NTSC-J (2)", "Component SMPTE (2)",
          "Component RGB (2)"]


def block_of(c):
    if c == 33:
        return B625
    if c == 32:
        return B525
    return hd_block(c)


# The boards whose analog converter is the LH model's: its modes stop at 14,
# so it has no XVGA and no 2048x1080 modes, and 2048x1080 has no analog
# output there.
LH_DAC = {"BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV"}


def primary_block(s):
    if s.board in LH_DAC and s.c in (13, 14, 15, 16):
        return None
    return block_of(s.c)


def suffixed(block, suffix):
    return [(n + suffix, d, k, j) for (n, d, k, j) in block]


def sd_suffixed(block):
    out = []
    for (n, d, k, j) in block:
        if n in ("Component SMPTE", "Component RGB"):
            n = n + " (SD)"
        out.append((n, d, k, j))
    return out


def analog_second_format(s):
    b = s.board
    if b in ("BOARD_ID_ZAZ", "BOARD_ID_TAVILH"):
        if s.si_index != 0:
            return s.si[1]
        if s.so_index != 0:
            return s.so[1]
        return None
    if b in ("BOARD_ID_TAVI3", "BOARD_ID_TAVI2"):
        i, o, flag = second_format_info(s)
        if i != 0 and flag:
            return s.si[1]
        if o != 0:
            return s.so[1]
        return None
    return None


def analog_list(s):
    c = s.c
    primary = primary_block(s)
    if primary is None:
        return None
    f2 = analog_second_format(s)
    b = s.board
    second = None
    if f2 is not None:
        if b in ("BOARD_ID_ZAZ", "BOARD_ID_TAVILH"):
            if f2 == 32 and c in (2, 4, 6):
                second = 32
            elif f2 == 33 and c in (1, 17):
                second = 33
        elif b in ("BOARD_ID_TAVI3", "BOARD_ID_TAVI2"):
            if f2 == 32 and c in (2, 4, 6, 32):
                second = 32
            elif f2 == 33 and c in (1, 17, 33):
                second = 33
            elif (c, f2) in ((17, 1), (1, 17), (4, 2), (2, 4), (5, 3), (3, 5)):
                second = f2
            elif (c == 32 and f2 in (2, 4)) or (c == 33 and f2 in (1, 17)):
                second = f2
    if second is None:
        return list(primary)
    sd_primary = c in (32, 33)
    sd_second = second in (32, 33)
    if not sd_primary and sd_second:
        return suffixed(primary, " (HD)") + sd_suffixed(block_of(second))
    if not sd_primary and not sd_second:
        def raster(code):
            return " (720)" if code in (4, 5, 17) else " (1080)"
        return suffixed(primary, raster(c)) + suffixed(hd_block(second), raster(second))
    if sd_primary and not sd_second:
        hd = hd_block(second)
        return sd_suffixed(primary) + [(hd[0][0] + " (HD)",) + hd[0][1:],
                                       (hd[1][0] + " (HD)",) + hd[1][1:], hd[2]]
    names = B525_2 if second == 32 else B625_2
    blk = block_of(second)
    return list(primary) + [(names[i],) + blk[i][1:] for i in range(len(blk))]


def analog_unavailable(s):
    if s.c in (64, 65):
        return ("Not Available", 13, 1, 0)
    return ("Not Available", 4, 0, 0)


def analog_count(s):
    if not s.analog_out:
        return 0
    rows = analog_list(s)
    return len(rows) if rows else 0


def analog_desc(s, i):
    if not s.analog_out:
        return True, ("No Analog Output", 4, 0, 0)
    rows = analog_list(s)
    if rows is None:
        return True, analog_unavailable(s)
    if i < len(rows):
        return True, rows[i]
    return False, ("Not a Valid Analog Output.", 4, 0, 0)


def analog_default(s):
    if not s.analog_out:
        return True, 0, ("No Analog Output", 4, 0, 0)
    rows = analog_list(s)
    if rows is None:
        return True, 0, analog_unavailable(s)
    if s.c == 32:
        return True, 4, rows[4]
    return True, 0, rows[0]


def analog_prev(s, kind, ntscj, before):
    if not s.analog_out:
        return True, 0, ("No Analog Output", 4, 0, 0)
    c = s.c
    if c in (64, 65):
        return True, 0, ("Not Available", 13, 1, 0)
    blk = primary_block(s)
    if blk is None:
        return False, 0, ("No Analog Output", 4, 0, 0)
    if c == 33:
        idx = {0: 0, 1: 1, 2: 1, 3: 2}.get(kind)
        blk = sd_suffixed(blk)
    elif c == 32:
        idx = {0: 1 if ntscj else 0, 1: 4, 2: 3 if ntscj else 2, 3: 5}.get(kind)
        blk = sd_suffixed(blk)
    else:
        idx = {1: 0, 2: 0, 3: 1, 4: 2}.get(kind)
    if idx is None:
        return False, before[0], before[1]
    return True, idx, blk[idx]


# ---------------------------------------------------------------------------
# Dump


def set_state(s, vf_index):
    ok, row = vf_desc(s, vf_index)
    s.vf = row
    s.vf_index = vf_index


def apply_second(s, a, b):
    s.si_index = a
    s.si = second_desc(s, 0, a)[1]
    s.so_index = b
    s.so = second_desc(s, 1, b)[1]


def apply_input(s, v):
    s.vi_index = v
    s.vi = input_desc(s, v)[1]


def apply_sdi1(s, j):
    s.sdi1_index = j
    s.sdi1 = sdi_desc(sdi1_list(s), j)[1]


INPUT_PREV_PROBES = [(0, 0), (1, 0), (2, 0), (3, 0), (3, 1), (4, 0), (4, 1), (5, 0), (5, 1),
                     (6, 0), (6, 1), (7, 0)]
SDI1_PREV_PROBES = [0, 2, 3]
SDI2_PREV_PROBES = [0, 2, 5]
ANALOG_PREV_PROBES = [(k, j) for k in range(5) for j in (0, 1)]
UNSET_BEFORE = {k: (UNSET_INDEX, UNSET[k]) for k in UNSET}


def dump_state(out, s, full):
    """The lists under one state; the carry-overs in full only for the first
    state of a format, since they read nothing that the second formats change
    but whether the second input converts."""
    ind = 2
    dump_list(out, ind, "convert", "conv", conv_count(s), lambda i: conv_desc(s, i),
              lambda: conv_default(s))
    out.w(ind + 1, f"prev false idx={UNSET_INDEX} {p_conv(UNSET['conv'])}")
    dump_list(out, ind, "video-input", "input", len(input_list(s)), lambda i: input_desc(s, i),
              lambda: input_default(s))
    for k, j in INPUT_PREV_PROBES if full else INPUT_PREV_PROBES[:1]:
        dump_prev(out, ind + 1, f"prev kind={k} ntscj={j}", "input",
                  input_prev(s, k, j, UNSET_BEFORE["input"]))
    rows1 = sdi1_list(s)
    dump_list(out, ind, "sdi1", "sdi", len(rows1), lambda i: sdi_desc(rows1, i),
              lambda: sdi1_default(s))
    for k in SDI1_PREV_PROBES if full else []:
        dump_prev(out, ind + 1, f"prev kind={k}", "sdi", sdi1_prev(s, k, UNSET_BEFORE["sdi"]))
    saved = (s.sdi1_index, s.sdi1)
    for j in range(len(rows1)):
        apply_sdi1(s, j)
        rows2 = sdi2_list(s)
        dump_list(out, ind, f"sdi2 after sdi1[{j}]", "sdi", len(rows2),
                  lambda i: sdi_desc(rows2, i), lambda: sdi2_default(s))
    s.sdi1_index, s.sdi1 = saved
    if full:
        out.w(ind, "sdi2 carry-over")
    for k in SDI2_PREV_PROBES if full else []:
        dump_prev(out, ind + 1, f"prev kind={k}", "sdi", sdi2_prev(s, k, UNSET_BEFORE["sdi"]))
    dump_list(out, ind, "analog", "analog", analog_count(s), lambda i: analog_desc(s, i),
              lambda: analog_default(s))
    for k, j in ANALOG_PREV_PROBES if full else []:
        dump_prev(out, ind + 1, f"prev kind={k} ntscj={j}", "analog",
                  analog_prev(s, k, j, UNSET_BEFORE["analog"]))


def board_dump(board, value, display):
    out = Out()
    out.w(0, f"board {board} 0x{value:08x}")
    scanned = (display + " - 0")[:19]
    type_text = scanned[:-3] if len(scanned) >= 3 else ""
    shown = type_text
    if type_text == "PYRA RuRovaruv  ":
        shown = "RuRovaruv  "
    elif type_text == "PYRA 2K  ":
        shown = "Tavi 3  "
    ident = "Board: 1 Type: " + shown
    ident = ident.replace("TAVI", "Tavi", 1).replace("PYRA", "Tavi", 1)
    out.w(0, f"identity {q(ident)} type-name {q(type_text)}")
    in1 = "Single Link SDI 1" if board in ("BOARD_ID_TAVI3", "BOARD_ID_TAVI2") else "Single Link SDI"
    out2 = "HDMI Output" if board in ("BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV") else "SDI2 Output"
    out.w(0, f"labels input1={q(in1)} output2={q(out2)}")

    s = State(board)
    # ---- defaults, as the open leaves them
    s.vf = vf_default(s)[2]
    s.vf_index = vf_default(s)[1]
    out.w(0, "defaults")
    out.w(1, "video-format " + f"idx={s.vf_index} " + p_vf(s.vf))
    ok, idx, rec = si_default(s)
    s.si, s.si_index = rec, idx
    out.w(1, f"second-input idx={idx} {p_second(rec)}")
    ok, idx, rec = so_default(s)
    s.so, s.so_index = rec, idx
    out.w(1, f"second-output idx={idx} {p_second(rec)}")
    ok, idx, rec = conv_default(s)
    out.w(1, f"convert idx={idx} {p_conv(rec)}")
    ok, idx, rec = input_default(s)
    s.vi, s.vi_index = rec, idx
    out.w(1, f"video-input idx={idx} {p_input(rec)}")
    ok, idx, rec = tc_default(s)
    if idx == UNSET_INDEX:
        idx = 0  # the settings start zeroed
    out.w(1, f"timecode idx={idx} {p_tc(rec)}")
    ok, idx, rec = sdi1_default(s)
    s.sdi1, s.sdi1_index = rec, idx
    out.w(1, f"sdi1 idx={idx} {p_sdi(rec)}")
    ok, idx, rec = sdi2_default(s)
    out.w(1, f"sdi2 idx={idx} {p_sdi(rec)}")
    ok, idx, rec = analog_default(s)
    out.w(1, f"analog idx={idx} {p_analog(rec)}")
    out.w(1, f'sync idx=0 {q("Primary")}')
    out.w(1, f'reference idx=0 {p_value(("Free Run", 3))}')
    out.w(1, f'limiter idx=0 {p_value(("All Values", 1))}')
    out.w(1, f'rgb idx=0 {p_value(("CGR", 0))}')
    out.w(1, f'audio-level idx=0 {p_value(("Gain @ 6 dB", 0))}')
    ok, idx, rec = audio_default(s)
    out.w(1, f"audio-input idx={idx} {p_audio(rec)}")
    mixer = has_mixer(s)
    out.w(1, f'overlay-fg idx={1 if mixer else 0} {q("Pre-Mult Alpha" if mixer else "None")}')
    out.w(1, f'overlay-bg idx=0 {q("Full Image" if mixer else "None")}')

    # ---- board-wide lists
    dump_list(out, 0, "rgb-level", "value", 2, lambda i: rgb_desc(s, i),
              lambda: (True, 0, ("CGR", 0)))
    dump_list(out, 0, "video-limiter", "value", 3, lambda i: limiter_desc(s, i),
              lambda: (True, 0, ("All Values", 1)))
    dump_list(out, 0, "audio-level", "value", audio_level_count(s),
              lambda i: audio_level_desc(s, i), lambda: (True, 0, ("Gain @ 6 dB", 0)))
    dump_list(out, 0, "reference", "value", len(reference_rows(s)),
              lambda i: reference_desc(s, i), lambda: (True, 0, ("Free Run", 3)))
    dump_list(out, 0, "sync-output", "name", sync_count(s), lambda i: sync_desc(s, i),
              lambda: (True, 0, ("Primary",)))
    cnt = 3 if mixer else 0
    dump_list(out, 0, "overlay-fg", "name", cnt, lambda i: overlay_desc(s, i),
              lambda: (True, 1 if mixer else 0, ("Pre-Mult Alpha" if mixer else "None",)))
    dump_list(out, 0, "overlay-bg", "name", cnt, lambda i: overlay_desc(s, i),
              lambda: (True, 0, ("Full Image" if mixer else "None",)))
    dump_list(out, 0, "test-pattern", "name", len(TEST_PATTERNS),
              lambda i: test_pattern_desc(i))
    for serial in (False, True):
        s.serial = serial
        dump_list(out, 0, f"timecode serial={1 if serial else 0}", "tc", tc_count(s),
                  lambda i: tc_desc(s, i), lambda: tc_default(s))
    s.serial = False
    for e, a in ((0, 0), (1, 0), (0, 1), (1, 1)):
        s.e, s.a = e, a
        n = audio_count(s)
        dump_list(out, 0, f"audio-input embedded={e} aes={a}", "audio", n,
                  lambda i: audio_desc(s, i), lambda: audio_default(s))
        for i in range(n + 1):
            ok, t = max_tracks(s, i)
            out.w(1, f"max-tracks [{i}] {tf(ok)} {t}")
    s.e = s.a = 0
    for code in FORMAT_NAME_CODES:
        ok, text = format_name(s, code)
        out.w(0, f"format-name {code} {tf(ok)} {q(text)}")

    # ---- video formats
    for mode in (1, 2):
        s.mode = mode
        rows = video_list(board, mode)
        dump_list(out, 0, f"video-format mode={mode}", "vf", len(rows),
                  lambda i: vf_desc(s, i), lambda: vf_default(s))
        for name in ("1920x1080 @ 29.97i", "720x486 @ 29.97i", "1280x720 @ 59.94p", "720x486"):
            ok, idx = vf_lookup(s, name)
            out.w(1, f"lookup {q(name)} {tf(ok)} idx={idx}")
    s.mode = 1

    # ---- per primary format, mode 1
    rows = video_list(board, 1)
    defaults_vf = (s.vf, s.vf_index)
    for fi in range(len(rows)):
        set_state(s, fi)
        out.w(0, f"format [{fi}] {q(s.vf['name'])}")
        dump_list(out, 1, "second-input", "second", second_count(s, 0),
                  lambda i: second_desc(s, 0, i), lambda: si_default(s))
        out.w(2, f"prev false idx=0 {p_second((NA, 2))}")
        dump_list(out, 1, "second-output", "second", second_count(s, 1),
                  lambda i: second_desc(s, 1, i), lambda: so_default(s))
        out.w(2, f"prev false idx=0 {p_second((NA, 2))}")
        states = []
        for a in range(max(1, second_count(s, 0))):
            states.append((a, 0, 0))
            apply_second(s, a, 0)
            apply_input(s, 0)
            if a > 0 and len(input_list(s)) > 3:
                states.append((a, 0, 3))
        for b in range(1, second_count(s, 1)):
            states.append((0, b, 0))
        for a, b, v in states:
            apply_second(s, a, b)
            apply_input(s, v)
            apply_sdi1(s, 0)
            out.w(1, f"state second-input={a} second-output={b} video-input={v}")
            dump_state(out, s, (a, b, v) == (0, 0, 0))
        s.si_index = s.so_index = s.vi_index = 0

    # ---- usage mode 2: the output lists that it changes
    s.mode = 2
    rows = video_list(board, 2)
    for fi in range(len(rows)):
        set_state(s, fi)
        apply_second(s, 0, 0)
        apply_input(s, 0)
        out.w(0, f"mode2 format [{fi}] {q(s.vf['name'])}")
        rows1 = sdi1_list(s)
        dump_list(out, 1, "sdi1", "sdi", len(rows1), lambda i: sdi_desc(rows1, i),
                  lambda: sdi1_default(s))
        for j in range(len(rows1)):
            apply_sdi1(s, j)
            rows2 = sdi2_list(s)
            dump_list(out, 1, f"sdi2 after sdi1[{j}]", "sdi", len(rows2),
                      lambda i: sdi_desc(rows2, i), lambda: sdi2_default(s))
    return "\n".join(out.lines) + "\n"


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for board, value, display in BOARDS:
        with open(os.path.join(target, board + ".txt"), "w") as f:
            f.write(board_dump(board, value, display))


if __name__ == "__main__":
    main()
