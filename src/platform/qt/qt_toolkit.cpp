// The window-toolkit facade on Qt Widgets.
#include "platform/qt/qt_toolkit.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QAbstractProxyModel>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "platform/charset.h"
#include "platform/qt/toolkit_qstring.h"
#include "platform/qt_window_thread.h"

namespace pm::ui {
namespace {

// The loop variable is unsigned on purpose: with a signed char no byte could reach 0x80 and all
// text would pass as ASCII. Empty text counts as ASCII.
bool IsAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Names and captions are mostly ASCII or short; skip iconv for the ASCII ones.
QString ToQ(const Text& text) {
  // Below 0x80 GB, UTF-8 and Latin-1 agree byte for byte, so the bytes can be taken over without
  // conversion.
  if (IsAscii(text)) return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  const std::string utf8 = GbToUtf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The reverse of ToQ, with the same shortcut: the test is made on the UTF-8 form, whose bytes are
// already valid GB text when all are ASCII.
Text FromQ(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  const std::string_view view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (IsAscii(view)) return Text(view);
  return Utf8ToGb(view);
}

// Multi-line edit boxes speak CR LF to the program, LF to Qt.
QString ToQMultiline(const Text& text) {
  // "a\r\nb" reaches Qt as "a\nb" and FromQMultiline makes it "a\r\nb" again, so text read back
  // from a box compares equal to what was set.
  QString q = ToQ(text);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return q;
}

Text FromQMultiline(const QString& text) {
  QString q = text;
  // This goes first, so that separators become line feeds in time for the next replacement to
  // widen them to CR LF.
  q.replace(QChar(0x2029), QChar('\n'));  // paragraph separators of QTextEdit
  q.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return FromQ(q);
}

// Runs `job` on the application's thread and hands back its result.
template <typename F>
auto OnGui(F&& job) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  QtWindowThread& thread = QtWindowThread::Instance();
  // Already on the right thread the job runs at once. That lets methods here call each other
  // inside a job, as GetCurrentIndex calls SelectedRow, without waiting for the thread they
  // occupy.
  if (thread.OnWindowThread()) return job();
  if constexpr (std::is_void_v<R>) {
    thread.RunOnWindowThread([&] { job(); });
  } else {
    // The result type must be default constructible; the job assigns it by reference while this
    // thread waits for the call to return.
    R result{};
    thread.RunOnWindowThread([&] { result = job(); });
    return result;
  }
}

bool StartsWith(const QString& name, const char* utf8Prefix) { return name.startsWith(QString::fromUtf8(utf8Prefix)); }

// Links are told from buttons and labels by the beginning of the object name alone, so renaming
// such a control changes what Kind answers.
bool IsLinkName(const QString& name) { return StartsWith(name, "链接") || StartsWith(name, "超级链接框"); }

// Decides whether AddRow gives new rows a check box. A list whose name lacks the prefix can opt in
// with the "checkList" property.
bool IsCheckList(const QListWidget* list) {
  return StartsWith(list->objectName(), "选择列表框") || list->property("checkList").toBool();
}

// A widget that is its own window (a dialog, a child window) is not a
// control of the window it hangs under.
bool IsForeignWindow(const QObject* object, const QWidget* root) {
  const auto* widget = qobject_cast<const QWidget*>(object);
  return widget != nullptr && widget != root && widget->isWindow();
}

// Layouts, actions and unnamed containers are no controls; a named timer is. Names beginning with
// "qt_" belong to parts Qt builds into its own widgets, such as the line edit inside a spin box.
bool IsControlObject(const QObject* object) {
  if (!object->isWidgetType() && qobject_cast<const QTimer*>(object) == nullptr) return false;
  const QString name = object->objectName();
  return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// Visits a control before its children, in child order. It also descends through widgets that are
// no controls themselves, so a control inside an unnamed panel is still reached.
template <typename Visit>
void WalkControls(const QWidget* root, const QObject* parent, Visit& visit) {
  for (QObject* child : parent->children()) {
    if (IsForeignWindow(child, root)) continue;
    if (IsControlObject(child)) visit(child);
    if (child->isWidgetType()) WalkControls(root, child, visit);
  }
}

// Climbs from the object towards the window. Meeting another window first means the object belongs
// to that one, even if it in turn hangs under `window`.
bool IsUnder(const QObject* object, const QWidget* window) {
  for (const QObject* p = object->parent(); p != nullptr; p = p->parent()) {
    if (p == window) return true;
    if (IsForeignWindow(p, window)) return false;
  }
  return false;
}

}  // namespace

QString ToQString(const Text& text) { return ToQ(text); }
Text FromQString(const QString& text) { return FromQ(text); }

// Captions may end in an ASCII or a full-width colon (U+FF1A), which a title bar should not show:
// "信息：" becomes "信息". Blanks are trimmed before the loop so that a colon followed by a space is
// found too.
QString WindowTitleText(const Text& caption) {
  QString title = ToQ(caption).trimmed();
  while (title.endsWith(QChar(0xFF1A)) || title.endsWith(QLatin1Char(':'))) title.chop(1);
  return title.trimmed();
}

// Maps window names to widgets, and per window control names to objects. A lookup goes from the
// window name to the widget, then to that window's cache, and walks the widget tree only when the
// cache has no valid entry.
struct QtToolkit::Impl {
  // One remembered lookup. The QPointer turns null when the control is deleted, so a stale entry
  // is noticed and not followed.
  struct Entry {
    QPointer<QObject> object;
    QString name;  // to notice a renamed control
  };
  struct Cache {
    std::unordered_map<Text, Entry> byName;
  };

