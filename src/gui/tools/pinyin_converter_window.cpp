#include "gui/tools/pinyin_converter_window.h"

#include <QCloseEvent>

#include "gui/single_tool_window.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "texttools/pinyin_converter.h"
#include "ui_pinyin_converter_window.h"

namespace pm {

PinyinConverterWindow::PinyinConverterWindow(QWidget* owner, ConfigStore& store)
    : QWidget(owner, Qt::Window), form_(std::make_unique<Ui::PinyinConverterForm>()), store_(store) {
  form_->setupUi(this);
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
  SavePinyinConverter(store_);
  event->accept();
}

QWidget* OpenPinyinConverter(QWidget* owner, ConfigStore& store) {
  return OpenSingleToolWindow(Gb(ui::names::kPinyinWindow), store, [&] { return new PinyinConverterWindow(owner, store); });
}

}  // namespace pm
