#pragma once
// Where a secondary window first opens: over the middle of the window it
// belongs to, kept on that window's screen.
class QWidget;

namespace pm {

// Moves `window` so its middle is over the middle of `owner`, then back
// inside the available area of `owner`'s screen. Nothing without an owner.
void PlaceOverMiddleOf(QWidget& window, const QWidget* owner);

}  // namespace pm