  // Touched on the application's thread only.
  std::unordered_map<Text, QPointer<QWidget>> windows;
  // Windows whose destroyed signal is already connected, so that registering one twice does not
  // connect it twice.
  std::unordered_set<const QWidget*> watched;
  // Keyed by address. The entry has to go when the window is destroyed, or a later window at the
  // same address would inherit its controls.
  std::unordered_map<const QWidget*, Cache> caches;

  // Null for an unknown name and also for a window that was deleted, as the QPointer is then
  // empty.
  QWidget* Window(const Text& name) {
    auto it = windows.find(name);
    return it == windows.end() ? nullptr : it->second.data();
  }

  // An empty control name means the window itself, which is what lets GetText, SetVisible and the
  // others serve windows and controls alike. Null when the window or the control is unknown.
  QObject* Find(const Text& windowName, const Text& control) {
    QWidget* window = Window(windowName);
    if (window == nullptr) return nullptr;
    if (control.empty()) return window;
    Cache& cache = caches[window];
    auto it = cache.byName.find(control);
    if (it != cache.byName.end()) {
      QObject* object = it->second.object.data();
      // A hit counts only while the object lives, still has the name and still hangs under this
      // window. A control that was deleted, renamed or moved falls through to a new search.
      if (object != nullptr && object->objectName() == it->second.name && IsUnder(object, window)) return object;
      cache.byName.erase(it);
    }
    // Not cached or gone: look for the first control of that name.
    const QString name = ToQ(control);
    QObject* found = FindFirst(window, window, name);
    // Only hits are stored. A missing control is searched for on each call, so one created later
    // is found without clearing the cache.
    if (found != nullptr) cache.byName.emplace(control, Entry{found, name});
    return found;
  }

  // Walks in the same order as WalkControls, so of several controls with one name this returns the
  // one ControlNames meets first. The name is compared before the costlier control test.
  static QObject* FindFirst(const QWidget* root, const QObject* parent, const QString& name) {
    for (QObject* child : parent->children()) {
      if (IsForeignWindow(child, root)) continue;
      if (child->objectName() == name && IsControlObject(child)) return child;
      if (child->isWidgetType()) {
        if (QObject* found = FindFirst(root, child, name)) return found;
      }
    }
    return nullptr;
  }

