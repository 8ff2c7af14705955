#pragma once
// The pinyin converter window: a tool window owned by the batch tool window,
// not modal. Its option states are restored on opening and stored on closing;
// closing destroys it, so every opening starts from the form and the stored
// states.
#include <QWidget>
#include <memory>

#include "config/config_store.h"

QT_BEGIN_NAMESPACE
namespace Ui {
class PinyinConverterForm;
}
QT_END_NAMESPACE

namespace pm {

class PinyinConverterWindow final : public QWidget {
  Q_OBJECT

 public:
  PinyinConverterWindow(QWidget* owner, ConfigStore& store);
  ~PinyinConverterWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<Ui::PinyinConverterForm> form_;
  ConfigStore& store_;
};

// Opens the window owned by `owner` (not modal), or brings the open one to
// the front. Returns the window.
QWidget* OpenPinyinConverter(QWidget* owner, ConfigStore& store = ConfigStore::Main());

}  // namespace pm
