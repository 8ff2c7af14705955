#pragma once
// The log window: the run's lines in a list of time, site and message, with a
// search box and a failures-only switch above it, the selected line's full
// text (selectable) below it, and a button that locates the log file. Closing
// it only hides it; RunLog fills it through LogWindowRows.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
namespace Ui {
class LogWindowForm;
}
QT_END_NAMESPACE

namespace pm {

class RunLog;
class RunLogRows;
class LogListModel;
class LogFilterModel;

// Whether a log message tells of a failure (a refused login, a failed post,
// a missing file, a time-out ...): what "只看失败" keeps.
bool IsFailureMessage(const QString& message);

class LogWindow final : public QWidget {
  Q_OBJECT

 public:
  // `onLocate` runs when the locate button is clicked.
  explicit LogWindow(std::function<void()> onLocate, QWidget* parent = nullptr);
  ~LogWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ConnectCurrentLine();
  void ApplyFilter();
  void ShowCounts();
  void ShowCurrentLine();
  void CopySelectedLines() const;

  std::unique_ptr<Ui::LogWindowForm> form_;
  LogListModel* model_;
  LogFilterModel* filter_;
};

// The log window's list as a run log's rows (the window found by its name:
// without it, rows go nowhere).
RunLogRows& LogWindowRows();
// Handler of the log window's locate button: a file manager on the log
// file's folder with the file selected, when the file exists.
void LocateLogFile(const RunLog& log);
// The log window, shown, restored and brought to the front.
void ShowLogWindow();
// Handler of the main window's view-log button: "查看日志" shows the log
// window and reads "关闭日志" afterwards; otherwise it hides the window.
void ToggleLogWindow();
// The log window's close request: hidden, and the view-log button reads
// "查看日志" again.
void HideLogWindow();

}  // namespace pm
