/*
 * Turns Chinese text into pinyin in a tool window and carries its option boxes from one opening to
 * the next through the config store. The helpers take no window and name the controls by
 * constants, so the constructor registers the window first and restores the options after that.
 * Closing stores the options and destroys the window.
 */
#include "gui/tools/pinyin_converter_window.h"

#include <QCloseEvent>

#include "gui/single_tool_window.h"
#include "gui/tools/tools_controls.h"
#include "gui/window_controls.h"
#include "platform/qt/toolkit.h"
#include "texttools/pinyin_converter.h"
#include "ui_pinyin_converter_window.h"

namespace pm {

namespace {

using namespace gui::pinyin;

const Text& Section() {
  static const Text section = Gb("汉字拼音转换器");
  return section;
}

// The stored controls, in the order they are restored ("保留换行" is never stored).
constexpr Control kStored[] = {kFirstLetterUpper, kEachSyllableUpper, kAllUpper,       kAllLower,
                               kInitialsOnly,     kKeepSpaces,        kStripNonLetters};

// The options as the window's controls show them.
PinyinOptions WindowOptions() {
  PinyinOptions options;
  if (GetChecked(kFirstLetterUpper)) {
    options.style = 1;
  } else if (GetChecked(kEachSyllableUpper)) {
    options.style = 2;
  } else if (GetChecked(kAllUpper)) {
    options.style = 3;
  } else {
    // Lower case needs no test of its own: it is the result whenever none of the other three
    // styles is ticked.
    options.style = 4;
  }
  options.initialsOnly = GetChecked(kInitialsOnly);
  options.stripNonLetters = GetChecked(kStripNonLetters);
  options.keepSpaces = GetChecked(kKeepSpaces);
  options.keepLineBreaks = GetChecked(kKeepLineBreaks);
  return options;
}

// The two keep boxes are enabled exactly while stripping is ticked.
void UpdateKeepEnabling() {
  const bool strip = GetChecked(kStripNonLetters);
  SetEnabled(kKeepSpaces, strip);
  SetEnabled(kKeepLineBreaks, strip);
}

void Paste() { SetText(kInput, ui::Ui().Ask().ClipboardText()); }
void Convert() { SetText(kResult, ConvertToPinyinText(GetText(kInput), WindowOptions())); }
void Copy() { ui::Ui().Ask().SetClipboardText(GetText(kResult)); }

// A missing key leaves the control as it is.
void Restore(ConfigStore& store) {
  // The section is a state of the store, so it must be chosen before the keys are read.
  store.SetSection(Section());
  for (const Control control : kStored) RestoreCheckState(store, gui::WindowName<Window>(), control.Gb());
  // The constructor connects the click handler only after restoring, so the two boxes are brought
  // in line here.
  UpdateKeepEnabling();
}

void Save(ConfigStore& store) {
  store.SetSection(Section());
  ConfigStore::Batch batch(store);
  for (const Control control : kStored) SaveCheckState(store, gui::WindowName<Window>(), control.Gb());
}

}  // namespace

PinyinConverterWindow::PinyinConverterWindow(QWidget* owner, ConfigStore& store)
    : QWidget(owner, Qt::Window), form_(std::make_unique<Ui::PinyinConverterForm>()), store_(store) {
  form_->setupUi(this);
  setAttribute(Qt::WA_DeleteOnClose);
  ui::Ui().RegisterWindow(this);
  Restore(store_);

  // Keeps the two dependent boxes in step with each user click.
  connect(form_->选择框清除非字母, &QAbstractButton::clicked, this, [] { UpdateKeepEnabling(); });
  connect(form_->按钮粘贴汉字, &QAbstractButton::clicked, this, [] { Paste(); });
  connect(form_->按钮转换拼音, &QAbstractButton::clicked, this, [] { Convert(); });
  connect(form_->按钮复制结果, &QAbstractButton::clicked, this, [] { Copy(); });
}

PinyinConverterWindow::~PinyinConverterWindow() = default;

void PinyinConverterWindow::closeEvent(QCloseEvent* event) {
  // Saved while the controls still exist; accepting the event lets Qt delete the window.
  Save(store_);
  event->accept();
}

QWidget* OpenPinyinConverter(QWidget* owner, ConfigStore& store) {
  // The creating function runs only if no window is open, and before this call returns, so
  // capturing by reference is enough.
  return OpenSingleToolWindow(gui::WindowName<Window>(), store,
                              [&] { return new PinyinConverterWindow(owner, store); });
}

}  // namespace pm
