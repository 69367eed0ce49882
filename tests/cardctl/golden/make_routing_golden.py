#!/usr/bin/env python3
"""Writes the expected crosspoint routing tables of the capture card object,
for a set of settings on the crosspoint boards and every frame-buffer format
0 to 20, as the test test_cardctl dumps them (routing.txt).

This is an independent second reading of the routing rules: they are typed
in below from the description of the playback and capture tables, not taken
from the C++ code, and the C++ code is never run to make the file. Each
scenario line also tells the test which settings to make.

    python3 tests/cardctl/golden/make_routing_golden.py tests/cardctl/golden
"""

import os
import sys

# Primary formats used below: code, clip time scale, card raster.
FORMATS = {
    "1920x1080 @ 29.97i": (2, 30000, 1920, 1080),
    "1920x1080 @ 25.00i": (1, 25000, 1920, 1080),
    "1920x1080 @ 23.976sF": (6, 24000, 1920, 1080),
    "1920x1080 @ 59.94p": (19, 60000, 1920, 1080),
    "1920x1080 @ 25.00p": (10, 25000, 1920, 1080),
    "1280x720 @ 59.94p": (4, 60000, 1280, 720),
    "1280x720 @ 29.97p": (4, 30000, 1280, 720),
    "720x486 @ 29.97i": (32, 30000, 720, 486),
    "720x576 @ 25.00i": (33, 25000, 720, 576),
    "2048x1556 @ 15.00sF": (65, 24000, 2048, 1556),
}
# The ZAz's codes of the 1080p rows sent over two links.
ZAZ_CODES = {20: 25, 19: 24, 18: 23}

ANALOG_OUT = {"BOARD_ID_TAVI3", "BOARD_ID_TAVI2", "BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV"}

# Select entries by name: register and the bits of its field.
SELECTS = ["LUT", "CSC1Vid", "ConversionMod", "CompressionMod", "FrameBuffer1", "DuallinkOut",
           "AnalogOut", "SDIOut1", "SDIOut2", "MixerFGVid", "MixerFGKey", "MixerBGVid",
           "MixerBGKey", "FrameBuffer2", "CSC2Vid", "HDMIOut"]

RGB = {2, 3, 4, 6, 7, 12, 13, 15, 16}
QREZ = 10
COMPRESSED = {9, 11}
CONVERTIBLE = {32, 33, 17, 1, 4, 2, 5, 3, 6}


class Table:
    def __init__(self):
        self.entries = []

    def add(self, name, value):
        self.entries.append((name, value))

    def current(self, name):
        """The source a select takes as the table stands."""
        for n, v in reversed(self.entries):
            if n == name:
                return v
        return None

    def text(self):
        shown = " ".join("%s=%d" % e for e in self.entries[:15])
        if len(self.entries) > 15:
            shown += " (overflow)"
        return shown


def fb_source(t, fmt):
    """The frame buffer as a Y'CbCr source: 8, or the compression module
    (7) fed from it, which takes an entry of its own each time."""
    if fmt in COMPRESSED:
        t.add("CompressionMod", 8)
        return 7
    return 8


