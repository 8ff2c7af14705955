#pragma once
// What a screen reader hears of the windows, where Qt's default falls short
// on this platform: a combo box is announced by its label's name (with its
// current choice as the value), not by the choice alone, and a top-level
// window as a window or a dialog, not as an anonymous pane.
namespace pm {

// Installs the accessibility factory for the program's windows (once).
void InstallAccessibility();

}  // namespace pm
