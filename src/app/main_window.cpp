/*
 * Lays out the main window, greys controls in and out as options change, draws its pictures and
 * decides when the program may end. The close control and a confirmed right click on the tray icon
 * both lead to CloseMainWindow, which asks during a run, carries out the steps given to
 * SetBeforeExit and then the exit action. The enabling rules are free functions that reach
 * controls by window and control name through the toolkit facade, so they run after the window is
 * registered there. The scheduler opener is handed in after construction and started once, after
 * the first show.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QShowEvent>
#include <cstdio>
#include <cstdlib>

#include "app/scheduler_window.h"
#include "ui_main_window.h"
#include "platform/gbtext.h"
#include "platform/window_names.h"

namespace pm {
namespace {

// The facade finds this window by this name; it is converted once, at the first call, and kept.
const Text& MainName() {
  static const Text name = Gb(ui::names::kMainWindow);
  return name;
}

const Text& ProgramName() {
  static const Text name = Gb("Tovrik·Pressmill");
  return name;
}

// Outside a run this only asks the event loop to stop, so it returns to the caller. During a run
// it does not return.
void DefaultExit(int exitCode, bool runUnderWay) {
  if (runUnderWay) {
    // The run's loop sits on this very stack; the process ends here, with it.
    std::fflush(nullptr);
    // _Exit runs no destructors and flushes no streams, hence the fflush before it. Whatever has
    // to be saved must be saved before the exit action is called.
    std::_Exit(exitCode);
  }
  QCoreApplication::exit(exitCode);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui::MainWindowForm>()), exit_(DefaultExit) {
  form_->setupUi(this);
  move(50, 50);  // where it was designed; a window manager may place it elsewhere
  DrawPictures();
  ConnectOptionRules();

  // While it is shown during a run the stop button covers the add button.
  form_->按钮停止更新->move(form_->按钮添加->pos());

  // clicked reports only the left button; the right button is caught by eventFilter.
  form_->按钮选择目录->installEventFilter(this);
  connect(form_->按钮选择目录, &QPushButton::clicked, this, &MainWindow::ChooseArticleDir);

  // One control is a push button and the other a tool button, so both are cast to their common
  // base to share the loop.
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(form_->超级链接框计划),
                             static_cast<QAbstractButton*>(form_->图片框计划)})
    connect(b, &QAbstractButton::clicked, this, [this] {
      // Tested at each click, because the opener arrives later through SetScheduler; until then a
      // click does nothing.
      if (scheduler_) scheduler_->Open();
    });

  ui::Ui().RegisterWindow(this);
  // The connected signals report changes only, so the state the form starts with is applied once
  // by hand.
  UpdateOptionEnabling();
  UpdateGlobalQuotaEnabling();
  ui::Ui().Ask().ShowTrayIcon(ProgramName(), [this](ui::TrayEvent event) { OnTrayEvent(event); });
}

MainWindow::~MainWindow() {
  // The explicit reset lets the opener go while the form and the tray icon still exist, ahead of
  // the other members.
  scheduler_.reset();  // its window is a child of this one
  ui::Ui().Ask().HideTrayIcon();
}

// Set the opener before the first show is processed: StartUp is called once, and an opener that
// comes later is not started from here.
void MainWindow::SetScheduler(std::unique_ptr<SchedulerOpener> opener) { scheduler_ = std::move(opener); }

void MainWindow::OnMainWindowFirstShown() {
  if (scheduler_) scheduler_->StartUp();
}

// The action receives the exit code and whether a run is under way. If it returns, CloseMainWindow
// carries on and reports true.
void MainWindow::SetExitAction(ExitAction action) { exit_ = std::move(action); }

void MainWindow::SetBeforeExit(std::function<void()> steps) { beforeExit_ = std::move(steps); }

// toggled and currentIndexChanged also fire when code changes a control, so the rules follow
// loaded settings as well as clicks. Enabling or disabling 单选框随机字母 sends neither signal; code that
// does so has to call UpdateOptionEnabling itself.
void MainWindow::ConnectOptionRules() {
  auto rules = [] { UpdateOptionEnabling(); };
  connect(form_->组合框关键词方式, &QComboBox::currentIndexChanged, this, rules);
  connect(form_->组合框标签方式, &QComboBox::currentIndexChanged, this, rules);
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(form_->单选框默认地址),
                             static_cast<QAbstractButton*>(form_->单选框标题首拼),
                             static_cast<QAbstractButton*>(form_->单选框随机字母),
                             static_cast<QAbstractButton*>(form_->选择框随机)})
    connect(b, &QAbstractButton::toggled, this, rules);
  connect(form_->选择框全局更新数量, &QAbstractButton::toggled, this,
          [] { UpdateGlobalQuotaEnabling(); });
}

// Works everything out afresh from the controls and keeps no state, so it can be called at any
// time and as often as needed.
void UpdateOptionEnabling() {
  auto& ui = ui::Ui();
  const Text& w = MainName();
  static const Text letters = Gb("单选框随机字母");
  // Being ticked is not enough: when the radio button itself is disabled, its two count fields are
  // disabled too.
  const bool withLetters = ui.GetChecked(w, letters) && ui.GetEnabled(w, letters);
  for (const char* name : {"编辑框字母数1", "编辑框字母数2"}) ui.SetEnabled(w, Gb(name), withLetters);

  const bool randomAttributes = ui.GetChecked(w, Gb("选择框随机"));
  for (const char* name : {"选择框推荐", "选择框热点", "选择框头条", "选择框精选", "选择框幻灯"})
    ui.SetEnabled(w, Gb(name), !randomAttributes);

  // Method 0 is "随机词组" (needs the group), 1 "自动分词" (needs only the
  // counts); no current item counts as neither.
  struct Group {
    const char* method;
    const char* button;
    const char* count1;
    const char* count2;
  };
  for (const Group& g : {Group{"组合框关键词方式", "按钮输入关键词组", "编辑框关键词数1", "编辑框关键词数2"},
                         Group{"组合框标签方式", "按钮输入标签组", "编辑框标签数1", "编辑框标签数2"}}) {
    // Index 0 enables the button and both counts, index 1 the counts alone; an index of 2 would
    // disable all three.
    const int method = ui.GetCurrentIndex(w, Gb(g.method));
    ui.SetEnabled(w, Gb(g.button), method == 0);
    ui.SetEnabled(w, Gb(g.count1), method == 0 || method == 1);
    ui.SetEnabled(w, Gb(g.count2), method == 0 || method == 1);
  }
}

void UpdateGlobalQuotaEnabling() {
  auto& ui = ui::Ui();
  ui.SetEnabled(MainName(), Gb("编辑框全局更新数量"), ui.GetChecked(MainName(), Gb("选择框全局更新数量")));
}

// Returns false when the operator declines or another request is still being handled, true when
// the exit action ran and came back. With the default action during a run it does not return at
// all.
bool MainWindow::CloseMainWindow() {
  if (closing_) return false;  // a second request while the first one asks
  // The message box below keeps events turning, so a second close can arrive while it is open; the
  // flag turns that one away.
  closing_ = true;
  static const Text kIdleCaption = Gb("开始站群更新");
  // The run is recognised by the button's caption: any text but this one counts as a run. Whoever
  // changes the idle caption must change it here too, or an idle window would ask its question and
  // end through the abrupt exit.
  const bool runUnderWay = ui::Ui().GetText(MainName(), Gb("按钮开始更新")) != kIdleCaption;
  if (runUnderWay &&
      ui::Ui().MessageBox(Gb("当前正在更新中，请问是否还继续退出？"), Text(), ui::Buttons::YesNo) !=
          ui::Answer::Yes) {
    closing_ = false;
    return false;
  }
  hide();
  ui::Ui().HideWindow(Gb(ui::names::kLogWindow));
  // Has to come before exit_, which may end the process on the spot.
  if (beforeExit_) beforeExit_();
  // Done here as well as in the destructor, because the destructor does not run when the process
  // ends inside exit_.
  ui::Ui().Ask().HideTrayIcon();
  if (exit_) exit_(0, runUnderWay);
  // Reached when the exit action only asked the event loop to stop.
  closing_ = false;
  return true;
}

void MainWindow::OnTrayEvent(ui::TrayEvent event) {
  switch (event) {
    case ui::TrayEvent::LeftButtonUp:
      // A minimized window still counts as visible, so a click on the icon hides it instead of
      // raising it.
      if (isVisible()) {
        hide();
      } else {
        ui::Ui().BringToFront(MainName());
      }
      break;
    case ui::TrayEvent::RightButtonUp: {
      const Text question = Gb("确定要退出本软件《") + ProgramName() + Gb("》吗？");
      // During a run, Ok here is followed by the second question in CloseMainWindow, and a No
      // there keeps the program open.
      if (ui::Ui().MessageBox(question, Text(), ui::Buttons::OkCancel) == ui::Answer::Ok)
        CloseMainWindow();
      break;
    }
    case ui::TrayEvent::DoubleClick:
      break;
  }
}

void MainWindow::ChooseArticleDir() {
  static const Text kEdit = Gb("编辑框文章目录");
  const Text chosen = Trim(ui::Ui().Ask().BrowseFolder(Gb("请选择一个文件夹"),
                                                      ui::Ui().GetText(MainName(), kEdit)));
  // A cancelled choice, or one of blanks alone, is empty after Trim and leaves the field as it
  // was.
  if (!chosen.empty()) ui::Ui().SetText(MainName(), kEdit, chosen);
}

void MainWindow::OpenArticleDirParent() {
  Text folder = ui::Ui().GetText(MainName(), Gb("编辑框文章目录"));
  // Cut at the last separator, found character by character (a GBK trail
  // byte can be 0x5C).
  const std::size_t back = RFindNoCase(folder, "\\");
  const std::size_t slash = RFindNoCase(folder, "/");
  // The later of the two separators wins. In "D:\a/b" the backslash is at 2 and the slash at 4, so
  // the text is cut at 4 and "D:\a" is opened. Without a separator the text is passed on whole.
  std::size_t cut = std::string_view::npos;
  if (back != std::string_view::npos) cut = back;
  if (slash != std::string_view::npos && (cut == std::string_view::npos || slash > cut)) cut = slash;
  if (cut != std::string_view::npos) folder.resize(cut);
  ui::Ui().Ask().ShowInFileManager(folder, Text());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_->按钮选择目录 && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    OpenArticleDirParent();
    // True swallows the press, so the button does not see it; other events take the normal way.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The window never just closes: either the program ends or it stays open.
  event->ignore();
  CloseMainWindow();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events also come each time the window returns from the tray; only the first may start the
  // scheduler.
  if (shownBefore_) return;
  shownBefore_ = true;
  // After the window is up, as at its first activation.
  QMetaObject::invokeMethod(this, [this] { OnMainWindowFirstShown(); }, Qt::QueuedConnection);
}

// The strip and 标签13 are stretched by hand to the new width and keep their heights.
void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int width = event->size().width();
  form_->图片框1->resize(width, form_->图片框1->height());
  form_->标签13->resize(width, form_->标签13->height());
}

// ---------------------------------------------------------------- pictures

QPixmap DrawStripPicture(StripPicture which, int size) {
  QPixmap pixmap(size, size);
  // A new pixmap holds undefined pixels until it is filled.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The shapes below are laid out on a 64 by 64 grid. At size 32 the factor is 0.5, and the
  // outline of 2 units comes out 1 pixel wide.
  p.scale(size / 64.0, size / 64.0);
  QPen outline(QColor(40, 40, 60), 2);
  switch (which) {
    case StripPicture::Help: {
      QRadialGradient g(26, 24, 34);
      g.setColorAt(0, QColor(120, 180, 255));
      g.setColorAt(1, QColor(20, 90, 200));
      p.setBrush(g);
      p.setPen(outline);
      p.drawEllipse(QRectF(6, 6, 52, 52));
      QFont f;
      f.setPixelSize(38);
      f.setBold(true);
      p.setFont(f);
      p.setPen(Qt::white);
      p.drawText(QRectF(6, 4, 52, 52), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    case StripPicture::Save: {
      p.setPen(outline);
      p.setBrush(QColor(40, 80, 160));
      QPainterPath body;
      body.moveTo(8, 8);
      body.lineTo(48, 8);
      body.lineTo(56, 16);
      body.lineTo(56, 56);
      body.lineTo(8, 56);
      body.closeSubpath();
      p.drawPath(body);
      p.setBrush(QColor(220, 225, 235));
      p.drawRect(QRectF(18, 8, 26, 16));
      p.setBrush(QColor(40, 80, 160));
      p.drawRect(QRectF(34, 11, 6, 10));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(14, 32, 36, 24));
      p.setPen(QPen(QColor(150, 160, 180), 2));
      for (int y : {40, 47}) p.drawLine(20, y, 44, y);
      break;
    }
    case StripPicture::Batch: {
      p.setPen(outline);
      const QColor pages[] = {QColor(250, 200, 90), QColor(250, 220, 140), QColor(255, 245, 215)};
      for (int i = 0; i < 3; ++i) {
        // Each page lies 7 units further right and down, at x 8, 15 and 22, and covers part of the
        // one before; the text lines and the tick go on the last.
        p.setBrush(pages[i]);
        p.drawRoundedRect(QRectF(8 + i * 7, 6 + i * 7, 34, 42), 3, 3);
      }
      p.setPen(QPen(QColor(180, 140, 60), 2));
      for (int y : {30, 38, 46}) p.drawLine(28, y, 48, y);
      p.setPen(QPen(QColor(30, 150, 60), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(34, 52), QPointF(42, 59), QPointF(58, 40)}));
      break;
    }
    case StripPicture::Schedule: {
      p.setPen(outline);
      QRadialGradient g(28, 26, 34);
      g.setColorAt(0, Qt::white);
      g.setColorAt(1, QColor(200, 220, 240));
      p.setBrush(g);
      p.drawEllipse(QRectF(6, 6, 52, 52));
      p.setPen(QPen(QColor(60, 60, 80), 2));
      for (int i = 0; i < 12; ++i) {
        // Saving and restoring keeps the turns from adding up, and puts the origin back for the
        // hands drawn afterwards.
        p.save();
        p.translate(32, 32);
        p.rotate(i * 30);
        // Every third mark, at 0, 90, 180 and 270 degrees, is 5 units long, the others 2.
        p.drawLine(0, -22, 0, i % 3 == 0 ? -17 : -20);
        p.restore();
      }
      p.setPen(QPen(QColor(30, 30, 50), 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(32, 32, 32, 16);
      p.setPen(QPen(QColor(200, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(32, 32, 44, 38);
      break;
    }
    case StripPicture::Program: {
      QLinearGradient g(0, 0, 0, 64);
      g.setColorAt(0, QColor(60, 170, 90));
      g.setColorAt(1, QColor(20, 110, 60));
      p.setBrush(g);
      p.setPen(outline);
      p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
      p.setPen(QPen(Qt::white, 3));
      for (int i = 0; i < 3; ++i) p.drawLine(12, 18 + i * 10, 26, 18 + i * 10);
      QFont f;
      f.setPixelSize(40);
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRectF(22, 8, 38, 50), Qt::AlignCenter, QStringLiteral("P"));
      break;
    }
  }
  return pixmap;
}

void MainWindow::DrawPictures() {
  setWindowIcon(QIcon(DrawStripPicture(StripPicture::Program, 64)));
  // An application icon that is already set is left alone.
  if (QCoreApplication::instance() != nullptr && QApplication::windowIcon().isNull())
    QApplication::setWindowIcon(windowIcon());

  QPalette strip = form_->图片框1->palette();
  // The gradient runs downwards only, so widening the strip in resizeEvent does not change its
  // look; below 90 the end colour continues.
  QLinearGradient g(0, 0, 0, 90);
  g.setColorAt(0, QColor(255, 255, 255));
  g.setColorAt(1, QColor(214, 228, 246));
  strip.setBrush(QPalette::Window, g);
  form_->图片框1->setPalette(strip);
  // Set on the strip, so the rules reach the buttons inside it and no others.
  form_->图片框1->setStyleSheet(QStringLiteral(
      "QPushButton { border: none; background: transparent; color: #1a4fa0;"
      " text-decoration: underline; }"
      "QPushButton:hover { color: #d04010; }"
      "QToolButton { border: none; background: transparent; border-radius: 6px; }"
      "QToolButton:hover { background: rgba(30, 80, 160, 30); }"));

  // Starts from a copy of the label's own font, which keeps the family; the palettes are handled
  // the same way.
  QFont titleFont = form_->标签标题->font();
  titleFont.setPointSize(20);
  titleFont.setBold(true);
  form_->标签标题->setFont(titleFont);
  QPalette titlePalette = form_->标签标题->palette();
  titlePalette.setColor(QPalette::WindowText, QColor(30, 70, 140));
  form_->标签标题->setPalette(titlePalette);
  QPalette subPalette = form_->标签副标题->palette();
  subPalette.setColor(QPalette::WindowText, QColor(80, 90, 110));
  form_->标签副标题->setPalette(subPalette);

  const std::pair<QToolButton*, StripPicture> pictures[] = {
      {form_->图片疑点说明, StripPicture::Help},
      {form_->图片全局保存, StripPicture::Save},
      {form_->图片框批处理, StripPicture::Batch},
      {form_->图片框计划, StripPicture::Schedule},
  };
  for (const auto& [button, picture] : pictures) {
    button->setIcon(QIcon(DrawStripPicture(picture, 64)));
    // Smaller than the 64 pixels drawn, since QIcon shrinks a pixmap to fit but does not enlarge
    // it.
    button->setIconSize(QSize(56, 56));
    button->setCursor(Qt::PointingHandCursor);
  }
  for (QPushButton* link : {form_->链接疑点说明, form_->链接全局保存, form_->超级链接框批处理,
                            form_->超级链接框计划})
    link->setCursor(Qt::PointingHandCursor);
}

}  // namespace pm