  // Null for a missing control and for one of another type, so callers need a single check.
  template <typename W>
  W* As(const Text& window, const Text& control) {
    return qobject_cast<W*>(Find(window, control));
  }
};

QtToolkit::QtToolkit() : impl_(std::make_unique<Impl>()) {}

// Defined here and not in the header because destroying `impl_` needs the complete Impl.
QtToolkit::~QtToolkit() = default;

QtToolkit& InstallQtToolkit() {
  // The initializer runs once, on the first call; later calls get the same object and install
  // nothing. It is not deleted, so the raw Impl pointer held by the window connections stays
  // valid.
  static QtToolkit* toolkit = [] {
    auto* made = new QtToolkit;
    Toolkit::Install(made);
    return made;
  }();
  return *toolkit;
}

// ---------------------------------------------------------------- windows

void QtToolkit::RegisterWindow(QWidget* window) {
  // A window is known by its object name, which must therefore be set before it is registered.
  // Registering another window under a used name replaces the earlier one.
  if (window == nullptr) return;
  OnGui([&] {
    const Text name = FromQ(window->objectName());
    impl_->windows[name] = window;
    // Registering again drops what was remembered, so the controls of a rebuilt window are
    // searched afresh.
    impl_->caches.erase(window);
    if (impl_->watched.insert(window).second) {
      // The window is already being destroyed when this runs, so its address serves only as a key
      // and is not dereferenced.
      QObject::connect(window, &QObject::destroyed, [impl = impl_.get(), window] {
        impl->watched.erase(window);
        impl->caches.erase(window);
        // A window registered under several names has several entries, so the loop does not stop
        // at the first. Erasing returns the next iterator, which is why only the other branch
        // advances.
        for (auto it = impl->windows.begin(); it != impl->windows.end();) {
          if (it->second.isNull() || it->second.data() == window) {
            it = impl->windows.erase(it);
          } else {
            ++it;
          }
        }
      });
    }
  });
}

// The lookup is thread-aware, but the widget it returns may be used only on the window's thread;
// elsewhere the pointer is good for a null test, as in WindowExists.
QWidget* QtToolkit::FindWindow(const Text& window) const {
  return OnGui([&] { return impl_->Window(window); });
}

bool QtToolkit::WindowExists(const Text& window) const { return FindWindow(window) != nullptr; }

void QtToolkit::ShowWindow(const Text& window) {
  OnGui([&] {
    if (QWidget* w = impl_->Window(window)) w->show();
  });
}

void QtToolkit::HideWindow(const Text& window) {
  OnGui([&] {
    if (QWidget* w = impl_->Window(window)) w->hide();
  });
}

void QtToolkit::BringToFront(const Text& window) {
  OnGui([&] {
    QWidget* w = impl_->Window(window);
    if (w == nullptr) return;
    // Showing a minimized window leaves it minimized, so it is restored first.
    if (w->isMinimized()) w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
  });
}

// False for an unknown window and also when the window refuses in its close handler.
bool QtToolkit::CloseWindow(const Text& window) {
  return OnGui([&] {
    QWidget* w = impl_->Window(window);
    return w != nullptr && w->close();
  });
}

namespace {

// Ends a local event loop when the watched window is hidden or destroyed.
class HideWatcher final : public QObject {
 public:
  HideWatcher(QWidget* window, QEventLoop* loop) : window_(window), loop_(loop) {
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, loop, &QEventLoop::quit);
  }
  ~HideWatcher() override {
    if (window_) window_->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Hide) loop_->quit();
    // False lets the window handle the event as usual; the watcher only listens.
    return false;
  }

 private:
  QPointer<QWidget> window_;
  QEventLoop* loop_;
};

}  // namespace

// Blocks its caller until the window is hidden or destroyed, while a nested event loop keeps the
// application running. An unknown window returns at once; an unknown owner only means no parent is
// set.
void QtToolkit::ShowModal(const Text& window, const Text& owner) {
  OnGui([&] {
    // Guarded, because code running inside the nested loop may delete the window before control
    // comes back here.
    QPointer<QWidget> w = impl_->Window(window);
    if (w.isNull()) return;
    QWidget* ownerWindow = impl_->Window(owner);
    // A window that already has a parent keeps it, and one named as its own owner is not parented
    // to itself.
    if (ownerWindow != nullptr && ownerWindow != w && w->parentWidget() == nullptr) {
      // Owned: stays above its owner. Parenting keeps it a window of its own,
      // and the control walk skips it, so the owner's controls stay its own.
      const bool visible = w->isVisible();
      // Reparenting would turn it into a child widget without the Window flag. It also hides the
      // window, so a visible one is shown again.
      w->setParent(ownerWindow, w->windowFlags() | Qt::Window);
      if (visible) w->show();
    }
    const Qt::WindowModality before = w->windowModality();
    const bool wasVisible = w->isVisible();
    if (wasVisible) w->hide();  // modality changes only take effect on show
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatcher watcher(w, &loop);
    w->show();
    w->raise();
    w->activateWindow();
    // A show handler may already have hidden the window. The quit sent then comes before the loop
    // starts and has no effect, so entering the loop would wait for a hide that has already
    // happened.
    if (w->isVisible()) loop.exec(QEventLoop::DialogExec);
    // Puts back the earlier modality, so a later ShowWindow does not block the other windows.
    if (!w.isNull()) w->setWindowModality(before);
  });
}

// ---------------------------------------------------------------- controls

ControlKind QtToolkit::Kind(const Text& window, const Text& control) const {
  return OnGui([&] {
    // The tests below run from the derived class to its base: check boxes and radio buttons are
    // also abstract buttons, and a tree widget is also a tree view, so the general test would win
    // if it came first.
    QObject* object = impl_->Find(window, control);
    if (object == nullptr) return ControlKind::None;
    if (control.empty()) return ControlKind::Window;
    if (qobject_cast<QTimer*>(object)) return ControlKind::Timer;
    const QString name = object->objectName();
    if (qobject_cast<QCheckBox*>(object)) return ControlKind::CheckBox;
    if (qobject_cast<QRadioButton*>(object)) return ControlKind::RadioButton;
    if (qobject_cast<QAbstractButton*>(object)) return IsLinkName(name) ? ControlKind::Link : ControlKind::Button;
    if (qobject_cast<QComboBox*>(object)) return ControlKind::ComboBox;
    if (qobject_cast<QLineEdit*>(object) || qobject_cast<QPlainTextEdit*>(object) || qobject_cast<QTextEdit*>(object) ||
        qobject_cast<QAbstractSpinBox*>(object))
      return ControlKind::EditBox;
    // Before the view tests: list widgets form their own kind, and their rows are handled by the
    // row methods and not by the list-view ones.
    if (qobject_cast<QListWidget*>(object)) return ControlKind::CheckList;
    if (auto* tree = qobject_cast<QTreeWidget*>(object))
      return tree->property("listView").toBool() ? ControlKind::ListView : ControlKind::Tree;
    if (qobject_cast<QTreeView*>(object) || qobject_cast<QTableView*>(object)) return ControlKind::ListView;
    if (qobject_cast<QGroupBox*>(object)) return ControlKind::GroupBox;
    if (auto* label = qobject_cast<QLabel*>(object)) {
      if (IsLinkName(name)) return ControlKind::Link;
      // A label counts as a picture by its name or as soon as it holds an image, so the answer can
      // change when a pixmap is set.
      if (StartsWith(name, "图片") || !label->pixmap().isNull()) return ControlKind::Picture;
      return ControlKind::Label;
    }
    if (StartsWith(name, "图片")) return ControlKind::Picture;
    return ControlKind::None;
  });
}