def output_table(sc, fmt):
    board, p, lut = sc["board"], sc["p"], sc["lut"]
    tavi2 = board == "BOARD_ID_TAVI2"
    hdmi = board in ("BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV")
    second = "HDMIOut" if hdmi else "SDIOut2"
    sdi1_kind = sc["sdi1k"]

    c1 = c2 = ca = False
    if sc["sout"] != 0 and p in CONVERTIBLE:
        c1 = sc["sdi1"] != 0 if hdmi else sc["sdi1"] >= 2
        c2 = sc["sdi2"] != 0 or (sdi1_kind == 2 and c1)
        if sdi1_kind in (3, 4):
            c1 = c2 = False
        ca = sc["an"] > (5 if p == 32 else 2)
    c = c1 or c2
    d = sdi1_kind == 2
    k = sdi1_kind in (3, 4) and fmt in (2, 3, 6)
    a = sc["ank"] in (3, 4)
    analog = board in ANALOG_OUT and p not in (64, 65)
    t = Table()

    def csc1_from_fb():
        if lut:
            t.add("LUT", 136)
            t.add("CSC1Vid", 132)
        else:
            t.add("CSC1Vid", 136)

    rgb_src = 132 if lut else 136

    if fmt in RGB:
        if p in (18, 19, 20):
            t.add("CSC1Vid", 136)
            t.add("SDIOut1", 133)
            t.add("CSC2Vid", 143)
            t.add(second, 144)
        elif d:
            if lut:
                t.add("LUT", 136)
                t.add("DuallinkOut", 132)
            else:
                t.add("DuallinkOut", 136)
            if c:
                if tavi2:
                    t.add("DuallinkOut", 0)
                else:
                    csc1_from_fb()
                    t.add("ConversionMod", 5)
                    t.add("CSC2Vid", 6)
                    t.add("DuallinkOut", 144)
            t.add("SDIOut1", 11)
            t.add(second, 11)
            if not analog:
                t.add("AnalogOut", 0)
            elif a:
                if ca and not c:
                    csc1_from_fb()
                    t.add("ConversionMod", 5)
                    t.add("CSC2Vid", 6)
                    t.add("AnalogOut", 144)
                elif ca and c:
                    t.add("AnalogOut", 144)
                else:
                    t.add("AnalogOut", 0 if tavi2 else rgb_src)
            else:
                if ca:
                    if not c:
                        csc1_from_fb()
                        t.add("ConversionMod", 5)
                    t.add("AnalogOut", 6)
                elif c:
                    t.add("AnalogOut", 6)
                else:
                    csc1_from_fb()
                    t.add("AnalogOut", 5)
        else:
            csc1_from_fb()
            if c or ca:
                if tavi2:
                    t.add("ConversionMod", 5)
                else:
                    t.add("CSC2Vid", rgb_src)
                    t.add("ConversionMod", 16)
            if c1:
                t.add("SDIOut1", 6)
            elif k and sdi1_kind == 4:
                t.add("SDIOut1", 14)
            else:
                t.add("SDIOut1", 5)
            if c2:
                t.add(second, 6)
            elif k and sdi1_kind == 3:
                t.add(second, 5 if hdmi else 14)
            else:
                t.add(second, 5)
            if not analog:
                t.add("AnalogOut", 0)
            elif a:
                t.add("AnalogOut", 0 if ca else rgb_src)
            else:
                t.add("AnalogOut", 6 if ca else 5)
    elif fmt != QREZ:
        if p in (18, 19, 20):
            t.add("SDIOut1", 8)
            t.add(second, 15)
        elif d:
            if c or ca:
                t.add("ConversionMod", fb_source(t, fmt))
            if c:
                t.add("CSC1Vid", 6)
            else:
                t.add("CSC1Vid", fb_source(t, fmt))
            if lut:
                t.add("LUT", 133)
                t.add("DuallinkOut", 132)
            else:
                t.add("DuallinkOut", 133)
            t.add("SDIOut1", 11)
            t.add(second, 11)
            if not analog:
                t.add("AnalogOut", 0)
            elif a:
                if lut and not tavi2:
                    if ca and not c:
                        t.add("CSC2Vid", 6)
                        t.add("AnalogOut", 144)
                    elif c and not ca:
                        t.add("CSC2Vid", fb_source(t, fmt))
                        t.add("AnalogOut", 144)
                    else:
                        t.add("AnalogOut", 132)
                else:
                    if (ca and c) or (not ca and not c):
                        t.add("AnalogOut", 133)
                    elif tavi2:
                        # The Tavi 2 cannot feed either of these.
                        t.add("AnalogOut", 0)
                    elif ca:
                        t.add("CSC2Vid", 6)
                        t.add("AnalogOut", 144)
                    else:
                        t.add("CSC2Vid", fb_source(t, fmt))
                        t.add("AnalogOut", 144)
            else:
                if lut and not tavi2:
                    if c and ca:
                        t.add("CSC2Vid", 132)
                        t.add("AnalogOut", 144)
                    elif c:
                        t.add("AnalogOut", fb_source(t, fmt))
                    elif ca:
                        t.add("CSC2Vid", 132)
                        t.add("ConversionMod", 144)
                        t.add("AnalogOut", 6)
                    else:
                        t.add("CSC2Vid", 132)
                        t.add("AnalogOut", 144)
                else:
                    t.add("AnalogOut", 6 if ca else fb_source(t, fmt))
        elif lut and not tavi2:
            if c1 and c2 and ca:
                t.add("ConversionMod", fb_source(t, fmt))
                t.add("CSC1Vid", 6)
                t.add("LUT", 133)
                t.add("CSC2Vid", 132)
                t.add("SDIOut1", 6)
            else:
                t.add("CSC1Vid", fb_source(t, fmt))
                t.add("LUT", 133)
                t.add("CSC2Vid", 132)
                if c or ca:
                    t.add("ConversionMod", 16)
                t.add("SDIOut1", 6 if c1 else 16)
            t.add(second, 6 if c2 else 16)
            if not analog:
                t.add("AnalogOut", 0)
            elif not a:
                t.add("AnalogOut", 6 if ca else 16)
            else:
                t.add("AnalogOut", 0 if (ca and not (c1 and c2)) else 132)
        else:
            if c or ca:
                t.add("ConversionMod", fb_source(t, fmt))
            if c1:
                t.add("SDIOut1", 6)
            else:
                t.add("SDIOut1", fb_source(t, fmt))
                if fmt in COMPRESSED and hdmi:
                    t.add("HDMIOut", 7)
            t.add(second, 6 if c2 else fb_source(t, fmt))
            if not analog:
                t.add("AnalogOut", 0)
            elif a:
                t.add("CSC1Vid", 6 if ca else fb_source(t, fmt))
                t.add("AnalogOut", 133)
            else:
                t.add("AnalogOut", 6 if ca else fb_source(t, fmt))

    overlay = (sc["ov"] and sc["ink"] != 2 and sdi1_kind != 2 and
               p not in (18, 19, 20, 64, 65) and sc["ank"] not in (3, 4) and not lut)
    if overlay:
        t.add("CSC2Vid", 143)
        fits = sc["fits"]
        video = 5 if fmt in RGB else 8
        if sc["bg"]:
            t.add("MixerBGVid", 16 if fits else 0)
            t.add("MixerBGKey", 17 if fits else 0)
            t.add("MixerFGKey", 17 if fits else 0)
            t.add("MixerFGVid", video)
        else:
            if fits:
                t.add("MixerFGVid", 16)
                t.add("MixerFGKey", 17)
                t.add("MixerBGKey", 17)
            else:
                t.add("MixerBGVid", 0)
                t.add("MixerBGKey", 0)
                t.add("MixerFGKey", 0)
            t.add("MixerBGVid", video)
        for out, conv in (("SDIOut1", c1), (second, c2), ("AnalogOut", ca)):
            if conv:
                t.add("ConversionMod", 18)
                t.add(out, 6)
            else:
                t.add(out, 18)
    return t


