/*
 * Carries out the outward calls with Qt dialogs, the clipboard, the tray, the session bus and the
 * desktop's openers. Calls are wrapped in a job for the window's thread, and the wrapper waits for
 * the job's result, so logic on a worker thread can ask the operator as if by a plain function
 * call. Text is converted from GB to QString on the way in and back on the way out. The one
 * lasting state is the tray icon, made on first use and reused afterwards.
 */
#include "platform/qt/qt_interactions.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QUrl>

#include "platform/dbus/system_power_off.h"
#include "platform/qt/toolkit_qstring.h"
#include "platform/window_thread.h"

namespace pm::ui {
namespace {

QWidget* DialogParent() {
  // There is no active window while the program is in the background; the dialog then opens
  // without a parent.
  if (QWidget* active = QApplication::activeWindow()) return active;
  return nullptr;
}

template <typename F>
auto OnWindowThread(F&& job) {
  using R = std::invoke_result_t<F>;
  if constexpr (std::is_void_v<R>) {
    pm::RunOnWindowThread(job);
  } else {
    // The result type needs a default constructor, because the value is made here and assigned by
    // the job on the other thread. Reading it afterwards relies on the job having run by the time
    // the call returns.
    R result{};
    pm::RunOnWindowThread([&] { result = job(); });
    return result;
  }
}

// Gives the '/' form that Qt's path classes work with; where '/' is already the native separator
// the path comes back unchanged.
QString NativePath(const QString& path) { return QDir::fromNativeSeparators(path); }

}  // namespace

QString QtFileFilter(const Text& filter) {
  const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
  QStringList filters;
  // The parts are read in pairs. "A|*.a|B" has three parts, so i = 0 gives "A (*.a)" and i = 2
  // stops the loop, as 3 < 3 is false. An empty filter has one part and gives an empty string.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    patterns.removeAll(QString());
    // A pair whose pattern is empty or only semicolons and blanks still gets an entry, one that
    // shows every file.
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    filters << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

QtInteractions::QtInteractions() = default;

QtInteractions::~QtInteractions() {
  // A tray icon outliving the application cannot be deleted safely.
  if (QCoreApplication::instance() == nullptr) (void)tray_.release();
}

Answer QtInteractions::MessageBox(const Text& text, const Text& title, Buttons buttons, bool warning) {
  return OnWindowThread([&] {
    // Written with its colon; WindowTitleText takes it off again, so the box is titled "信息".
    static const Text kDefaultTitle = Gb("信息：");
    QMessageBox box(DialogParent());
    box.setWindowTitle(WindowTitleText(title.empty() ? kDefaultTitle : title));
    box.setText(ToQString(text));
    // Without this, Qt guesses the format, and a message containing tags could be shown as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    box.setIcon(warning ? QMessageBox::Warning : QMessageBox::Information);
    switch (buttons) {
      case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
      case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
      case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
      case Buttons::OkCancelDefaultCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // Enter presses the default button, so a hasty key press cannot confirm the question.
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
      case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
      case QMessageBox::Ok: return Answer::Ok;
      case QMessageBox::Yes: return Answer::Yes;
      case QMessageBox::No: return Answer::No;
      // Cancel and a box that ended without a listed button come here. A yes/no box has no Cancel
      // to report, so it answers No.
      default: return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
  });
}

Text QtInteractions::OpenFile(const Text& title, const Text& filter, const Text& startPath) {
  return OnWindowThread([&] {
    const QString name = QFileDialog::getOpenFileName(DialogParent(), ToQString(title),
                                                      NativePath(ToQString(startPath)), QtFileFilter(filter));
    return FromQString(name);
  });
}

TextList QtInteractions::OpenFiles(const Text& title, const Text& filter, const Text& startPath) {
  return OnWindowThread([&] {
    TextList names;
    for (const QString& name : QFileDialog::getOpenFileNames(DialogParent(), ToQString(title),
                                                             NativePath(ToQString(startPath)), QtFileFilter(filter)))
      names.push_back(FromQString(name));
    return names;
  });
}

Text QtInteractions::SaveFile(const Text& title, const Text& filter, const Text& defaultExtension,
                              const Text& startPath) {
  return OnWindowThread([&]() -> Text {
    // The dialog is built by hand because Qt's ready-made save function takes no default suffix.
    QFileDialog dialog(DialogParent(), ToQString(title), NativePath(ToQString(startPath)), QtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(ToQString(defaultExtension));
    const QFileInfo start(NativePath(ToQString(startPath)));
    // A start path that is not an existing folder is split: "/data/report.txt" opens "/data" with
    // "report.txt" filled in. A folder needs no more than the constructor was given.
    if (!startPath.empty() && !start.isDir()) {
      dialog.setDirectory(start.absolutePath());
      dialog.selectFile(start.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return FromQString(dialog.selectedFiles().first());
  });
}

Text QtInteractions::BrowseFolder(const Text& title, const Text& startPath) {
  return OnWindowThread([&] {
    return FromQString(
        QFileDialog::getExistingDirectory(DialogParent(), ToQString(title), NativePath(ToQString(startPath))));
  });
}

Text QtInteractions::ClipboardText() {
  return OnWindowThread([] { return FromQString(QGuiApplication::clipboard()->text()); });
}

void QtInteractions::SetClipboardText(const Text& text) {
  OnWindowThread([&] { QGuiApplication::clipboard()->setText(ToQString(text)); });
}

void QtInteractions::Beep() {
  OnWindowThread([] { QApplication::beep(); });
}

void QtInteractions::ShowInFileManager(const Text& folder, const Text& selectFile) {
  const QString folderPath = NativePath(ToQString(folder));
  const QString filePath = NativePath(ToQString(selectFile));
  // The paths are captured by value because the fallback may run after this method has returned,
  // when the D-Bus reply arrives.
  OnWindowThread([folderPath, filePath] {
    // The file manager of the desktop, if one answers on the session bus;
    // otherwise the desktop's opener on the folder. Never through a shell.
    auto fallback = [folderPath] { QProcess::startDetached(QStringLiteral("xdg-open"), {folderPath}); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      fallback();
      return;
    }
    const bool withFile = !filePath.isEmpty();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"),
        withFile ? QStringLiteral("ShowItems") : QStringLiteral("ShowFolders"));
    const QString uri = QUrl::fromLocalFile(withFile ? filePath : folderPath).toString();
    // Both methods take a list of URIs and a startup id, which is left empty.
    call << QStringList{uri} << QString();
    // The call is asynchronous, so a slow file manager does not freeze the window; after 5000 ms
    // without a reply it counts as an error and the fallback opens the folder. The application
    // owns the watcher until it deletes itself.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [fallback](QDBusPendingCallWatcher* w) {
      if (w->isError()) fallback();
      // The watcher is still emitting its signal here, so it is deleted later from the event loop
      // and not on the spot.
      w->deleteLater();
    });
  });
}

void QtInteractions::OpenUrl(const Text& url) {
  const QString address = ToQString(url);
  OnWindowThread([address] { QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode)); });
}

bool QtInteractions::PowerOff() { return OnWindowThread(RequestSystemPowerOff); }

void QtInteractions::ShowTrayIcon(const Text& tip, std::function<void(TrayEvent)> onEvent) {
  OnWindowThread([&] {
    // Without a tray `tray_` may stay null, which is why HideTrayIcon tests it.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    if (!tray_) tray_ = std::make_unique<QSystemTrayIcon>();
    // Each call brings a new handler. Without this, a second call would leave the earlier one
    // connected and a click would reach both.
    QObject::disconnect(tray_.get(), &QSystemTrayIcon::activated, nullptr, nullptr);
    // The handler is copied into the connection, since the parameter ends with this call while
    // clicks come later.
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, [onEvent](QSystemTrayIcon::ActivationReason reason) {
      if (!onEvent) return;
      switch (reason) {
        case QSystemTrayIcon::Trigger: onEvent(TrayEvent::LeftButtonUp); break;
        case QSystemTrayIcon::Context: onEvent(TrayEvent::RightButtonUp); break;
        case QSystemTrayIcon::DoubleClick: onEvent(TrayEvent::DoubleClick); break;
        default: break;
      }
    });
    tray_->setIcon(QApplication::windowIcon());
    tray_->setToolTip(ToQString(tip));
    tray_->show();
  });
}

void QtInteractions::HideTrayIcon() {
  OnWindowThread([&] {
    if (tray_) tray_->hide();
  });
}

bool QtInteractions::ShiftDown() {
  // Asks the system for the keys held now; the modifiers of the last event Qt handled could be out
  // of date.
  return OnWindowThread([] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); });
}

bool QtInteractions::CtrlDown() {
  return OnWindowThread([] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); });
}

// Must be called on the window's thread, since it touches widgets without handing the work over.
// An open box sits in its own nested event loop, so this runs inside that loop, and the waiting
// MessageBox call returns once control is back there.
void CloseOpenMessageBoxes() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) box->reject();
  }
}

}  // namespace pm::ui
