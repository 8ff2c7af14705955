/*
 * Shows the pinyin converter and connects its buttons to free functions that do the work. The
 * fields are restored from the store on opening and saved on closing, and OpenPinyinConverter
 * brings an open window forward instead of making a second.
 */
#include "app/pinyin_converter_window.h"

#include <QCloseEvent>

#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "texttools/pinyin_converter.h"
#include "ui_pinyin_converter_window.h"

namespace pm {

// The store is kept by reference and used again on closing, so it must outlive the window.
PinyinConverterWindow::PinyinConverterWindow(QWidget* owner, ConfigStore& store)
    : QWidget(owner, Qt::Window), form_(std::make_unique<Ui::PinyinConverterForm>()), store_(store) {
  form_->setupUi(this);
  // Closing deletes the window later, from the event loop; a pointer returned by
  // OpenPinyinConverter is not valid after that.
  setAttribute(Qt::WA_DeleteOnClose);
  ui::Ui().RegisterWindow(this);
  RestorePinyinConverter(store_);

  connect(form_->选择框清除非字母, &QAbstractButton::clicked, this, [] { UpdatePinyinKeepEnabling(); });
  connect(form_->按钮粘贴汉字, &QAbstractButton::clicked, this, [] { PastePinyinInput(); });
  connect(form_->按钮转换拼音, &QAbstractButton::clicked, this, [] { ConvertPinyinWindow(); });
  connect(form_->按钮复制结果, &QAbstractButton::clicked, this, [] { CopyPinyinResult(); });
}

PinyinConverterWindow::~PinyinConverterWindow() = default;

void PinyinConverterWindow::closeEvent(QCloseEvent* event) {
  // Saved here, while the controls still exist.
  SavePinyinConverter(store_);
  event->accept();
}

QWidget* OpenPinyinConverter(QWidget* owner, ConfigStore& store) {
  const Text name = Gb(ui::names::kPinyinWindow);
  QWidget* window = ui::Ui().FindWindow(name);
  // A closed window waits hidden for its deletion; one hidden only with its
  // owner is still open.
  if (window != nullptr && !window->isHidden()) {
    ui::Ui().BringToFront(name);
    return window;
  }
  window = new PinyinConverterWindow(owner, store);
  window->show();
  return window;
}

}  // namespace pm
