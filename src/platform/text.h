#pragma once
// The one text type of the program: GB18030 bytes in a std::string.
//
// Every text inside the program is GB18030. Conversions happen only in
// platform/: at the toolkit facade (QString), at the file-system adapter
// (UTF-8 names) and in DecodeBytesToText (incoming bytes).
#include <string>
#include <string_view>
#include <vector>

namespace pm {

using Text = std::string;
using TextList = std::vector<Text>;

// Turns a UTF-8 source literal into GB18030. Source files are UTF-8; Chinese
// literals are written as they read and converted here. Hot paths keep the
// result in a static: `static const Text kMarker = Gb("登录成功！");`
Text Gb(std::string_view utf8);

}  // namespace pm