TextList QtToolkit::ControlNames(const Text& window) const {
  return OnGui([&] {
    TextList names;
    QWidget* w = impl_->Window(window);
    if (w == nullptr) return names;
    std::unordered_set<Text> seen;
    auto visit = [&](QObject* object) {
      Text name = FromQ(object->objectName());
      // Names that occur twice are listed once, at their first place, which is the control that
      // Find returns for them.
      if (seen.insert(name).second) names.push_back(std::move(name));
    };
    WalkControls(w, w, visit);
    return names;
  });
}

Text QtToolkit::GetText(const Text& window, const Text& control) const {
  return OnGui([&]() -> Text {
    // The result depends on the type: the text for edit boxes, the caption for buttons and groups,
    // the selected entry for combo boxes and the current item for lists. A timer or a missing
    // control gives empty text.
    QObject* object = impl_->Find(window, control);
    if (object == nullptr) return {};
    if (control.empty()) return FromQ(static_cast<QWidget*>(object)->windowTitle());
    if (auto* e = qobject_cast<QLineEdit*>(object)) return FromQ(e->text());
    if (auto* e = qobject_cast<QPlainTextEdit*>(object)) return FromQMultiline(e->toPlainText());
    if (auto* e = qobject_cast<QTextEdit*>(object)) return FromQMultiline(e->toPlainText());
    if (auto* e = qobject_cast<QAbstractSpinBox*>(object)) return FromQ(e->text());
    if (auto* b = qobject_cast<QAbstractButton*>(object)) return FromQ(b->text());
    if (auto* c = qobject_cast<QComboBox*>(object)) return FromQ(c->currentText());
    if (auto* l = qobject_cast<QLabel*>(object)) return FromQ(l->text());
    if (auto* g = qobject_cast<QGroupBox*>(object)) return FromQ(g->title());
    if (auto* l = qobject_cast<QListWidget*>(object)) {
      QListWidgetItem* item = l->currentItem();
      return item != nullptr ? FromQ(item->text()) : Text();
    }
    if (auto* w = qobject_cast<QWidget*>(object)) return FromQ(w->windowTitle());
    return {};
  });
}

void QtToolkit::SetText(const Text& window, const Text& control, const Text& text) {
  OnGui([&] {
    QObject* object = impl_->Find(window, control);
    if (object == nullptr) return;
    if (control.empty()) {
      // Goes through WindowTitleText, so reading the title back can give less than was set: a
      // trailing colon is gone.
      static_cast<QWidget*>(object)->setWindowTitle(WindowTitleText(text));
    } else if (auto* line = qobject_cast<QLineEdit*>(object)) {
      line->setText(ToQ(text));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(object)) {
      plain->setPlainText(ToQMultiline(text));
    } else if (auto* rich = qobject_cast<QTextEdit*>(object)) {
      rich->setPlainText(ToQMultiline(text));
    } else if (auto* real = qobject_cast<QDoubleSpinBox*>(object)) {
      // Text that is no number converts to 0, and the spin box then limits the value to its own
      // range.
      real->setValue(ToQ(text).toDouble());
    } else if (auto* whole = qobject_cast<QSpinBox*>(object)) {
      whole->setValue(ToQ(text).toInt());
    } else if (auto* b = qobject_cast<QAbstractButton*>(object)) {
      b->setText(ToQ(text));
    } else if (auto* c = qobject_cast<QComboBox*>(object)) {
      const QString q = ToQ(text);
      // The text selects the entry equal to it. Without one, an editable box takes it as typed
      // text, while a fixed list keeps its present selection.
      const int index = c->findText(q, Qt::MatchExactly);
      if (index >= 0) {
        c->setCurrentIndex(index);
      } else if (c->isEditable()) {
        c->setEditText(q);
      }
    } else if (auto* l = qobject_cast<QLabel*>(object)) {
      l->setText(ToQ(text));
    } else if (auto* g = qobject_cast<QGroupBox*>(object)) {
      g->setTitle(ToQ(text));
    }
  });
}

