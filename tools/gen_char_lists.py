#!/usr/bin/env python3
"""Generates the three built-in character lists of the random text generator.

Usage: tools/gen_char_lists.py FREQUENT_2500.txt LESS_FREQUENT_1000.txt [output directory]
Inputs: the 2,500 frequently used and the 1,000 less frequently used characters of the
List of Frequently Used Characters in Modern Chinese (1988), in that list's order, each
as one UTF-8 line. The list of the 498 most frequently used characters is kept below.

Output (default directory data/), GBK bytes, two per character, no line break:
  chars_most_common.txt     498 characters, most frequent first
  chars_frequent.txt        2,500 characters
  chars_less_frequent.txt   1,000 characters
Fails (exit 1) when a list has the wrong size, holds a character twice or holds a
character without a double-byte GBK code. Same inputs, same bytes.
"""
import os
import sys

MOST_COMMON = (
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过"
    "子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制"
    "机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正"
    "心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党"
    "程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角"
    "期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压"
    "志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万"
    "每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林"
    "律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史"
    "感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层"
    "片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严"
)

LISTS = [
    ("chars_most_common.txt", 498),
    ("chars_frequent.txt", 2500),
    ("chars_less_frequent.txt", 1000),
]


def read_list(path):
    with open(path, encoding="utf-8") as f:
        return "".join(f.read().split())


def to_gbk(chars, name, size):
    if len(chars) != size:
        sys.exit("%s: %d characters, expected %d" % (name, len(chars), size))
    if len(set(chars)) != len(chars):
        sys.exit("%s: a character appears twice" % name)
    out = bytearray()
    for ch in chars:
        try:
            code = ch.encode("gbk")
        except UnicodeEncodeError:
            code = b""
        if len(code) != 2:
            sys.exit("%s: %s has no double-byte GBK code" % (name, ch))
        out += code
    return bytes(out)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sources = [MOST_COMMON, read_list(sys.argv[1]), read_list(sys.argv[2])]
    directory = sys.argv[3] if len(sys.argv) > 3 else "data"
    for (name, size), chars in zip(LISTS, sources):
        data = to_gbk(chars, name, size)
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
