#pragma once
// The real modal and outward interactions on Qt: message boxes, file dialogs,
// clipboard, beep, tray icon, file manager, browser and power-off. Every call
// is carried out on the window's thread, whichever thread makes it.
#include <QString>
#include <memory>

#include "platform/interactions.h"

class QSystemTrayIcon;

namespace pm::ui {

// "描述|*.ext|描述|*.*" as a Qt name filter: "描述 (*.ext);;描述 (*)". A
// pattern list "*.a;*.b" becomes "*.a *.b"; "*.*" is every file (names
// without a dot too). A trailing description without a pattern is dropped.
QString QtFileFilter(const Text& filter);

class QtInteractions final : public Interactions {
 public:
  QtInteractions();
  ~QtInteractions() override;

  Answer MessageBox(const Text& text, const Text& title, Buttons buttons, bool warning) override;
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
  void ShowTrayIcon(const Text& tip, std::function<void(TrayEvent)> onEvent) override;
  void HideTrayIcon() override;
  bool ShiftDown() override;
  bool CtrlDown() override;

 private:
  std::unique_ptr<QSystemTrayIcon> tray_;
};

// Closes the message boxes MessageBox has open, as their Escape button would
// (a finished run's message when a scheduled run is due).
void CloseOpenMessageBoxes();

}  // namespace pm::ui
