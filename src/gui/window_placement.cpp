#include "gui/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

#include "config/config_store.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit_qstring.h"

namespace pm {
namespace {

QRect AvailableArea(const QWidget& window, const QWidget* owner) {
  const QScreen* screen = owner != nullptr ? owner->screen() : window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

// The room a window's frame takes round its client area, and where the client
// area sits in it.
struct FrameRoom {
  QSize extra{0, 0};  // QSize() is -1 x -1
  QPoint inset;
};

// As the window system reports it; nothing before the window is framed.
FrameRoom ReportedRoom(const QWidget& window) {
  if (!window.testAttribute(Qt::WA_WState_Created)) return {};
  const QRect frame = window.frameGeometry(), client = window.geometry();
  if (frame.width() <= client.width() && frame.height() <= client.height()) return {};
  if (!frame.contains(client)) return {};
  return {frame.size() - client.size(), client.topLeft() - frame.topLeft()};
}

// A window being shown is placed before the window system has framed it: then
// the room is taken as its owner's, else as a title bar's height.
FrameRoom RoomOf(const QWidget& window, const QWidget* owner) {
  const FrameRoom own = ReportedRoom(window);
  if (!own.extra.isNull() || !window.testAttribute(Qt::WA_WState_Created)) return own;
  if (owner != nullptr) {
    const FrameRoom owners = ReportedRoom(*owner->window());
    if (!owners.extra.isNull()) return owners;
  }
  const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
  return {QSize(0, title), QPoint(0, title)};
}

// Puts the frame's top left corner at `at`. A window that is created but not
// yet framed puts its client area where it is moved, so that moves by the
// room the frame will take.
void MoveFrameTo(QWidget& window, const QPoint& at, const FrameRoom& room) {
  const bool clientPlaced = window.testAttribute(Qt::WA_WState_Created) && ReportedRoom(window).extra.isNull();
  window.move(clientPlaced ? at + room.inset : at);
}

QRect KeptInside(QRect frame, const QRect& area) {
  // The top left corner last: a window larger than the screen keeps its title bar in view.
  frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
  frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
  return frame;
}

const Text& PlaceSection() {
  static const Text section = Gb("窗口位置");
  return section;
}

class WindowPlaceKeeper;

std::vector<WindowPlaceKeeper*>& Keepers() {
  static std::vector<WindowPlaceKeeper*> keepers;
  return keepers;
}

class WindowPlaceKeeper final : public QObject {
 public:
  WindowPlaceKeeper(QWidget& window, ConfigStore& store, std::function<void(QWidget&)> firstPlace)
      : QObject(&window), window_(window), store_(store), firstPlace_(std::move(firstPlace)) {
    window.installEventFilter(this);
    Keepers().push_back(this);
  }
  ~WindowPlaceKeeper() override { std::erase(Keepers(), this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_) return false;
    if (event->type() == QEvent::Show && !placed_) {
      placed_ = true;
      if (!Restore() && firstPlace_) firstPlace_(window_);
      placedAs_ = Place();
      lastSeen_ = placedAs_;
    } else if (event->type() == QEvent::Hide && placed_) {
      lastSeen_ = Place();
    }
    return false;
  }

  void Remember(ConfigStore& store) {
    if (!placed_ || &store != &store_) return;
    const Text seen = window_.isVisible() ? Place() : lastSeen_;
    const Text stored = store_.ReadRaw(PlaceSection(), Key(), Text());
    if (seen == stored || (stored.empty() && seen == placedAs_)) return;
    store_.WriteRaw(PlaceSection(), Key(), seen);
  }

 private:
  Text Key() const { return ui::FromQString(window_.objectName()); }

  Text Place() const {
    const bool max = window_.isMaximized();
    const QRect normal = max ? window_.normalGeometry() : window_.geometry();
    const QPoint at = max ? normal.topLeft() : window_.pos();
    QString value = QStringLiteral("%1,%2,%3,%4").arg(at.x()).arg(at.y()).arg(normal.width()).arg(normal.height());
    if (max) value += QStringLiteral(",max");
    return ui::FromQString(value);
  }

  bool Restore() {
    const QStringList parts = ui::ToQString(store_.ReadRaw(PlaceSection(), Key(), Text())).split(QLatin1Char(','));
    if (parts.size() < 4) return false;
    int v[4];
    for (int i = 0; i < 4; ++i) {
      bool ok = false;
      v[i] = parts[i].trimmed().toInt(&ok);
      if (!ok) return false;
    }
    const QRect stored(v[0], v[1], v[2], v[3]);
    if (stored.width() < 100 || stored.height() < 60) return false;
    // Only a place that still shows the window's title on some screen (a
    // screen may be gone, the resolution lower).
    const QScreen* screen = QGuiApplication::screenAt(stored.topLeft() + QPoint(stored.width() / 2, 10));
    if (screen == nullptr) return false;
    const QRect area = screen->availableGeometry();
    const FrameRoom room = RoomOf(window_, nullptr);
    const QSize size = stored.size().boundedTo(area.size() - room.extra).expandedTo(window_.minimumSize());
    window_.resize(size);
    MoveFrameTo(window_, KeptInside(QRect(stored.topLeft(), size + room.extra), area).topLeft(), room);
    if (parts.size() > 4 && parts[4].trimmed() == QStringLiteral("max")) window_.setWindowState(Qt::WindowMaximized);
    return true;
  }

  QWidget& window_;
  ConfigStore& store_;
  std::function<void(QWidget&)> firstPlace_;
  bool placed_ = false;
  Text placedAs_, lastSeen_;
};

}  // namespace

void PlaceOverMiddleOf(QWidget& window, const QWidget* owner) {
  if (owner == nullptr) return;
  const QRect area = AvailableArea(window, owner);
  const FrameRoom room = RoomOf(window, owner);
  const QSize extra = room.extra;
  // A window larger than the screen (a large scale factor) is shrunk to it, as
  // far as its layout lets it.
  if (!area.isEmpty()) {
    const QSize frame = window.size() + extra;
    if (frame.width() > area.width() || frame.height() > area.height())
      window.resize((frame.boundedTo(area.size()) - extra).expandedTo(window.minimumSizeHint()));
  }
  QRect frame(QPoint(0, 0), window.size() + extra);
  frame.moveCenter(owner->frameGeometry().center());
  if (!area.isEmpty()) frame = KeptInside(frame, area);
  MoveFrameTo(window, frame.topLeft(), room);
}

void PlaceBeside(QWidget& window, const QWidget* owner) {
  if (owner == nullptr) return;
  const QRect area = AvailableArea(window, owner);
  const QRect host = owner->frameGeometry();
  const FrameRoom frameRoom = RoomOf(window, owner);
  const QSize extra = frameRoom.extra;
  const QSize wanted = window.size() + extra;
  const QSize least = window.minimumSize().expandedTo(QSize(400, 240)) + extra;
  // The rooms beside the owner, in the order they are tried.
  const QRect rooms[] = {
      QRect(QPoint(host.right() + 1, area.top()), area.bottomRight()),
      QRect(area.topLeft(), QPoint(host.left() - 1, area.bottom())),
      QRect(QPoint(area.left(), host.bottom() + 1), area.bottomRight()),
      QRect(area.topLeft(), QPoint(area.right(), host.top() - 1)),
  };
  for (const QRect& room : rooms) {
    if (room.width() < least.width() || room.height() < least.height()) continue;
    const QSize size = wanted.boundedTo(room.size());
    QRect frame(QPoint(0, 0), size);
    // Beside the owner's top (or left) edge, as near to it as the room allows.
    if (room.left() > host.left() || room.right() < host.left()) {
      frame.moveLeft(room.left() > host.left() ? room.left() : room.right() + 1 - size.width());
      frame.moveTop(host.top());
    } else {
      frame.moveTop(room.top() > host.top() ? room.top() : room.bottom() + 1 - size.height());
      frame.moveLeft(host.left());
    }
    frame = KeptInside(frame, room);
    window.resize(size - extra);
    MoveFrameTo(window, frame.topLeft(), frameRoom);
    return;
  }
  // No room beside it: over the owner's right half, clear of its left side.
  QRect frame(QPoint(0, 0), wanted.boundedTo(QSize(std::max(least.width(), host.width() / 2), area.height())));
  frame.moveTopRight(host.topRight());
  if (!area.isEmpty()) frame = KeptInside(frame, area);
  window.resize(frame.size() - extra);
  MoveFrameTo(window, frame.topLeft(), frameRoom);
}

void FitOnScreen(QWidget& window) {
  const QRect area = AvailableArea(window, nullptr);
  if (area.isEmpty()) return;
  const FrameRoom room = RoomOf(window, nullptr);
  const QSize frame = window.size() + room.extra;
  if (frame.width() > area.width() || frame.height() > area.height())
    window.resize(frame.boundedTo(area.size()) - room.extra);
  const QPoint at = window.geometry().topLeft() - room.inset;
  MoveFrameTo(window, KeptInside(QRect(at, window.size() + room.extra), area).topLeft(), room);
}

void KeepWindowPlace(QWidget& window, ConfigStore& store, std::function<void(QWidget&)> firstPlace) {
  new WindowPlaceKeeper(window, store, std::move(firstPlace));
}

void RememberWindowPlaces(ConfigStore& store) {
  // A copy: a write may process events, and a handler may close a window.
  const std::vector<WindowPlaceKeeper*> keepers = Keepers();
  for (WindowPlaceKeeper* keeper : keepers)
    if (std::find(Keepers().begin(), Keepers().end(), keeper) != Keepers().end()) keeper->Remember(store);
}

}  // namespace pm
