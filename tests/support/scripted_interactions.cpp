/*
 * Stands in for the user: dialog calls are recorded and then answered from queues the test filled,
 * or with a default when a queue is empty. One mutex guards the queues, the records and the
 * simulated clipboard, keys and tray, so a worker thread can call in while the test looks on. That
 * mutex is not recursive, so methods call Record before locking, and test callbacks run with it
 * released. The scoped class at the end installs such an object and later restores the previous
 * one.
 */
#include "support/scripted_interactions.h"

namespace pm::test {

using ui::Answer;
using ui::Buttons;

void ScriptedInteractions::QueueAnswer(Answer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}
void ScriptedInteractions::QueueOpenFile(const Text& path) {
  std::lock_guard lock(mutex_);
  openFiles_.push_back(path);
}
void ScriptedInteractions::QueueOpenFiles(const TextList& paths) {
  std::lock_guard lock(mutex_);
  openFileLists_.push_back(paths);
}
void ScriptedInteractions::QueueSaveFile(const Text& path) {
  std::lock_guard lock(mutex_);
  saveFiles_.push_back(path);
}
void ScriptedInteractions::QueueFolder(const Text& path) {
  std::lock_guard lock(mutex_);
  folders_.push_back(path);
}
void ScriptedInteractions::QueueTextList(const Text& text) {
  std::lock_guard lock(mutex_);
  textLists_.push_back(ui::TextListResult{true, text});
}
// Gives the same result as an empty queue but holds a place in it: after a cancel and then a text
// are queued, the first dialog closes without a result and the second returns the text.
void ScriptedInteractions::QueueTextListCancel() {
  std::lock_guard lock(mutex_);
  textLists_.push_back(ui::TextListResult{});
}
// The handler stays in force for later boxes until it is replaced; an empty function brings the
// default answers back.
void ScriptedInteractions::SetMessageBoxHandler(std::function<Answer(const Call&)> handler) {
  std::lock_guard lock(mutex_);
  messageBoxHandler_ = std::move(handler);
}
void ScriptedInteractions::SetPowerOffResult(bool accepted) {
  std::lock_guard lock(mutex_);
  powerOffResult_ = accepted;
}
void ScriptedInteractions::SetShiftDown(bool down) {
  std::lock_guard lock(mutex_);
  shift_ = down;
}
void ScriptedInteractions::SetCtrlDown(bool down) {
  std::lock_guard lock(mutex_);
  ctrl_ = down;
}

// Returns a copy, so the test can walk through it while another thread records more calls.
std::vector<ScriptedInteractions::Call> ScriptedInteractions::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}
std::vector<ScriptedInteractions::Call> ScriptedInteractions::CallsOf(const std::string& what) const {
  std::lock_guard lock(mutex_);
  std::vector<Call> matching;
  for (const Call& call : calls_) {
    if (call.what == what) matching.push_back(call);
  }
  return matching;
}
// Takes no lock here, because CallsOf locks the mutex itself and a second lock on the same thread
// would hang. Messages relies on CallsOf in the same way.
int ScriptedInteractions::CountOf(const std::string& what) const { return static_cast<int>(CallsOf(what).size()); }
TextList ScriptedInteractions::Messages() const {
  TextList texts;
  // MessageBox records its text first and its title second, so argument 0 is the message.
  for (const Call& call : CallsOf("MessageBox")) texts.push_back(call.args.at(0));
  return texts;
}
Text ScriptedInteractions::LastMessage() const {
  const TextList texts = Messages();
  return texts.empty() ? Text() : texts.back();
}
void ScriptedInteractions::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

bool ScriptedInteractions::TrayVisible() const {
  std::lock_guard lock(mutex_);
  return trayVisible_;
}
Text ScriptedInteractions::TrayTip() const {
  std::lock_guard lock(mutex_);
  return trayTip_;
}
// The handler is copied under the lock and called after it is released, so it may itself call back
// into this object, for example to hide the icon.
void ScriptedInteractions::FireTray(ui::TrayEvent event) {
  std::function<void(ui::TrayEvent)> handler;
  {
    std::lock_guard lock(mutex_);
    if (!trayVisible_) return;
    handler = trayHandler_;
  }
  if (handler) handler(event);
}

