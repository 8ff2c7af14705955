#pragma once
// The log window: the run's lines in a list of time, site and message over a
// button that locates the log file. Closing it only hides it; RunLog fills it
// through the facade.
#include <QWidget>
#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
namespace Ui {
class LogWindowForm;
}
QT_END_NAMESPACE

namespace pm {

class LogListModel;

class LogWindow final : public QWidget {
  Q_OBJECT

 public:
  // `onLocate` runs when the locate button is clicked.
  explicit LogWindow(std::function<void()> onLocate, QWidget* parent = nullptr);
  ~LogWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::LogWindowForm> form_;
  LogListModel* model_;
  bool placed_ = false;
};

}  // namespace pm
