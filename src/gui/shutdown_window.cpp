/*
 * Gives the shutdown countdown its window. The timer and the two buttons only call into
 * ShutdownCountdown, which answers through the ShutdownView functions implemented here. Those
 * reach the window and its controls by name through the toolkit, so the window has to be
 * registered before the first tick.
 */
#include "gui/shutdown_window.h"

#include <QTimer>

#include "gui/shared_window_controls.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "ui_shutdown_window.h"

namespace pm {
namespace {

const Text& Name() { return gui::WindowName<gui::shutdown::Window>(); }

}  // namespace

ShutdownWindow::ShutdownWindow(QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::ShutdownWindowForm>()), timer_(new QTimer(this)), countdown_(*this) {
  form_->setupUi(this);
  // SetTickPeriod finds the timer by this name.
  timer_->setObjectName(gui::shutdown::kTimer.QName());
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, [this] { countdown_.Tick(); });
  connect(form_->按钮停止, &QPushButton::clicked, this, [this] { countdown_.Stop(); });
  connect(form_->按钮立即, &QPushButton::clicked, this, [this] { countdown_.PowerOffNow(); });
  ui::Ui().RegisterWindow(this);
  timer_->start();
}

// Defined here because the form's type is complete only in this file, and the unique_ptr needs
// that to delete it.
ShutdownWindow::~ShutdownWindow() = default;

void ShutdownWindow::ShowLine(const Text& line, bool asTitle) {
  gui::SetText(gui::shutdown::kLine, line);
  // Without a control name the text goes to the window itself, as its title.
  if (asTitle) ui::Ui().SetText(Name(), Text(), line);
}

void ShutdownWindow::SetTickPeriod(int milliseconds) { ui::Ui().SetTimerPeriod(Name(), gui::shutdown::kTimer.Gb(), milliseconds); }

void ShutdownWindow::ShowMessage(const Text& message) { ui::Toolkit::MessageBox(message); }

void ShutdownWindow::Close() { ui::Ui().CloseWindow(Name()); }

bool ShutdownWindow::PowerOff() { return ui::Toolkit::Ask().PowerOff(); }

void RunShutdownWindow() {
  const Text main = Gb(ui::names::kMainWindow);
  // Lives on the stack while ShowModal finds it by its registered name, and is destroyed when this
  // function returns.
  ShutdownWindow window(ui::Ui().FindWindow(main));
  ui::Ui().ShowModal(Gb(ui::names::kShutdownWindow), main);
}

bool StopShutdownCountdown() {
  auto* window = qobject_cast<ShutdownWindow*>(ui::Ui().FindWindow(Gb(ui::names::kShutdownWindow)));
  // The cast also gives null for a window of another class; one that exists but is hidden counts
  // as not open.
  if (window == nullptr || window->isHidden()) return false;
  window->countdown().Stop();
  return true;
}

}  // namespace pm
