#pragma once
// The modal and outward interactions of the program started without a
// window (`--run`, `--scheduled`): nobody is there to answer, so nothing
// waits for an answer. A message box is reported as a notice and answered
// as a closed box would be (OK for a plain box, Cancel or No for a
// question), dialogs come back cancelled, the clipboard is empty, the file
// manager, the browser, the beep and the tray icon do nothing. Power-off is
// carried out only through the action handed in (`--allow-poweroff`).
#include <functional>
#include <string>

#include "platform/interactions.h"

namespace pm {

class HeadlessInteractions final : public ui::Interactions {
 public:
  // `notice` gets one UTF-8 line per message box or refused power-off.
  // `powerOff` asks the system to power off; empty: power-off is refused.
  HeadlessInteractions(std::function<void(const std::string&)> notice, std::function<bool()> powerOff);

  ui::Answer MessageBox(const Text& text, const Text& title, ui::Buttons buttons, bool warning) override;
  Text OpenFile(const Text& title, const Text& filter, const Text& startPath) override;
  TextList OpenFiles(const Text& title, const Text& filter, const Text& startPath) override;
  Text SaveFile(const Text& title, const Text& filter, const Text& defaultExtension, const Text& startPath) override;
  Text BrowseFolder(const Text& title, const Text& startPath) override;
  Text ClipboardText() override;
  void SetClipboardText(const Text& text) override;
  void Beep() override;
  void ShowInFileManager(const Text& folder, const Text& selectFile) override;
  void OpenUrl(const Text& url) override;
  bool PowerOff() override;
  void ShowTrayIcon(const Text& tip, std::function<void(ui::TrayEvent)> onEvent) override;
  void HideTrayIcon() override;
  bool ShiftDown() override;
  bool CtrlDown() override;

 private:
  std::function<void(const std::string&)> notice_;
  std::function<bool()> powerOff_;
};

}  // namespace pm
