#pragma once
// The behaviour of the random text generator window (its controls in
// tools_controls.h; the generating itself in texttools/random_text.h).
//
// Generating runs on the window's thread and lets the window process its
// events before every group, so a click during generation comes back into
// OnGenerateClicked: on the busy button's stopping caption it only asks to
// stop, and the run ends after the current group. The result box is written
// once, at the end.
#include <atomic>

#include "platform/text.h"

namespace pm {

class ConfigStore;

class RandomTextTool {
 public:
  enum class Kind { LettersAndDigits, Chinese };

  // A click on one of the two generate buttons: starts generating when that
  // button is idle, else turns into a stop request.
  void OnGenerateClicked(Kind kind);
  // Asks a run in progress to end after its current group (the window closes).
  void Stop();
  bool Busy() const { return busy_; }

  // The copy button: the result text onto the clipboard.
  static void CopyResult();

  // The five check boxes, the three radios and the three boxes of group
  // size and count, in the section "随机文本生成器"; a missing key leaves the
  // control as it is.
  static void Restore(ConfigStore& store);
  static void Save(ConfigStore& store);

 private:
  std::atomic<bool> stop_{false};
  bool busy_ = false;
  Kind busyKind_ = Kind::LettersAndDigits;  // whose button is busy
};

}  // namespace pm
