#include "gui/shutdown_window.h"

#include <QTimer>

#include "platform/gbtext.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "ui_shutdown_window.h"

namespace pm {
namespace {

const Text& Name() {
  static const Text name = Gb(ui::names::kShutdownWindow);
  return name;
}
const Text& TimerName() {
  static const Text name = Gb("时钟1");
  return name;
}

}  // namespace

ShutdownWindow::ShutdownWindow(QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::ShutdownWindowForm>()), timer_(new QTimer(this)), countdown_(*this) {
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

void ShutdownWindow::ShowLine(const Text& line, bool asTitle) {
  static const Text kLabel = Gb("标签1");
  ui::Ui().SetText(Name(), kLabel, line);
  if (asTitle) ui::Ui().SetText(Name(), Text(), line);
}

void ShutdownWindow::SetTickPeriod(int milliseconds) { ui::Ui().SetTimerPeriod(Name(), TimerName(), milliseconds); }

void ShutdownWindow::ShowMessage(const Text& message) { ui::Toolkit::MessageBox(message); }

void ShutdownWindow::Close() { ui::Ui().CloseWindow(Name()); }

bool ShutdownWindow::PowerOff() { return ui::Toolkit::Ask().PowerOff(); }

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
