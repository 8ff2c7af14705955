#!/usr/bin/env python3
"""Generates data/dictionary.txt, the built-in word list of the keyword segmenter.

Usage: tools/gen_dictionary.py [dict.txt] [output]
Input: jieba's dict.txt (Debian package python3-jieba), lines of "word frequency tag".
Kept: words of 2 to 8 characters made only of Chinese characters and printable ASCII
that GBK holds in one or two bytes (the segmenter reads text as one- and two-byte
characters); ASCII letters lower-cased (equal spellings merged, frequencies added).
Taken: every word that holds ASCII (those mixed forms are all rare in the source, yet
keyword lists need them), the words in PINNED, and then the most frequent Chinese words
until WORD_COUNT words are reached.

Output: GB18030, every word between single spaces (the text begins and ends with one),
ordered by byte length, longest first; within one length the pinned words come first,
then by falling frequency, then by the word's bytes. Reproducible: same input, same bytes.
"""
import collections
import sys

DEFAULT_INPUT = "/usr/lib/python3/dist-packages/jieba/dict.txt"  # dpkg -L python3-jieba
DEFAULT_OUTPUT = "data/dictionary.txt"
WORD_COUNT = 40554
# Always kept, in this order: the longest entries head the list, and the ASCII
# forms are the kinds an article mentions (a product name, an index, a year, a date).
PINNED = ["中央人民广播电台", "燕雀安知鸿鹄之志", "中华人民共和国", "工商行政管理局",
          "windows", "gdp总值", "1949年", "9.11"]

LOWER = {c: c + 32 for c in range(ord("A"), ord("Z") + 1)}


def is_chinese(ch):
    return "\u4e00" <= ch <= "\u9fa5" or ch == "\u3007"


def acceptable(word):
    if not 2 <= len(word) <= 8:
        return False
    for ch in word:
        if "!" <= ch <= "~" or is_chinese(ch):
            try:
                if len(ch.encode("gbk")) > 2:
                    return False
            except UnicodeEncodeError:
                return False
        else:
            return False
    return True


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_INPUT
    dst = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_OUTPUT
    freq = collections.Counter()
    with open(src, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 2:
                continue
            word = parts[0].translate(LOWER)
            if acceptable(word):
                freq[word] += int(parts[1])

    chosen = {w: i for i, w in enumerate(PINNED)}
    for word in sorted(w for w in freq if not all(is_chinese(ch) for ch in w)):
        chosen.setdefault(word, len(PINNED))
    for word in sorted(freq, key=lambda w: (-freq[w], w.encode("gb18030"))):
        if len(chosen) >= WORD_COUNT:
            break
        chosen.setdefault(word, len(PINNED))

    def key(word):
        raw = word.encode("gb18030")
        return (-len(raw), chosen[word], -freq.get(word, 0), raw)

    words = sorted(chosen, key=key)
    with open(dst, "wb") as f:
        f.write((" " + " ".join(words) + " ").encode("gb18030"))
    print("%d words, %d with ASCII" % (len(words), sum(1 for w in words if not all(
        is_chinese(ch) for ch in w))), file=sys.stderr)


if __name__ == "__main__":
    main()
