#include "gui/tools/random_text_window.h"

#include <QCloseEvent>

#include "gui/single_tool_window.h"
#include "gui/tools/tools_controls.h"
#include "platform/qt/toolkit.h"
#include "ui_random_text_window.h"

namespace pm {

RandomTextWindow::RandomTextWindow(QWidget* owner, ConfigStore& store)
    : QWidget(owner, Qt::Window), form_(std::make_unique<Ui::RandomTextForm>()), store_(store) {
  form_->setupUi(this);
  setAttribute(Qt::WA_DeleteOnClose);
  ui::Ui().RegisterWindow(this);
  RandomTextTool::Restore(store_);

  connect(form_->按钮生成数母, &QAbstractButton::clicked, this,
          [this] { tool_.OnGenerateClicked(RandomTextTool::Kind::LettersAndDigits); });
  connect(form_->按钮生成汉字, &QAbstractButton::clicked, this,
          [this] { tool_.OnGenerateClicked(RandomTextTool::Kind::Chinese); });
  connect(form_->按钮复制结果, &QAbstractButton::clicked, this, [] { RandomTextTool::CopyResult(); });
}

RandomTextWindow::~RandomTextWindow() = default;

void RandomTextWindow::closeEvent(QCloseEvent* event) {
  // A generation in progress ends after its current group; the window is
  // deleted only once control is back in the main event loop, after it.
  tool_.Stop();
  RandomTextTool::Save(store_);
  event->accept();
}

QWidget* OpenRandomTextGenerator(QWidget* owner, ConfigStore& store) {
  return OpenSingleToolWindow(gui::WindowName<gui::random_text::Window>(), store,
                              [&] { return new RandomTextWindow(owner, store); });
}

}  // namespace pm
