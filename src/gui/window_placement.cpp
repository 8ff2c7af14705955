#include "gui/window_placement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace pm {

void PlaceOverMiddleOf(QWidget& window, const QWidget* owner) {
  if (owner == nullptr) return;
  QRect frame = window.frameGeometry();
  frame.moveCenter(owner->frameGeometry().center());
  if (const QScreen* screen = owner->screen()) {
    const QRect area = screen->availableGeometry();
    // The top left corner last: a window larger than the screen keeps its title bar in view.
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
  }
  window.move(frame.topLeft());
}

}  // namespace pm
