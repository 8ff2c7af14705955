#pragma once
// The random text generator window: a tool window owned by the batch tool
// window, not modal. Its settings are restored on opening and stored on
// closing; closing stops a generation in progress and destroys the window.
#include <QWidget>
#include <memory>

#include "config/config_store.h"
#include "gui/tools/random_text_tool.h"

QT_BEGIN_NAMESPACE
namespace Ui {
class RandomTextForm;
}
QT_END_NAMESPACE

namespace pm {

class RandomTextWindow final : public QWidget {
  Q_OBJECT

 public:
  RandomTextWindow(QWidget* owner, ConfigStore& store);
  ~RandomTextWindow() override;

  RandomTextTool& Tool() { return tool_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<Ui::RandomTextForm> form_;
  ConfigStore& store_;
  RandomTextTool tool_;
};

// Opens the window owned by `owner` (not modal), or brings the open one to
// the front. Returns the window.
QWidget* OpenRandomTextGenerator(QWidget* owner, ConfigStore& store = ConfigStore::Main());

}  // namespace pm
