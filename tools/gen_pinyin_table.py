#!/usr/bin/env python3
"""Generates data/pinyin_gb2312.txt, the built-in per-character pinyin table.

Usage: tools/gen_pinyin_table.py [luna_pinyin.dict.yaml] [output]
Input: Rime's luna_pinyin.dict.yaml (Debian package rime-data-luna-pinyin), lines of
"character<TAB>reading[<TAB>weight]"; a weight is a percentage of the character's use,
no weight means the character's full use. OpenCC's s2t table (libopencc1.1, loaded
through ctypes) maps a simplified character to its traditional form: the word list
mostly weighs the traditional forms, and a simplified-only character's own entries
describe its rare use as a traditional character (关 would come out as "xiao").

Output: ASCII, one line per GB 2312 code B0A1..F7FE in code order (lead B0-F7, trail
A1-FE: 72 * 94 = 6768 lines, CR-free, LF after each), holding up to three readings
separated by one space, most common first, lower-case letters without tones (u-umlaut
written v); the five unassigned codes D7FA-D7FE give empty lines.
Order of the readings: weight (highest first), then how often the reading appears in
the dictionary's words, then the order of the file. Reproducible: same inputs, same
bytes. Fails (exit 1) when a GB 2312 character gets no reading.
"""
import collections
import ctypes
import re
import sys

DEFAULT_INPUT = "/usr/share/rime-data/luna_pinyin.dict.yaml"
DEFAULT_OUTPUT = "data/pinyin_gb2312.txt"
MAX_READINGS = 3


def load_s2t():
    lib = ctypes.CDLL("libopencc.so.1.1")
    lib.opencc_open.restype = ctypes.c_void_p
    lib.opencc_open.argtypes = [ctypes.c_char_p]
    lib.opencc_convert_utf8.restype = ctypes.c_void_p
    lib.opencc_convert_utf8.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    lib.opencc_convert_utf8_free.argtypes = [ctypes.c_void_p]
    handle = lib.opencc_open(b"s2t.json")
    if handle in (None, 0, ctypes.c_void_p(-1).value):
        sys.exit("cannot open OpenCC s2t.json")

    def convert(text):
        raw = text.encode("utf-8")
        ptr = lib.opencc_convert_utf8(handle, raw, len(raw))
        out = ctypes.string_at(ptr).decode("utf-8")
        lib.opencc_convert_utf8_free(ptr)
        return out

    return convert


def parse_weight(field):
    field = field.strip()
    if not field:
        return 100.0
    if field.endswith("%"):
        return float(field[:-1])
    return float(field)


def read_dictionary(path):
    readings = collections.defaultdict(list)  # char -> [(reading, weight, order)]
    in_words = collections.Counter()           # (char, reading) -> count in words
    body = False
    order = 0
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line == "...":
                body = True
                continue
            if not body or not line or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) < 2:
                continue
            word, code = parts[0], parts[1].strip()
            if len(word) == 1:
                if not re.fullmatch("[a-z]+", code):
                    continue
                weight = parse_weight(parts[2]) if len(parts) > 2 else 100.0
                readings[word].append((code, weight, order))
                order += 1
            else:
                syllables = code.split()
                if len(syllables) == len(word):
                    for ch, syl in zip(word, syllables):
                        in_words[(ch, syl)] += 1
    return readings, in_words


def ordered(ch, readings, in_words):
    entries = sorted(readings.get(ch, []),
                     key=lambda e: (-e[1], -in_words[(ch, e[0])], e[2]))
    return [e[0] for e in entries]


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_INPUT
    dst = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_OUTPUT
    readings, in_words = read_dictionary(src)
    s2t = load_s2t()
    lines = []
    missing = []
    for lead in range(0xB0, 0xF8):
        for trail in range(0xA1, 0xFF):
            try:
                ch = bytes([lead, trail]).decode("gb2312")
            except UnicodeDecodeError:
                lines.append("")
                continue
            trad = s2t(ch)
            picked = []
            sources = [trad, ch] if len(trad) == 1 and trad != ch and trad in readings else [ch]
            for source in sources:
                for r in ordered(source, readings, in_words):
                    if r not in picked:
                        picked.append(r)
            if not picked:
                missing.append(ch)
            lines.append(" ".join(picked[:MAX_READINGS]))
    if missing:
        sys.exit("no reading for %d GB 2312 characters: %s" % (len(missing), "".join(missing)))
    with open(dst, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
