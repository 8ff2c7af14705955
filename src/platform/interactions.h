#pragma once
// The modal and outward interactions: message boxes, file and folder dialogs,
// the text-list dialog, the clipboard, the beep, the file manager and the
// browser, the system shutdown, the tray icon and the modifier keys. They are
// process-wide; the program installs the real ones (platform/qt), tests
// install scripted ones (tests/support) that answer and record every call.
// Logic that must ask the operator or reach outside includes this header; it
// names no window or control.
#include <functional>
#include <memory>
#include <optional>

#include "platform/text.h"

namespace pm::ui {

// OkCancelDefaultCancel: Enter answers Cancel (for questions whose Ok cannot
// be undone). YesNoCancel: three ways, Escape answers Cancel.
enum class Buttons { Ok, OkCancel, YesNo, OkCancelDefaultCancel, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// What a box answers when it is closed unseen: the harmless choice (Ok for a
// plain notice, else Cancel or No).
Answer ClosedBoxAnswer(Buttons buttons);
enum class TrayEvent { LeftButtonUp, RightButtonUp, DoubleClick };

// The shared dialog for entering a multi-line list or showing a long text.
struct TextListRequest {
  Text content;                // initial text; also what "恢复" puts back
  std::optional<Text> prompt;  // omitted: no prompt; empty: the mode's default prompt
  Text title;                  // empty: the mode's default title
  Text owner;                  // window name; empty or unknown: no owner
  bool inputMode = true;       // false: read-only information with one close button
  int areaWidth = 0;           // wanted editing area size in pixels; 0 keeps the designed one
  int areaHeight = 0;
};
struct TextListResult {
  bool confirmed = false;  // closed with "确定"
  Text text;               // the edited text when confirmed
};
// Shows the dialog modally. The program installs the real dialog; without
// one, nothing is shown and the result is not confirmed.
using TextListRunner = std::function<TextListResult(const TextListRequest&)>;
void SetTextListRunner(TextListRunner runner);

class Interactions {
 public:
  virtual ~Interactions() = default;
  // `title` empty means the default title "信息：".
  virtual Answer MessageBox(const Text& text, const Text& title, Buttons buttons, bool warning) = 0;
  // `filter` is "描述|*.ext|描述|*.*" pairs. An empty result means cancelled.
  virtual Text OpenFile(const Text& title, const Text& filter, const Text& startPath) = 0;
  virtual TextList OpenFiles(const Text& title, const Text& filter, const Text& startPath) = 0;
  virtual Text SaveFile(const Text& title, const Text& filter, const Text& defaultExtension, const Text& startPath) = 0;
  virtual Text BrowseFolder(const Text& title, const Text& startPath) = 0;
  virtual Text ClipboardText() = 0;
  virtual void SetClipboardText(const Text& text) = 0;
  virtual void Beep() = 0;
  // Opens a file-manager window on `folder`, with `selectFile` selected when not empty.
  virtual void ShowInFileManager(const Text& folder, const Text& selectFile) = 0;
  virtual void OpenUrl(const Text& url) = 0;
  // Asks the system for a normal (not forced) power-off; false when refused.
  virtual bool PowerOff() = 0;
  virtual void ShowTrayIcon(const Text& tip, std::function<void(TrayEvent)> onEvent) = 0;
  virtual void HideTrayIcon() = 0;
  virtual bool ShiftDown() = 0;
  virtual bool CtrlDown() = 0;
  // The text-list dialog; by default the installed TextListRunner, run on the
  // window's thread.
  virtual TextListResult ShowTextList(const TextListRequest& request);
};

// The installed interactions. Until something is installed, a silent
// stand-in answers: Ok for an Ok box, Cancel and No for questions, empty
// dialogs, no power-off.
Interactions& Ask();
// Replaces the interactions (tests install scripted ones); returns the old.
std::unique_ptr<Interactions> SetInteractions(std::unique_ptr<Interactions> interactions);
// Shorthand for Ask().MessageBox.
Answer MessageBox(const Text& text, const Text& title = Text(), Buttons buttons = Buttons::Ok, bool warning = false);

}  // namespace pm::ui
