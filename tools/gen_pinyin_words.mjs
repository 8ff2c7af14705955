#!/usr/bin/env node
// Generates data/pinyin_words.txt, the built-in readings of words whose
// characters do not all read as their first reading in data/pinyin_gb2312.txt
// (银行 yin hang, 重庆 chong qing, 长大 zhang da).
//
// Usage: node tools/gen_pinyin_words.mjs NODE_MODULES [output]
// Input: the npm packages pinyin-pro and @pinyin-pro/data, of exactly the
// versions in PACKAGES, installed in NODE_MODULES only to run this script:
//   cd /tmp/x && npm install pinyin-pro@3.29.5 @pinyin-pro/data@1.3.1
//   node tools/gen_pinyin_words.mjs /tmp/x/node_modules
// Words come from pinyin-pro's own word lists (dist/esm/data/dict2..dict5.mjs,
// hand-kept readings of words with polyphonic characters) and from the
// complete word list of @pinyin-pro/data (json/complete.json); where both hold
// a word, pinyin-pro's own reading is taken.
//
// Kept: words of two or more characters, every one a GB 2312 Chinese
// character, with one syllable per character, each syllable a reading that
// data/pinyin_gb2312.txt knows for some character; tones dropped, u-umlaut
// written v; then only the words where some syllable differs from that
// character's first reading (the others convert right without the table).
//
// Output: GB18030 (all of it GB 2312), one word per line: the word, then its
// syllables, each after one space, LF after each line, ordered by the word's
// bytes. Reproducible: same inputs, same bytes. Exits 1 on a wrong version.
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const PACKAGES = { "pinyin-pro": "3.29.5", "@pinyin-pro/data": "1.3.1" };
const CHAR_TABLE = "data/pinyin_gb2312.txt";
const DEFAULT_OUTPUT = "data/pinyin_words.txt";

function fail(message) {
  console.error(message);
  process.exit(1);
}

const modules = process.argv[2];
const output = process.argv[3] || DEFAULT_OUTPUT;
if (!modules) fail("usage: node tools/gen_pinyin_words.mjs NODE_MODULES [output]");

for (const [name, version] of Object.entries(PACKAGES)) {
  const manifest = JSON.parse(fs.readFileSync(path.join(modules, name, "package.json"), "utf8"));
  if (manifest.version !== version) fail(`${name} is ${manifest.version}, expected ${version}`);
}

// The first reading and the GB 2312 bytes of every character of the table;
// every reading of the table makes the set of known syllables.
const decoder = new TextDecoder("gbk", { fatal: true });
const first = new Map();
const bytesOf = new Map();
const syllables = new Set();
const lines = fs.readFileSync(CHAR_TABLE, "ascii").split("\n");
for (let lead = 0xb0; lead <= 0xf7; ++lead) {
  for (let trail = 0xa1; trail <= 0xfe; ++trail) {
    const readings = lines[(lead - 0xb0) * 94 + (trail - 0xa1)].split(" ").filter(Boolean);
    if (readings.length === 0) continue;
    const ch = decoder.decode(new Uint8Array([lead, trail]));
    first.set(ch, readings[0]);
    bytesOf.set(ch, [lead, trail]);
    for (const r of readings) syllables.add(r);
  }
}

function plain(syllable) {
  return syllable.normalize("NFD").replace(/u\u0308/g, "v").replace(/[\u0300-\u036f]/g, "").toLowerCase();
}

const readings = new Map();  // word -> tone-marked reading, first source first
async function load(file) {
  return (await import(pathToFileURL(path.join(modules, file)).href)).default;
}
for (const n of [2, 3, 4, 5]) {
  for (const [word, reading] of Object.entries(await load(`pinyin-pro/dist/esm/data/dict${n}.mjs`))) {
    if (!readings.has(word)) readings.set(word, reading);
  }
}
const complete = JSON.parse(fs.readFileSync(path.join(modules, "@pinyin-pro/data/json/complete.json"), "utf8"));
for (const [word, [reading]] of Object.entries(complete)) {
  if (!readings.has(word)) readings.set(word, reading);
}

const rows = [];
for (const [word, reading] of readings) {
  const chars = [...word];
  if (chars.length < 2 || !chars.every((c) => first.has(c))) continue;
  const read = reading.trim().split(/\s+/).map(plain);
  if (read.length !== chars.length || !read.every((s) => syllables.has(s))) continue;
  if (read.every((s, i) => s === first.get(chars[i]))) continue;
  rows.push({ bytes: Buffer.from(chars.flatMap((c) => bytesOf.get(c))), read });
}
rows.sort((a, b) => Buffer.compare(a.bytes, b.bytes));

const parts = [];
for (const { bytes, read } of rows) parts.push(bytes, Buffer.from(" " + read.join(" ") + "\n", "ascii"));
fs.writeFileSync(output, Buffer.concat(parts));
console.log(`${rows.length} words written to ${output}`);