void ScriptedInteractions::Record(Call call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

// The call is recorded before an answer is chosen, so a handler that asks for LastMessage already
// sees this box. A queued answer wins over the handler, and the handler over the default.
Answer ScriptedInteractions::MessageBox(const Text& text, const Text& title, Buttons buttons, bool warning) {
  const Call call{"MessageBox", {text, title}, buttons, warning};
  Record(call);
  std::function<Answer(const Call&)> handler;
  {
    std::lock_guard lock(mutex_);
    if (!answers_.empty()) {
      const Answer answer = answers_.front();
      answers_.pop_front();
      return answer;
    }
    handler = messageBoxHandler_;
  }
  // Called without the lock, so the handler may queue answers or query records.
  if (handler) return handler(call);
  return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
}

namespace {
// Removes and returns the oldest entry, or a default-constructed value when the queue is empty,
// which the file dialogs report as cancelled. The caller must hold mutex_.
template <typename T>
T Take(std::deque<T>& queue) {
  if (queue.empty()) return T();
  T value = std::move(queue.front());
  queue.pop_front();
  return value;
}
}  // namespace

Text ScriptedInteractions::OpenFile(const Text& title, const Text& filter, const Text& startPath) {
  // Recording and taking the answer are two separate locked steps; Record must come first because
  // it locks the same mutex.
  Record({"OpenFile", {title, filter, startPath}});
  std::lock_guard lock(mutex_);
  return Take(openFiles_);
}
TextList ScriptedInteractions::OpenFiles(const Text& title, const Text& filter, const Text& startPath) {
  Record({"OpenFiles", {title, filter, startPath}});
  std::lock_guard lock(mutex_);
  return Take(openFileLists_);
}
Text ScriptedInteractions::SaveFile(const Text& title, const Text& filter, const Text& defaultExtension,
                                    const Text& startPath) {
  Record({"SaveFile", {title, filter, defaultExtension, startPath}});
  std::lock_guard lock(mutex_);
  return Take(saveFiles_);
}
Text ScriptedInteractions::BrowseFolder(const Text& title, const Text& startPath) {
  Record({"BrowseFolder", {title, startPath}});
  std::lock_guard lock(mutex_);
  return Take(folders_);
}
Text ScriptedInteractions::ClipboardText() {
  Record({"ClipboardText", {}});
  std::lock_guard lock(mutex_);
  return clipboard_;
}
void ScriptedInteractions::SetClipboardText(const Text& text) {
  Record({"SetClipboardText", {text}});
  std::lock_guard lock(mutex_);
  clipboard_ = text;
}
void ScriptedInteractions::Beep() { Record({"Beep", {}}); }
void ScriptedInteractions::ShowInFileManager(const Text& folder, const Text& selectFile) {
  Record({"ShowInFileManager", {folder, selectFile}});
}
void ScriptedInteractions::OpenUrl(const Text& url) { Record({"OpenUrl", {url}}); }
bool ScriptedInteractions::PowerOff() {
  Record({"PowerOff", {}});
  std::lock_guard lock(mutex_);
  // Unlike a queued answer, this result is not used up: it applies to each call until
  // SetPowerOffResult changes it.
  return powerOffResult_;
}
void ScriptedInteractions::ShowTrayIcon(const Text& tip, std::function<void(ui::TrayEvent)> onEvent) {
  Record({"ShowTrayIcon", {tip}});
  std::lock_guard lock(mutex_);
  trayVisible_ = true;
  trayTip_ = tip;
  trayHandler_ = std::move(onEvent);
}
void ScriptedInteractions::HideTrayIcon() {
  Record({"HideTrayIcon", {}});
  std::lock_guard lock(mutex_);
  // Only the flag changes. TrayTip still returns the last tip, and FireTray delivers nothing while
  // the flag is false, although the handler is kept.
  trayVisible_ = false;
}
// The key queries leave no record, so code that polls them doesn't fill Calls() with noise.
bool ScriptedInteractions::ShiftDown() {
  std::lock_guard lock(mutex_);
  return shift_;
}
bool ScriptedInteractions::CtrlDown() {
  std::lock_guard lock(mutex_);
  return ctrl_;
}
ui::TextListResult ScriptedInteractions::ShowTextList(const ui::TextListRequest& request) {
  Call call{"TextList",
            {request.content, request.prompt ? *request.prompt : Text("<none>"), request.title, request.owner,
             request.inputMode ? Text("input") : Text("information")}};
  call.areaWidth = request.areaWidth;
  Record(std::move(call));
  std::lock_guard lock(mutex_);
  if (textLists_.empty()) return ui::TextListResult{};
  ui::TextListResult result = textLists_.front();
  textLists_.pop_front();
  return result;
}

ScopedScriptedInteractions::ScopedScriptedInteractions() {
  auto scripted = std::make_unique<ScriptedInteractions>();
  // The raw pointer is taken before the move, since ownership then passes to the toolkit.
  scripted_ = scripted.get();
  previous_ = ui::SetInteractions(std::move(scripted));
}

// Putting the previous object back drops the scripted one that SetInteractions returns, so
// pointers to it must not outlive this scope. Nested scopes have to end in reverse order.
ScopedScriptedInteractions::~ScopedScriptedInteractions() { ui::SetInteractions(std::move(previous_)); }

}  // namespace pm::test
