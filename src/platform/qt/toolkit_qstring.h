#pragma once
// Text <-> QString at the toolkit boundary, for the platform adapters and the
// window classes (logic code stays with Text and the facade).
#include <QString>

#include "platform/text.h"

namespace pm::ui {

QString ToQString(const Text& text);
Text FromQString(const QString& text);

}  // namespace pm::ui