def input_table(sc, fmt):
    board, f, r, n = sc["board"], sc["p"], sc["r"], sc["sin"]
    tavi2 = board == "BOARD_ID_TAVI2"
    hdmi = board in ("BOARD_ID_ZAZ", "BOARD_ID_RUROVARUV")
    second = "HDMIOut" if hdmi else "SDIOut2"
    kind, index = sc["ink"], sc["in"]
    sdi1_kind = sc["sdi1k"]
    sdi1_dual = sdi1_kind == 2

    s = i = b = x1 = x2 = xa = False
    if n != 0 and f in CONVERTIBLE:
        first_two = n == 1 or (n == 2 and not tavi2)
        s = ((f in (1, 2) and first_two) or (f == 17 and r == 50000 and first_two) or
             (f == 4 and r == 60000 and first_two) or (f == 3 and n == 1) or
             (f == 5 and n == 1 and r == 60000) or (f == 32 and 1 <= n <= 4) or
             (f == 33 and 1 <= n <= 3))
        i = index > 2 or (hdmi and index in (2, 3))
        b = index > (1 if hdmi else 2) if s else True

        def flag(primary_row):
            if f == 6:
                return False if primary_row else n == 1
            return (s and b) if primary_row else not s

        x1 = flag(sc["sdi1"] < 2)
        x2 = flag(sc["sdi2"] == 0)
        xa = flag(sc["an"] <= (5 if f == 32 else 2))
        if sdi1_dual:
            x2 = x1
    a = sc["ank"] in (3, 4)
    analog = board in ANALOG_OUT and f not in (64, 65)
    conv = i or x1 or x2 or xa
    src = {0: 1, 1: 2, 2: 131, 7: 23}.get(kind, 22 if 3 <= kind <= 6 else None)
    t = Table()

    def analog_rule(rule):
        if analog:
            rule()
        else:
            t.add("AnalogOut", 0)

    def analog_of_input():
        def rule():
            if a:
                t.add("CSC2Vid", 6 if xa else src)
                t.add("AnalogOut", 144)
            else:
                t.add("AnalogOut", 6 if xa else src)
        analog_rule(rule)

    if not sc["pt"]:
        t.add("SDIOut1", 0)
        t.add(second, 0)
        t.add("AnalogOut", 0)
    elif src in (1, 2) and not sdi1_dual:
        if conv:
            t.add("ConversionMod", src)
        t.add("SDIOut1", 6 if x1 else src)
        t.add(second, 6 if x2 else src)
        analog_of_input()
    elif src in (1, 2):
        if conv:
            t.add("ConversionMod", src)
        t.add("CSC2Vid", 6 if (x1 or x2) else src)
        t.add("DuallinkOut", 144)
        t.add("SDIOut1", 11)
        t.add("SDIOut2", 11)

        def rule():
            if not a:
                t.add("AnalogOut", 6 if xa else src)
            elif xa and not (x1 or x2):
                t.add("CSC1Vid", 6)
                t.add("AnalogOut", 133)
            elif not xa and (x1 or x2):
                t.add("CSC1Vid", src)
                t.add("AnalogOut", 133)
            else:
                t.add("AnalogOut", 144)
        analog_rule(rule)
    elif src == 23:
        t.add("HDMIOut", 23)
        if conv:
            t.add("ConversionMod", 23)
        t.add("SDIOut1", 6 if x1 else 23)
        t.add("HDMIOut", 6 if x2 else 23)
        analog_of_input()
    elif src == 22:
        analog_rule(lambda: t.add("AnalogOut", 22))
        if conv:
            t.add("ConversionMod", 22)
        t.add("SDIOut1", 6 if x1 else 22)
        t.add("HDMIOut", 6 if x2 else 22)
        analog_of_input()
    elif src == 131:
        if f in (18, 19, 20) and sdi1_dual:
            t.add("SDIOut1", 1)
            t.add("SDIOut2", 2)
        elif sdi1_dual:
            if conv:
                t.add("CSC2Vid", 131)
                t.add("ConversionMod", 16)
            if x1 or x2:
                t.add("CSC1Vid", 6)
                t.add("DuallinkOut", 133)
            else:
                t.add("DuallinkOut", 131)
            t.add("SDIOut1", 11)
            t.add("SDIOut2", 11)

            def rule():
                if a and xa:
                    if t.current("CSC1Vid") != 6:
                        t.add("CSC1Vid", 6)
                    t.add("AnalogOut", 133)
                elif a:
                    t.add("AnalogOut", 131)
                elif xa:
                    t.add("AnalogOut", 6)
                else:
                    if not conv:
                        t.add("CSC2Vid", 131)
                    t.add("AnalogOut", 16)
            analog_rule(rule)
        elif sdi1_kind == 0:
            t.add("CSC2Vid", 131)
            if conv:
                t.add("ConversionMod", 16)
            t.add("SDIOut1", 6 if x1 else 16)
            t.add("SDIOut2", 6 if x2 else 16)

            def rule():
                if a and xa:
                    t.add("CSC1Vid", 6)
                    t.add("AnalogOut", 133)
                elif a:
                    t.add("AnalogOut", 131)
                else:
                    t.add("AnalogOut", 6 if xa else 16)
            analog_rule(rule)

    overlay = (sc["ov"] and kind != 2 and not sdi1_dual and f not in (18, 19, 20, 64, 65) and
               sc["ank"] not in (3, 4))
    if overlay:
        t.add("CSC2Vid", 143)
        fits = sc["fits"]
        # The picture the overlay keys over: the converter, or the input
        # when the mixer can take it.
        picture = 6 if i else (src if src in (1, 2, 23) else None)
        if sc["bg"]:
            t.add("MixerBGVid", 16 if fits else 0)
            t.add("MixerBGKey", 17 if fits else 0)
            t.add("MixerFGKey", 17 if fits else 0)
            if picture is not None:
                t.add("MixerFGVid", picture)
        else:
            if fits:
                t.add("MixerFGVid", 16)
                t.add("MixerFGKey", 17)
                t.add("MixerBGKey", 17)
            else:
                t.add("MixerBGVid", 0)
                t.add("MixerBGKey", 0)
                t.add("MixerFGKey", 0)
            if picture is not None:
                t.add("MixerBGVid", picture)
        for out, conv_out in (("SDIOut1", x1), (second, x2), ("AnalogOut", xa)):
            if conv_out:
                t.add("ConversionMod", 18)
                t.add(out, 6)
            else:
                t.add(out, 18)

    # The frame buffer's input.
    def converter_takes_input(csc, via):
        """Unless the converter already takes the input as the table stands."""
        if src == 131:
            if t.current("ConversionMod") == via and t.current(csc) == 131:
                return
            t.add(csc, 131)
            t.add("ConversionMod", via)
        elif t.current("ConversionMod") != src:
            t.add("ConversionMod", src)

    if src is None:
        pass
    elif fmt in RGB:
        if f in (18, 19, 20):
            t.add("CSC1Vid", 1)
            t.add("FrameBuffer1", 133)
            t.add("CSC2Vid", 2)
            t.add("FrameBuffer2", 144)
        elif i:
            converter_takes_input("CSC2Vid", 16)
            t.add("CSC1Vid", 6)
            t.add("FrameBuffer1", 133)
        elif src == 131:
            t.add("FrameBuffer1", 131)
        else:
            t.add("CSC1Vid", src)
            t.add("FrameBuffer1", 133)
    elif fmt != QREZ:
        if f in (18, 19, 20):
            t.add("FrameBuffer1", 1)
            t.add("FrameBuffer2", 2)
        else:
            into = src
            if i:
                converter_takes_input("CSC1Vid", 5)
                into = 6
            elif src == 131:
                # Through colour-space converter 2 when the outputs already
                # use it for the pair (or with SDI 1 single link, which
                # then routes it), else converter 1.
                if t.current("CSC2Vid") == 131:
                    into = 16
                elif sdi1_kind == 0:
                    t.add("CSC2Vid", 131)
                    into = 16
                else:
                    t.add("CSC1Vid", 131)
                    into = 5
            if fmt in COMPRESSED:
                t.add("CompressionMod", into)
                t.add("FrameBuffer1", 7)
            else:
                t.add("FrameBuffer1", into)
    return t


