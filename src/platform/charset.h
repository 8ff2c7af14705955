#pragma once
// Charset conversion between GB18030 and the encodings the program meets
// (glibc iconv).
//
// Rule for bad input: conversion never fails and never stops early. A byte
// sequence that is invalid or incomplete in the source charset is skipped one
// byte at a time, and each skipped byte becomes one replacement character in
// the output: U+FFFD for the Unicode targets, "?" for GB18030, Big5 and
// Big5-HKSCS. A character that the target cannot represent becomes one
// replacement character as well. Empty input gives empty output.
#include <string>
#include <string_view>

#include "platform/text.h"

namespace pm {

enum class Charset { Gb18030, Utf8, Utf16Le, Utf16Be, Big5, Big5Hkscs };

// The iconv name of a charset ("GB18030", "UTF-8", ...).
const char* CharsetName(Charset charset);

std::string ConvertCharset(std::string_view bytes, Charset from, Charset to);

// Shorthands for the two conversions almost every caller needs.
std::string GbToUtf8(std::string_view gb);
Text Utf8ToGb(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (overlongs, surrogates and code
// points above U+10FFFF are not).
bool IsValidUtf8(std::string_view bytes);

}  // namespace pm
