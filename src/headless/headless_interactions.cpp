/*
 * Answers the program's interaction calls at once when no window exists. Message boxes become
 * single notice lines with a fixed answer, and most other calls are empty or return an empty
 * value. Power-off is the one request that can be passed on, through the function given to the
 * constructor.
 */
#include "headless/headless_interactions.h"

#include <utility>

#include "platform/charset.h"

namespace pm {

using ui::Answer;
using ui::Buttons;

HeadlessInteractions::HeadlessInteractions(std::function<void(const std::string&)> notice,
                                           std::function<bool()> powerOff)
    : notice_(std::move(notice)), powerOff_(std::move(powerOff)) {}

Answer HeadlessInteractions::MessageBox(const Text& text, const Text& title, Buttons buttons, bool) {
  // Converted once, on the first message box, and kept for later ones.
  static const Text kDefaultTitle = Gb("信息：");
  std::string line = GbToUtf8(title.empty() ? kDefaultTitle : title) + " " + GbToUtf8(text);
  // One notice is one line, whatever breaks the box's text had.
  for (char& c : line) {
    // Each break character becomes its own space, so "a\r\nb" is reported with two spaces between
    // a and b.
    if (c == '\r' || c == '\n') c = ' ';
  }
  // Calling an empty std::function throws, hence the test.
  if (notice_) notice_(line);
  return ClosedBoxAnswer(buttons);
}

Text HeadlessInteractions::OpenFile(const Text&, const Text&, const Text&) { return Text(); }
TextList HeadlessInteractions::OpenFiles(const Text&, const Text&, const Text&) { return {}; }
Text HeadlessInteractions::SaveFile(const Text&, const Text&, const Text&, const Text&) { return Text(); }
Text HeadlessInteractions::BrowseFolder(const Text&, const Text&) { return Text(); }
Text HeadlessInteractions::ClipboardText() { return Text(); }
void HeadlessInteractions::SetClipboardText(const Text&) {}
void HeadlessInteractions::Beep() {}
void HeadlessInteractions::ShowInFileManager(const Text&, const Text&) {}
void HeadlessInteractions::OpenUrl(const Text&) {}

bool HeadlessInteractions::PowerOff() {
  // The action's own result goes back to the caller, so a power-off it could not carry out comes
  // back as false without a notice from here.
  if (powerOff_) return powerOff_();
  if (notice_) notice_("power-off skipped: it needs --allow-poweroff");
  return false;
}

void HeadlessInteractions::ShowTrayIcon(const Text&, std::function<void(ui::TrayEvent)>) {}
void HeadlessInteractions::HideTrayIcon() {}
bool HeadlessInteractions::ShiftDown() { return false; }
bool HeadlessInteractions::CtrlDown() { return false; }

}  // namespace pm
