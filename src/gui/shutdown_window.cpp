#include "gui/shutdown_window.h"

#include <QTimer>

#include "platform/gbtext.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "ui_shutdown_window.h"

namespace pm {

ShutdownWindow::ShutdownWindow(QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::ShutdownWindowForm>()), timer_(new QTimer(this)) {
  form_->setupUi(this);
  timer_->setObjectName(QStringLiteral("时钟1"));
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, [this] { countdown_.Tick(); });
  connect(form_->按钮停止, &QPushButton::clicked, this, [this] { countdown_.Stop(); });
  connect(form_->按钮立即, &QPushButton::clicked, this, [this] { countdown_.PowerOffNow(); });
  ui::Ui().RegisterWindow(this);
  timer_->start();
}

ShutdownWindow::~ShutdownWindow() = default;

void RunShutdownWindow() {
  const Text main = Gb(ui::names::kMainWindow);
  ShutdownWindow window(ui::Ui().FindWindow(main));
  ui::Ui().ShowModal(Gb(ui::names::kShutdownWindow), main);
}

bool StopShutdownCountdown() {
  auto* window = qobject_cast<ShutdownWindow*>(ui::Ui().FindWindow(Gb(ui::names::kShutdownWindow)));
  if (window == nullptr || window->isHidden()) return false;
  window->countdown().Stop();
  return true;
}

}  // namespace pm
