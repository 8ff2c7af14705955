#pragma once
// Scripted dialogs for tests: answers are queued by the test, every call is
// recorded with its arguments, nothing blocks and nothing reaches outside
// (no real dialog, browser, file manager, clipboard or power-off).
//
//   pm::test::ScopedScriptedInteractions ui;       // installed as ui::Ask()
//   ui->QueueAnswer(pm::ui::Answer::Cancel);        // for the next message box
//   ... code under test ...
//   EXPECT_EQ(ui->LastMessage(), pm::Gb("已保存所有数据！"));
//
// Default answers when nothing is queued:
//   message box   the affirmative button: Ok for Ok and OkCancel, Yes for YesNo
//   file dialogs  empty (cancelled); folder browser empty (cancelled)
//   power-off     true (accepted; the call is only recorded)
//   Shift / Ctrl  not pressed (SetShiftDown / SetCtrlDown change that)
//   text list     not confirmed (closed without a result)
//   clipboard     an in-memory text, empty at first
// Queued answers are used first in, first out, each once. All methods are
// thread-safe; a worker thread may call them while the test inspects them.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "platform/interactions.h"

namespace pm::test {

class ScriptedInteractions final : public ui::Interactions {
 public:
  // One recorded call. `what` is the operation's name ("MessageBox",
  // "OpenFile", "OpenFiles", "SaveFile", "BrowseFolder", "ClipboardText",
  // "SetClipboardText", "Beep", "ShowInFileManager", "OpenUrl", "PowerOff",
  // "ShowTrayIcon", "HideTrayIcon", "TextList"); `args` its text arguments in
  // the order of the Interactions method (for "TextList": content, prompt,
  // title, owner, "input" or "information"; an omitted prompt is recorded as
  // "<none>"). For a message box also its buttons and icon.
  // The title is recorded as passed (empty means the default "信息：").
  struct Call {
    std::string what;
    TextList args;
    ui::Buttons buttons = ui::Buttons::Ok;
    bool warning = false;
    int areaWidth = 0;  // "TextList": the editing area width asked for
  };

  // Answers.
  void QueueAnswer(ui::Answer answer);
  void QueueOpenFile(const Text& path);
  void QueueOpenFiles(const TextList& paths);
  void QueueSaveFile(const Text& path);
  void QueueFolder(const Text& path);
  // The next text-list dialog closes with "确定" and `text`.
  void QueueTextList(const Text& text);
  // The next text-list dialog closes without a result.
  void QueueTextListCancel();
  // Decides message boxes while set (for answers that depend on the text, or
  // to act while the "modal" box is up); queued answers still come first.
  void SetMessageBoxHandler(std::function<ui::Answer(const Call&)> handler);
  void SetPowerOffResult(bool accepted);
  void SetShiftDown(bool down);
  void SetCtrlDown(bool down);

  // Records.
  std::vector<Call> Calls() const;
  std::vector<Call> CallsOf(const std::string& what) const;
  int CountOf(const std::string& what) const;
  // Texts of all message boxes shown, in order; the last one (empty if none).
  TextList Messages() const;
  Text LastMessage() const;
  void ClearCalls();

  // The tray icon as the code under test left it.
  bool TrayVisible() const;
  Text TrayTip() const;
  // Delivers a tray event to the handler given to ShowTrayIcon (if shown).
  void FireTray(ui::TrayEvent event);

  // Interactions.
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
  ui::TextListResult ShowTextList(const ui::TextListRequest& request) override;

 private:
  void Record(Call call);

  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::deque<ui::Answer> answers_;
  std::deque<Text> openFiles_;
  std::deque<TextList> openFileLists_;
  std::deque<Text> saveFiles_;
  std::deque<Text> folders_;
  std::deque<ui::TextListResult> textLists_;
  std::function<ui::Answer(const Call&)> messageBoxHandler_;
  bool powerOffResult_ = true;
  bool shift_ = false;
  bool ctrl_ = false;
  Text clipboard_;
  bool trayVisible_ = false;
  Text trayTip_;
  std::function<void(ui::TrayEvent)> trayHandler_;
};

// Installs a fresh ScriptedInteractions into the toolkit for its lifetime and
// puts the previous interactions back afterwards.
class ScopedScriptedInteractions {
 public:
  ScopedScriptedInteractions();
  ~ScopedScriptedInteractions();
  ScopedScriptedInteractions(const ScopedScriptedInteractions&) = delete;
  ScopedScriptedInteractions& operator=(const ScopedScriptedInteractions&) = delete;

  ScriptedInteractions& operator*() const { return *scripted_; }
  ScriptedInteractions* operator->() const { return scripted_; }

 private:
  ScriptedInteractions* scripted_;  // owned by the toolkit while installed
  std::unique_ptr<ui::Interactions> previous_;
};

}  // namespace pm::test