# ---------------------------------------------------------------------------
# Scenarios: board, table, primary format and the settings the tables read
# (second input and output index, video input index/kind, SDI 1 index/kind,
# SDI 2 index, analog output index/kind, overlay, its background, whether
# the overlay frame fits, pass-through, LUT).

def scenario(board, table, fmt, sin=0, sout=0, inp=(0, 0), sdi1=(0, 0), sdi2=0, an=(0, 1),
             ov=0, bg=0, fits=0, pt=0, lut=0):
    code, rate, w, h = FORMATS[fmt]
    if board == "BOARD_ID_ZAZ":
        code = ZAZ_CODES.get(code, code)
    return dict(board=board, table=table, fmt=fmt, p=code, r=rate, w=w, h=h, sin=sin, sout=sout,
                in_=inp, **{"in": inp[0]}, ink=inp[1], sdi1=sdi1[0], sdi1k=sdi1[1], sdi2=sdi2,
                an=an[0], ank=an[1], ov=ov, bg=bg, fits=fits, pt=pt, lut=lut)


T3 = "BOARD_ID_TAVI3"
T2 = "BOARD_ID_TAVI2"
ZAZ = "BOARD_ID_ZAZ"
RUR = "BOARD_ID_RUROVARUV"

SCENARIOS = [
    # Playback.
    scenario(T3, "out", "1920x1080 @ 29.97i"),
    scenario(T3, "out", "1920x1080 @ 29.97i", lut=1),
    scenario(T3, "out", "1920x1080 @ 29.97i", an=(1, 3)),
    scenario(T3, "out", "1920x1080 @ 29.97i", an=(1, 3), lut=1),
    scenario(T3, "out", "1920x1080 @ 29.97i", sdi1=(1, 2)),
    scenario(T3, "out", "1920x1080 @ 29.97i", sdi1=(1, 2), lut=1, an=(1, 3)),
    scenario(T3, "out", "1920x1080 @ 29.97i", sout=1, sdi1=(2, 0), sdi2=1, an=(3, 1)),
    scenario(T3, "out", "1920x1080 @ 29.97i", sout=1, sdi1=(2, 0), sdi2=1, an=(4, 3), lut=1),
    scenario(T3, "out", "1920x1080 @ 29.97i", sout=1, sdi1=(2, 0), an=(4, 3)),
    scenario(T3, "out", "1920x1080 @ 29.97i", sout=1, sdi1=(1, 2), an=(3, 3)),
    scenario(T3, "out", "1920x1080 @ 29.97i", sout=1, sdi1=(1, 2), an=(0, 1), lut=1),
    scenario(T3, "out", "1920x1080 @ 29.97i", sout=1, sdi1=(3, 2), an=(4, 1)),
    scenario(T3, "out", "1920x1080 @ 29.97i", sout=2, sdi1=(3, 2), an=(5, 1), lut=1),
    scenario(T3, "out", "1920x1080 @ 29.97i", sdi1=(2, 3)),
    scenario(T3, "out", "1920x1080 @ 29.97i", sdi1=(3, 4), sout=1),
    scenario(T3, "out", "720x486 @ 29.97i", sout=1, sdi1=(2, 0), sdi2=1, an=(7, 3)),
    scenario(T3, "out", "720x486 @ 29.97i", sout=1, an=(6, 1)),
    scenario(T3, "out", "1920x1080 @ 59.94p", sdi1=(0, 2)),
    scenario(T3, "out", "2048x1556 @ 15.00sF", sdi1=(0, 2), an=(0, 3)),
    scenario(T3, "out", "1920x1080 @ 29.97i", ov=1),
    scenario(T3, "out", "1920x1080 @ 29.97i", ov=1, fits=1),
    scenario(T3, "out", "1920x1080 @ 29.97i", ov=1, bg=1, fits=1),
    scenario(T3, "out", "1920x1080 @ 29.97i", ov=1, bg=1, sout=1, sdi1=(2, 0), sdi2=1, an=(3, 1)),
    scenario(T3, "out", "1920x1080 @ 29.97i", ov=1, lut=1),
    scenario(T2, "out", "1920x1080 @ 29.97i", sout=1, sdi1=(1, 2), an=(1, 3)),
    scenario(T2, "out", "1920x1080 @ 29.97i", sout=1, sdi1=(2, 0), an=(3, 3), lut=1),
    scenario(T2, "out", "1920x1080 @ 29.97i", sout=1, sdi1=(1, 2), an=(3, 1), lut=1),
    scenario(T2, "out", "1920x1080 @ 29.97i", sdi1=(1, 2), an=(1, 3), lut=1),
    scenario(ZAZ, "out", "1920x1080 @ 29.97i", sout=1, sdi1=(1, 0), sdi2=1, an=(3, 1)),
    scenario(ZAZ, "out", "1920x1080 @ 29.97i", sdi1=(0, 3)),
    scenario(ZAZ, "out", "1920x1080 @ 59.94p"),
    scenario(ZAZ, "out", "1920x1080 @ 25.00p", ov=1, bg=1),
    scenario(RUR, "out", "1280x720 @ 59.94p", sout=1, sdi1=(1, 0), an=(1, 3)),
    scenario(RUR, "out", "1280x720 @ 29.97p", sout=1, sdi2=1, lut=1),
    # Capture.
    scenario(T3, "in", "1920x1080 @ 29.97i"),
    scenario(T3, "in", "1920x1080 @ 29.97i", inp=(1, 1)),
    scenario(T3, "in", "1920x1080 @ 29.97i", inp=(1, 1), pt=1),
    scenario(T3, "in", "1920x1080 @ 29.97i", inp=(1, 1), pt=1, an=(1, 3)),
    scenario(T3, "in", "1920x1080 @ 29.97i", inp=(1, 1), pt=1, sdi1=(1, 2), an=(1, 3)),
    scenario(T3, "in", "1920x1080 @ 29.97i", inp=(2, 2)),
    scenario(T3, "in", "1920x1080 @ 29.97i", inp=(2, 2), pt=1, sdi1=(1, 2)),
    scenario(T3, "in", "1920x1080 @ 29.97i", inp=(2, 2), pt=1, sdi1=(1, 2), an=(1, 3)),
    scenario(T3, "in", "1920x1080 @ 29.97i", inp=(2, 2), pt=1, an=(1, 3)),
    scenario(T3, "in", "1920x1080 @ 29.97i", inp=(2, 2), sdi1=(1, 2)),
    scenario(T3, "in", "1920x1080 @ 29.97i", sin=2, inp=(4, 1)),
    scenario(T3, "in", "1920x1080 @ 29.97i", sin=2, inp=(4, 1), pt=1, sdi1=(2, 0), an=(3, 3)),
    scenario(T3, "in", "1920x1080 @ 29.97i", sin=2, inp=(1, 1), pt=1, sdi1=(2, 0), sdi2=1,
             an=(3, 1)),
    scenario(T3, "in", "1920x1080 @ 29.97i", sin=4, inp=(0, 0), pt=1, sdi1=(1, 0), an=(4, 1)),
    scenario(T3, "in", "1920x1080 @ 29.97i", sin=2, inp=(5, 2), pt=1, sdi1=(3, 2), an=(3, 3)),
    scenario(T3, "in", "1920x1080 @ 29.97i", sin=2, inp=(5, 2), sdi1=(0, 0)),
    scenario(T3, "in", "1920x1080 @ 23.976sF", sin=1, inp=(0, 0), pt=1, sdi1=(2, 0), sdi2=1,
             an=(3, 1)),
    scenario(T3, "in", "720x486 @ 29.97i", sin=4, inp=(3, 0), pt=1, sdi1=(2, 0), an=(7, 1)),
    scenario(T3, "in", "1920x1080 @ 59.94p", inp=(0, 2), sdi1=(0, 2), pt=1),
    scenario(T3, "in", "2048x1556 @ 15.00sF", inp=(0, 2), sdi1=(0, 2), pt=1, an=(0, 3)),
    scenario(T3, "in", "1920x1080 @ 29.97i", inp=(0, 0), ov=1, pt=1),
    scenario(T3, "in", "1920x1080 @ 29.97i", inp=(0, 0), ov=1, bg=1, fits=1),
    scenario(T3, "in", "1920x1080 @ 29.97i", sin=2, inp=(4, 1), ov=1, pt=1, sdi1=(2, 0),
             sdi2=1, an=(3, 1)),
    scenario(T2, "in", "1920x1080 @ 29.97i", sin=2, inp=(3, 0), pt=1, sdi1=(2, 0), an=(3, 1)),
    scenario(ZAZ, "in", "720x576 @ 25.00i", inp=(5, 6), pt=1),
    scenario(ZAZ, "in", "720x576 @ 25.00i", inp=(5, 6), pt=1, an=(1, 3)),
    scenario(ZAZ, "in", "720x576 @ 25.00i", sin=1, inp=(3, 7), pt=1, sdi1=(1, 0), an=(4, 1)),
    scenario(ZAZ, "in", "1920x1080 @ 29.97i", inp=(1, 7), pt=1, ov=1, bg=1),
    scenario(RUR, "in", "720x486 @ 29.97i", sin=1, inp=(2, 0), pt=1, sdi1=(1, 0)),
    scenario(RUR, "in", "720x486 @ 29.97i", inp=(1, 7)),
]


def header(sc):
    return ("scenario %s %s \"%s\" sin=%d sout=%d in=%d/%d sdi1=%d/%d sdi2=%d an=%d/%d ov=%d "
            "bg=%d fits=%d pt=%d lut=%d" %
            (sc["board"], sc["table"], sc["fmt"], sc["sin"], sc["sout"], sc["in"], sc["ink"],
             sc["sdi1"], sc["sdi1k"], sc["sdi2"], sc["an"], sc["ank"], sc["ov"], sc["bg"],
             sc["fits"], sc["pt"], sc["lut"]))


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    lines = []
    for sc in SCENARIOS:
        lines.append(header(sc))
        for fmt in range(21):
            t = output_table(sc, fmt) if sc["table"] == "out" else input_table(sc, fmt)
            lines.append("  fb=%d: %s" % (fmt, t.text()))
    with open(os.path.join(out_dir, "routing.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