bool QtToolkit::GetChecked(const Text& window, const Text& control) const {
  return OnGui([&] {
    auto* b = impl_->As<QAbstractButton>(window, control);
    if (b != nullptr) return b->isChecked();
    auto* g = impl_->As<QGroupBox>(window, control);
    // A group box without a check mark is reported as unchecked, as is a missing control.
    return g != nullptr && g->isCheckable() && g->isChecked();
  });
}

void QtToolkit::SetChecked(const Text& window, const Text& control, bool checked) {
  OnGui([&] {
    auto* b = impl_->As<QAbstractButton>(window, control);
    if (b == nullptr) return;
    if (!checked && b->isChecked() && b->autoExclusive()) {
      // Qt keeps one radio button of a group checked; unchecking is explicit here.
      b->setAutoExclusive(false);
      b->setChecked(false);
      // Exclusivity comes back at once, so checking another radio button later still unchecks the
      // rest of the group.
      b->setAutoExclusive(true);
    } else {
      b->setChecked(checked);
    }
  });
}

bool QtToolkit::GetVisible(const Text& window, const Text& control) const {
  return OnGui([&] {
    auto* w = qobject_cast<QWidget*>(impl_->Find(window, control));
    if (w == nullptr) return false;
    if (w->isWindow()) return w->isVisible();
    // Reports the control's own setting. Children of a window not yet shown are hidden for Qt, so
    // a control that was not explicitly shown or hidden counts as visible.
    return !w->testAttribute(Qt::WA_WState_ExplicitShowHide) || !w->isHidden();
  });
}

void QtToolkit::SetVisible(const Text& window, const Text& control, bool visible) {
  OnGui([&] {
    if (auto* w = qobject_cast<QWidget*>(impl_->Find(window, control))) w->setVisible(visible);
  });
}

bool QtToolkit::GetEnabled(const Text& window, const Text& control) const {
  return OnGui([&] {
    QObject* object = impl_->Find(window, control);
    // Tests whether the widget itself was disabled. One that is grey only because its container is
    // disabled still answers true.
    if (auto* w = qobject_cast<QWidget*>(object)) return !w->testAttribute(Qt::WA_ForceDisabled);
    if (auto* t = qobject_cast<QTimer*>(object)) return t->isActive();
    return false;
  });
}

void QtToolkit::SetEnabled(const Text& window, const Text& control, bool enabled) {
  OnGui([&] {
    QObject* object = impl_->Find(window, control);
    if (auto* w = qobject_cast<QWidget*>(object)) {
      w->setEnabled(enabled);
    } else if (auto* t = qobject_cast<QTimer*>(object)) {
      // A timer's enabled flag is whether it runs, at its last period.
      if (!enabled) {
        t->stop();
      } else if (!t->isActive() && t->interval() > 0) {
        // A stopped timer keeps its interval, so switching it off and on goes on with the same
        // period. A running one is left alone, which spares its current countdown, and one without
        // a period stays off, as 0 would make it fire continuously.
        t->start();
      }
    }
  });
}

int QtToolkit::GetCurrentIndex(const Text& window, const Text& control) const {
  return OnGui([&] {
    QObject* object = impl_->Find(window, control);
    if (auto* c = qobject_cast<QComboBox*>(object)) return c->currentIndex();
    // Lists answer through SelectedRow, so a current item that is not selected does not count by
    // itself.
    if (qobject_cast<QListWidget*>(object)) return SelectedRow(window, control);
    return -1;
  });
}

void QtToolkit::SetCurrentIndex(const Text& window, const Text& control, int index) {
  OnGui([&] {
    QObject* object = impl_->Find(window, control);
    if (auto* c = qobject_cast<QComboBox*>(object)) {
      // Any index outside the items becomes -1, no selection: with 3 items, 0 to 2 select an entry
      // and 3 clears the choice.
      c->setCurrentIndex(index >= -1 && index < c->count() ? index : -1);
    } else if (qobject_cast<QListWidget*>(object)) {
      SetSelectedRow(window, control, index);
    }
  });
}

Rect QtToolkit::GetGeometry(const Text& window, const Text& control) const {
  return OnGui([&] {
    auto* w = qobject_cast<QWidget*>(impl_->Find(window, control));
    if (w == nullptr) return Rect{};
    // For a control the position is relative to its direct parent, which may be a nested
    // container; for a window it is on the screen, without the frame. SetGeometry uses the same
    // coordinates.
    const QRect r = w->geometry();
    return Rect{r.x(), r.y(), r.width(), r.height()};
  });
}

