#pragma once
// Decoding of the character references that TWCMS admin pages put into
// option labels and other short texts.
#include "platform/text.h"

namespace pm {

// Replaces character references in GB18030 `text`:
// 1. forty named references ("&amp;", "&ndash;", ... "&perp;"; "&nbsp;" gives a
//    plain space), letter case respected, one name after the other over the
//    whole text, so a later name sees what an earlier one produced ("&amp;lt;"
//    ends as "<");
// 2. then numeric references, from the end of the text towards its start:
//    "&#" up to the next ";" is read as a decimal number, and when that reads
//    as 0, its first character (the "x") is dropped and the rest is read as
//    hexadecimal. A reference that names no character (0, a surrogate, above
//    10FFFF) becomes "?", the converter's default character. "&#" without a
//    ";" after it stays as it is.
Text DecodeEntities(const Text& text);

}  // namespace pm
