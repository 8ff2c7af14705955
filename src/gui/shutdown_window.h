#pragma once
// The shutdown window opened at the end of a run when the computer is to be
// shut down: a 30-second countdown with a stop and a shut-down-now button.
#include <QDialog>
#include <memory>

#include "run/shutdown.h"

QT_BEGIN_NAMESPACE
namespace Ui {
class ShutdownWindowForm;
}
QT_END_NAMESPACE

class QTimer;

namespace pm {

class ShutdownWindow final : public QDialog, private ShutdownView {
  Q_OBJECT

 public:
  // The countdown starts with the window.
  explicit ShutdownWindow(QWidget* parent = nullptr);
  ~ShutdownWindow() override;

  // What the timer ticks (tests tick it themselves).
  ShutdownCountdown& countdown() { return countdown_; }

 private:
  void ShowLine(const Text& line, bool asTitle) override;
  void SetTickPeriod(int milliseconds) override;
  void ShowMessage(const Text& message) override;
  void Close() override;
  bool PowerOff() override;

  std::unique_ptr<Ui::ShutdownWindowForm> form_;
  QTimer* timer_;
  ShutdownCountdown countdown_;
};

// Opens the shutdown window modally over the main window and returns when it
// has closed.
void RunShutdownWindow();
// Stops the countdown of an open shutdown window as its stop button does;
// false when none is open.
bool StopShutdownCountdown();

}  // namespace pm
