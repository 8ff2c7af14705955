#pragma once
// Where windows open: a secondary window first over the middle of the window
// it belongs to (the log beside the main window), every window later where
// the operator left it, and never outside the screen.
#include <functional>

class QWidget;

namespace pm {

class ConfigStore;

// Moves `window` so its middle is over the middle of `owner`, then back
// inside the available area of `owner`'s screen, shrunk to that area when it
// is larger (as far as its layout lets it). Nothing without an owner.
void PlaceOverMiddleOf(QWidget& window, const QWidget* owner);

// Puts `window` beside `owner` on `owner`'s screen without covering it: to the
// right, else to the left, else below, else above, shrunk to the room there
// down to the window's minimum size (at least 400 x 240). Where no side has
// that room, over the right half of `owner`, away from what sits at its left.
void PlaceBeside(QWidget& window, const QWidget* owner);

// Shrinks and moves `window` until its frame fits the available area of its
// screen (a window larger than the screen keeps its title bar in view).
void FitOnScreen(QWidget& window);

// Keeps `window`'s place and size in `store` (section "窗口位置", key: the
// window's object name, value "x,y,width,height" and ",max" when maximised):
// applied the first time the window is shown when the stored place still lies
// on a screen; otherwise `firstPlace` places it (nothing when empty). Where it
// was last seen is written by RememberWindowPlaces.
void KeepWindowPlace(QWidget& window, ConfigStore& store, std::function<void(QWidget&)> firstPlace = {});

// Writes the place of every kept window into `store`, with the other settings
// (the global save, closing): one whose place the operator never changed and
// that has none stored yet writes nothing, so a run without a window leaves
// the file as it was.
void RememberWindowPlaces(ConfigStore& store);

}  // namespace pm
