/*
 * Keeps the process-wide object that answers message boxes, file dialogs and other outward calls,
 * together with the runner that shows the text-list dialog. Ask picks the installed object or,
 * when there is none, a silent one that answers a box as if it had been closed unseen. The free
 * MessageBox goes through Ask on every call, so a replacement takes effect at the next question.
 */
#include "platform/interactions.h"

#include <mutex>
#include <utility>

#include "platform/window_thread.h"

namespace pm::ui {

Answer ClosedBoxAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::OkCancel: return Answer::Cancel;
    case Buttons::YesNo: return Answer::No;
    case Buttons::OkCancelDefaultCancel: return Answer::Cancel;
    case Buttons::YesNoCancel: return Answer::Cancel;
  }
  return Answer::Cancel;
}

namespace {

// The stand-in until real or scripted interactions are installed: it never
// blocks, never reaches outside and never agrees to anything destructive.
class SilentInteractions final : public Interactions {
 public:
  Answer MessageBox(const Text&, const Text&, Buttons buttons, bool) override { return ClosedBoxAnswer(buttons); }
  Text OpenFile(const Text&, const Text&, const Text&) override { return {}; }
  TextList OpenFiles(const Text&, const Text&, const Text&) override { return {}; }
  Text SaveFile(const Text&, const Text&, const Text&, const Text&) override { return {}; }
  Text BrowseFolder(const Text&, const Text&) override { return {}; }
  // The clipboard is kept in this object's memory, so text set here can be read back; the lock
  // lets several threads use it.
  Text ClipboardText() override {
    std::lock_guard lock(mutex_);
    return clipboard_;
  }
  void SetClipboardText(const Text& text) override {
    std::lock_guard lock(mutex_);
    clipboard_ = text;
  }
  void Beep() override {}
  void ShowInFileManager(const Text&, const Text&) override {}
  void OpenUrl(const Text&) override {}
  bool PowerOff() override { return false; }
  void ShowTrayIcon(const Text&, std::function<void(TrayEvent)>) override {}
  void HideTrayIcon() override {}
  bool ShiftDown() override { return false; }
  bool CtrlDown() override { return false; }

 private:
  std::mutex mutex_;
  Text clipboard_;
};

struct InteractionsSlot {
  std::mutex mutex;
  std::unique_ptr<Interactions> installed;
  SilentInteractions silent;
};

InteractionsSlot& Slot() {
  static InteractionsSlot* slot = new InteractionsSlot;  // workers may ask while the process ends
  return *slot;
}

TextListRunner& InstalledTextListRunner() {
  static TextListRunner runner;
  return runner;
}

}  // namespace

void SetTextListRunner(TextListRunner runner) { InstalledTextListRunner() = std::move(runner); }

TextListResult Interactions::ShowTextList(const TextListRequest& request) {
  const TextListRunner& runner = InstalledTextListRunner();
  if (!runner) return TextListResult{};
  TextListResult result;
  // The job fills the local `result` by reference, so it must have finished before the return
  // below reads it.
  pm::RunOnWindowThread([&] { result = runner(request); });
  return result;
}

// The lock covers only the choice. The reference is used after it is released, so an object taken
// out by SetInteractions must stay alive until calls on it have ended.
Interactions& Ask() {
  InteractionsSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  if (slot.installed) return *slot.installed;
  return slot.silent;
}

std::unique_ptr<Interactions> SetInteractions(std::unique_ptr<Interactions> interactions) {
  InteractionsSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  // After the swap the parameter holds the previous object, null on the first call; passing null
  // brings the silent one back.
  std::swap(slot.installed, interactions);
  return interactions;
}

Answer MessageBox(const Text& text, const Text& title, Buttons buttons, bool warning) {
  return Ask().MessageBox(text, title, buttons, warning);
}

}  // namespace pm::ui