void QtToolkit::SetGeometry(const Text& window, const Text& control, const Rect& rect) {
  OnGui([&] {
    if (auto* w = qobject_cast<QWidget*>(impl_->Find(window, control)))
      w->setGeometry(rect.left, rect.top, rect.width, rect.height);
  });
}

Text QtToolkit::GetTag(const Text& window, const Text& control) const {
  return OnGui([&]() -> Text {
    QObject* object = impl_->Find(window, control);
    // The tag is a dynamic Qt property on the object itself, so it disappears with the control;
    // one never set reads as empty text.
    return object != nullptr ? FromQ(object->property("tag").toString()) : Text();
  });
}

void QtToolkit::SetTag(const Text& window, const Text& control, const Text& tag) {
  OnGui([&] {
    if (QObject* object = impl_->Find(window, control)) object->setProperty("tag", ToQ(tag));
  });
}

int QtToolkit::GetTimerPeriod(const Text& window, const Text& timer) const {
  return OnGui([&] {
    auto* t = impl_->As<QTimer>(window, timer);
    // 0 stands for a stopped timer even though Qt still remembers its interval, matching
    // SetTimerPeriod, where 0 stops it.
    return t != nullptr && t->isActive() ? t->interval() : 0;
  });
}

void QtToolkit::SetTimerPeriod(const Text& window, const Text& timer, int milliseconds) {
  OnGui([&] {
    auto* t = impl_->As<QTimer>(window, timer);
    if (t == nullptr) return;
    if (milliseconds <= 0) {
      t->stop();
    } else {
      // Starting a running timer restarts its countdown with the new period.
      t->start(milliseconds);
    }
  });
}

// ---------------------------------------------------------------- combo items

int QtToolkit::ItemCount(const Text& window, const Text& combo) const {
  return OnGui([&] {
    QObject* object = impl_->Find(window, combo);
    if (auto* c = qobject_cast<QComboBox*>(object)) return c->count();
    if (auto* l = qobject_cast<QListWidget*>(object)) return l->count();
    return 0;
  });
}

Text QtToolkit::ItemText(const Text& window, const Text& combo, int index) const {
  return OnGui([&]() -> Text {
    QObject* object = impl_->Find(window, combo);
    if (auto* c = qobject_cast<QComboBox*>(object))
      return index >= 0 && index < c->count() ? FromQ(c->itemText(index)) : Text();
    // The item methods also accept a list and pass on to the row methods, which check the index
    // themselves.
    if (qobject_cast<QListWidget*>(object)) return RowText(window, combo, index);
    return {};
  });
}

void QtToolkit::AddItem(const Text& window, const Text& combo, const Text& text) {
  OnGui([&] {
    QObject* object = impl_->Find(window, combo);
    if (auto* c = qobject_cast<QComboBox*>(object)) {
      c->addItem(ToQ(text));
    } else if (qobject_cast<QListWidget*>(object)) {
      AddRow(window, combo, text);
    }
  });
}

void QtToolkit::ClearItems(const Text& window, const Text& combo) {
  OnGui([&] {
    QObject* object = impl_->Find(window, combo);
    if (auto* c = qobject_cast<QComboBox*>(object)) {
      c->clear();
    } else if (auto* l = qobject_cast<QListWidget*>(object)) {
      l->clear();
    }
  });
}

// ---------------------------------------------------------------- check-list rows

namespace {
// The bounds check shared by the row methods: a missing list or a row outside 0 to count - 1 gives
// null, so they do nothing or return a neutral value.
QListWidgetItem* Row(QListWidget* list, int row) {
  return list != nullptr && row >= 0 && row < list->count() ? list->item(row) : nullptr;
}
}  // namespace

int QtToolkit::RowCount(const Text& window, const Text& list) const {
  return OnGui([&] {
    auto* l = impl_->As<QListWidget>(window, list);
    return l != nullptr ? l->count() : 0;
  });
}

Text QtToolkit::RowText(const Text& window, const Text& list, int row) const {
  return OnGui([&]() -> Text {
    QListWidgetItem* item = Row(impl_->As<QListWidget>(window, list), row);
    return item != nullptr ? FromQ(item->text()) : Text();
  });
}

void QtToolkit::SetRowText(const Text& window, const Text& list, int row, const Text& text) {
  OnGui([&] {
    if (QListWidgetItem* item = Row(impl_->As<QListWidget>(window, list), row)) item->setText(ToQ(text));
  });
}

bool QtToolkit::RowChecked(const Text& window, const Text& list, int row) const {
  return OnGui([&] {
    QListWidgetItem* item = Row(impl_->As<QListWidget>(window, list), row);
    // A partially checked row counts as unchecked.
    return item != nullptr && item->checkState() == Qt::Checked;
  });
}

