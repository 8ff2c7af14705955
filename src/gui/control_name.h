#pragma once
// A control's name in one window's catalogue (gui/<window>/*_controls.h).
//
// Each window has one catalogue: a tag type with the window's name and one
// ControlName constant per control the code or its tests reach by name. The
// tag makes a control of one window unusable with another; renaming a control
// in the form means renaming it in the catalogue, and the window's inventory
// test fails while the two differ.
//
// The calls below are the facade's (platform/qt/toolkit.h) with the window taken
// from the tag.
#include <QObject>
#include <QString>

#include "platform/text.h"
#include "platform/qt/toolkit.h"

namespace pm::gui {

template <typename Window>
struct ControlName {
  const char* utf8;  // the objectName, as the form writes it

  Text Gb() const { return pm::Gb(utf8); }
  QString QName() const { return QString::fromUtf8(utf8); }
};

// The widget of that name among `window`'s children (nullptr when missing).
template <typename T, typename W>
T* FindIn(const QObject& window, ControlName<W> c) {
  return window.findChild<T*>(c.QName());
}

// The window's name as the facade takes it.
template <typename Window>
const Text& WindowName() {
  static const Text name = pm::Gb(Window::kName);
  return name;
}

template <typename W>
Text GetText(ControlName<W> c) {
  return ui::Ui().GetText(WindowName<W>(), c.Gb());
}
template <typename W>
void SetText(ControlName<W> c, const Text& text) {
  ui::Ui().SetText(WindowName<W>(), c.Gb(), text);
}
template <typename W>
bool GetChecked(ControlName<W> c) {
  return ui::Ui().GetChecked(WindowName<W>(), c.Gb());
}
template <typename W>
void SetChecked(ControlName<W> c, bool checked) {
  ui::Ui().SetChecked(WindowName<W>(), c.Gb(), checked);
}
template <typename W>
void SetEnabled(ControlName<W> c, bool enabled) {
  ui::Ui().SetEnabled(WindowName<W>(), c.Gb(), enabled);
}
template <typename W>
bool GetVisible(ControlName<W> c) {
  return ui::Ui().GetVisible(WindowName<W>(), c.Gb());
}
template <typename W>
void SetVisible(ControlName<W> c, bool visible) {
  ui::Ui().SetVisible(WindowName<W>(), c.Gb(), visible);
}
template <typename W>
bool GetEnabled(ControlName<W> c) {
  return ui::Ui().GetEnabled(WindowName<W>(), c.Gb());
}
template <typename W>
int GetCurrentIndex(ControlName<W> c) {
  return ui::Ui().GetCurrentIndex(WindowName<W>(), c.Gb());
}
template <typename W>
void SetCurrentIndex(ControlName<W> c, int index) {
  ui::Ui().SetCurrentIndex(WindowName<W>(), c.Gb(), index);
}
template <typename W>
Text GetTag(ControlName<W> c) {
  return ui::Ui().GetTag(WindowName<W>(), c.Gb());
}
template <typename W>
void SetTag(ControlName<W> c, const Text& tag) {
  ui::Ui().SetTag(WindowName<W>(), c.Gb(), tag);
}

}  // namespace pm::gui
