#pragma once
// Text <-> QString at the toolkit boundary, for the platform adapters and the
// window classes (logic code stays with Text and the facade).
#include <QString>

#include "platform/text.h"

namespace pm::ui {

QString ToQString(const Text& text);
Text FromQString(const QString& text);

// A caption as a window's title bar shows it: a caption ending in a colon
// ("信息：", "输入作者列表（Users）：") reads as a label, not as a title, so the
// colon goes.
QString WindowTitleText(const Text& caption);

}  // namespace pm::ui