// Setting a state also makes the box appear on a row that had none, since Qt draws one once a
// check state exists.
void QtToolkit::SetRowChecked(const Text& window, const Text& list, int row, bool checked) {
  OnGui([&] {
    if (QListWidgetItem* item = Row(impl_->As<QListWidget>(window, list), row))
      item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  });
}

bool QtToolkit::RowGreyed(const Text& window, const Text& list, int row) const {
  return OnGui([&] {
    QListWidgetItem* item = Row(impl_->As<QListWidget>(window, list), row);
    // Greyed is the opposite of Qt's enabled flag. It keeps the operator from selecting or ticking
    // the row, while SetRowChecked can still change it.
    return item != nullptr && !item->flags().testFlag(Qt::ItemIsEnabled);
  });
}

void QtToolkit::SetRowGreyed(const Text& window, const Text& list, int row, bool greyed) {
  OnGui([&] {
    if (QListWidgetItem* item = Row(impl_->As<QListWidget>(window, list), row))
      item->setFlags(item->flags().setFlag(Qt::ItemIsEnabled, !greyed));
  });
}

int QtToolkit::SelectedRow(const Text& window, const Text& list) const {
  return OnGui([&] {
    auto* l = impl_->As<QListWidget>(window, list);
    if (l == nullptr) return -1;
    QListWidgetItem* current = l->currentItem();
    // The current item has the focus but need not be selected, so it is used only when it is both.
    // Otherwise the first selected item decides, and -1 means none.
    if (current != nullptr && current->isSelected()) return l->row(current);
    const QList<QListWidgetItem*> selected = l->selectedItems();
    return selected.isEmpty() ? -1 : l->row(selected.first());
  });
}

void QtToolkit::SetSelectedRow(const Text& window, const Text& list, int row) {
  OnGui([&] {
    auto* l = impl_->As<QListWidget>(window, list);
    if (l == nullptr) return;
    if (row < 0 || row >= l->count()) {
      l->clearSelection();
      // Clearing the selection leaves the current item in place, so that is reset separately; any
      // row out of range ends here.
      l->setCurrentRow(-1);
      return;
    }
    // Moves the current row and the selection together, dropping other selected rows in a
    // multi-selection list.
    l->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  });
}

std::vector<int> QtToolkit::SelectedRows(const Text& window, const Text& list) const {
  return OnGui([&] {
    std::vector<int> rows;
    auto* l = impl_->As<QListWidget>(window, list);
    if (l == nullptr) return rows;
    // Goes through the rows from the top, so the result is in ascending order whatever order they
    // were selected in.
    for (int i = 0; i < l->count(); ++i) {
      if (l->item(i)->isSelected()) rows.push_back(i);
    }
    return rows;
  });
}

void QtToolkit::SetRowSelected(const Text& window, const Text& list, int row, bool selected) {
  OnGui([&] {
    // Leaves the current item where it is, which is one way SelectedRow comes to need its
    // fallback.
    if (QListWidgetItem* item = Row(impl_->As<QListWidget>(window, list), row)) item->setSelected(selected);
  });
}

int QtToolkit::AddRow(const Text& window, const Text& list, const Text& text) {
  return OnGui([&] {
    auto* l = impl_->As<QListWidget>(window, list);
    if (l == nullptr) return -1;
    auto* item = new QListWidgetItem(ToQ(text));
    if (IsCheckList(l)) {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // The state has to be set as well: the flag alone only permits ticking, and no box is drawn
      // without a state.
      item->setCheckState(Qt::Unchecked);
    }
    // The list takes ownership of the item and appends it, so the new row is count - 1.
    l->addItem(item);
    return l->count() - 1;
  });
}

void QtToolkit::DeleteRow(const Text& window, const Text& list, int row) {
  OnGui([&] {
    auto* l = impl_->As<QListWidget>(window, list);
    // Taking an item out hands its ownership to the caller, so it must be deleted here. The test
    // also covers a missing list, as Row returns null for one.
    if (Row(l, row) != nullptr) delete l->takeItem(row);
  });
}

void QtToolkit::ClearRows(const Text& window, const Text& list) {
  OnGui([&] {
    if (auto* l = impl_->As<QListWidget>(window, list)) l->clear();
  });
}

// ---------------------------------------------------------------- list-view rows

namespace {
// Finds the model that holds a list view's rows. Null for a missing object, for something that is
// no item view and for list widgets, so the methods below ignore those.
QAbstractItemModel* ViewModel(QObject* object) {
  auto* view = qobject_cast<QAbstractItemView*>(object);
  if (view == nullptr || qobject_cast<QListWidget*>(object) != nullptr) return nullptr;
  // A view showing a filtered selection: the rows live in the model below it.
  if (auto* proxy = qobject_cast<QAbstractProxyModel*>(view->model())) return proxy->sourceModel();
  return view->model();
}
}  // namespace

