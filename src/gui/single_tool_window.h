#pragma once
// A tool window that closing destroys exists at most once: opening it again
// while it is open brings the open one to the front.
#include <QShortcut>
#include <QWidget>

#include "gui/window_placement.h"
#include "platform/qt/toolkit.h"

namespace pm {

// The open window called `name`, brought to the front, or a new one from
// `create()`, shown. A closed window waits hidden for its deletion; one hidden
// only with its owner is still open.
// A new window opens where the last one was left (kept in `store`), at first
// over the middle of the window it was opened from.
template <class Create>
QWidget* OpenSingleToolWindow(const Text& name, ConfigStore& store, Create create) {
  QWidget* window = ui::Ui().FindWindow(name);
  if (window != nullptr && !window->isHidden()) {
    ui::Ui().BringToFront(name);
    return window;
  }
  window = create();
  new QShortcut(QKeySequence(Qt::Key_Escape), window, window, &QWidget::close);  // as the close control
  KeepWindowPlace(*window, store, [](QWidget& w) { PlaceOverMiddleOf(w, w.parentWidget()); });
  window->show();
  return window;
}

}  // namespace pm