void QtToolkit::AddListRow(const Text& window, const Text& view, const TextList& cells) {
  OnGui([&] {
    QObject* object = impl_->Find(window, view);
    QAbstractItemModel* model = ViewModel(object);
    if (model == nullptr) return;
    const int columns = static_cast<int>(cells.size());
    if (auto* tree = qobject_cast<QTreeWidget*>(object)) {
      // Columns are only added, never removed: three cells in a tree of two columns widen it to
      // three, and a shorter row leaves the rest empty.
      if (tree->columnCount() < columns) tree->setColumnCount(columns);
      QStringList texts;
      texts.reserve(columns);
      for (const Text& cell : cells) texts.push_back(ToQ(cell));
      tree->addTopLevelItem(new QTreeWidgetItem(texts));
      return;
    }
    // With 2 columns and 3 cells this inserts 1 column at position 2. A model may refuse, so the
    // loop below also stops at the real column count.
    if (model->columnCount() < columns) model->insertColumns(model->columnCount(), columns - model->columnCount());
    const int row = model->rowCount();
    // A model that accepts no new rows leaves the view as it was.
    if (!model->insertRow(row)) return;
    for (int c = 0; c < columns && c < model->columnCount(); ++c)
      model->setData(model->index(row, c), ToQ(cells[static_cast<std::size_t>(c)]));
  });
}

int QtToolkit::ListRowCount(const Text& window, const Text& view) const {
  return OnGui([&] {
    QAbstractItemModel* model = ViewModel(impl_->Find(window, view));
    // In a tree these are the top-level rows only; children of an item are not counted.
    return model != nullptr ? model->rowCount() : 0;
  });
}

TextList QtToolkit::ListRow(const Text& window, const Text& view, int row) const {
  return OnGui([&] {
    TextList cells;
    QAbstractItemModel* model = ViewModel(impl_->Find(window, view));
    // An unknown view and a row out of range both give an empty list. A valid row has one cell per
    // model column, empty ones included.
    if (model == nullptr || row < 0 || row >= model->rowCount()) return cells;
    for (int c = 0; c < model->columnCount(); ++c) cells.push_back(FromQ(model->data(model->index(row, c)).toString()));
    return cells;
  });
}

void QtToolkit::ClearListRows(const Text& window, const Text& view) {
  OnGui([&] {
    QObject* object = impl_->Find(window, view);
    if (auto* tree = qobject_cast<QTreeWidget*>(object)) {
      tree->clear();
      return;
    }
    QAbstractItemModel* model = ViewModel(object);
    // Removes the rows and keeps the columns with their headings.
    if (model != nullptr && model->rowCount() > 0) model->removeRows(0, model->rowCount());
  });
}

void QtToolkit::ScrollToListRow(const Text& window, const Text& view, int row) {
  OnGui([&] {
    QObject* object = impl_->Find(window, view);
    QAbstractItemModel* model = ViewModel(object);
    if (model == nullptr || row < 0 || row >= model->rowCount()) return;
    // The cast is sound because ViewModel returns a model only for an object that is an item view.
    auto* itemView = static_cast<QAbstractItemView*>(object);
    QModelIndex index = model->index(row, 0);
    // `row` counts in the source model while the view knows only proxy indexes, so the index is
    // translated. A row the filter hides maps to an invalid index, and nothing is scrolled.
    if (auto* proxy = qobject_cast<QAbstractProxyModel*>(itemView->model())) index = proxy->mapFromSource(index);
    if (index.isValid()) itemView->scrollTo(index);
  });
}

// Unlike the other lookups this does not switch threads, so it must be called on the window's
// thread: it reads and changes the cache, and the object returned belongs to that thread.
QObject* QtToolkit::FindControl(const Text& window, const Text& control) const { return impl_->Find(window, control); }

// ---------------------------------------------------------------- events and threads

void QtToolkit::ProcessEvents() {
  // On the window's thread, event handlers run inside this call, so a caller must expect controls
  // and state to have changed afterwards. Another thread has no window events to handle and only
  // gives up its time slice.
  if (OnWindowThread()) {
    QCoreApplication::processEvents();
  } else {
    std::this_thread::yield();
  }
}

void QtToolkit::RunQueuedJobs() { QtWindowThread::Instance().RunQueuedJobs(); }

bool QtToolkit::OnWindowThread() const { return QtWindowThread::Instance().OnWindowThread(); }

void QtToolkit::RunOnWindowThread(const std::function<void()>& job) {
  // An empty function is ignored. On the window's thread the job runs directly, before this
  // returns.
  if (job) OnGui([&] { job(); });
}

void QtToolkit::PostToWindowThread(std::function<void()> job) {
  // The job is moved along because it may outlive this call, so whatever it captures by reference
  // must live until it has run.
  QtWindowThread::Instance().PostToWindowThread(std::move(job));
}

}  // namespace pm::ui
