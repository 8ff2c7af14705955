// The main window's layout: at its designed size the controls sit where they
// were designed; larger, the site list and the category tree take the room;
// on a small screen (or at twice the scale) nothing is cut off and the start
// button stays in sight.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include "gui/main_window/global_settings_form.h"
#include "gui/main_window/main_window.h"
#include "gui/main_window/run_buttons.h"
#include "run/run_controller.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

class MainWindowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<MainWindow>();
    window_->SetExitAction([](int, bool) {});
    // As the program starts it: with the run's buttons and progress strip.
    ConnectRunButtons(*window_, controller_);
  }
  void TearDown() override {
    ShowRunPhase(RunPhase::Idle);
    window_.reset();
  }
  void ShowAt(int width, int height) {
    window_->show();
    window_->resize(width, height);
    QApplication::processEvents();
  }
  QWidget* Control(const char* name) const { return window_->findChild<QWidget*>(QString::fromUtf8(name)); }
  // A control's rectangle in the window's coordinates.
  QRect InWindow(const char* name) const {
    QWidget* w = Control(name);
    return w == nullptr ? QRect() : QRect(w->mapTo(window_.get(), QPoint(0, 0)), w->size());
  }
  // The part of a control the operator sees without scrolling.
  QRect Seen(const char* name) const {
    QWidget* w = Control(name);
    return w == nullptr ? QRect() : w->visibleRegion().boundingRect();
  }
  QScrollArea* Scroll() const { return window_->findChild<QScrollArea*>(QStringLiteral("滚动区")); }

  test::ScopedScriptedInteractions scripted_;
  test::TempProgramDir dir_{"layout"};
  SiteList sites_;
  RunController controller_{sites_, dir_.Path(), RunHooks{{}, {}, WindowGlobalSettings}};
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowLayoutTest, DesignedSizeKeepsTheDesignedPlaces) {
  ShowAt(998, 676);
  // Where the controls were designed, in the window's coordinates. The site
  // area sits 6 pixels in from the window's left edge (its caption used to
  // touch the edge).
  struct Case {
    const char* name;
    QRect designed;
  };
  const Case cases[] = {
      {"图片框1", {0, 0, 998, 90}},
      {"图片疑点说明", {16, 2, 64, 64}},
      {"图片全局保存", {96, 2, 64, 64}},
      {"图片框批处理", {824, 2, 64, 64}},
      {"超级链接框计划", {904, 64, 80, 24}},
      {"分组框3", {0, 96, 992, 448}},
      {"组合框访问方式", {880, 96, 104, 22}},
      {"按钮上移", {8, 124, 45, 22}},
      {"按钮反启", {136, 146, 61, 22}},
      {"按钮添加", {8, 335, 46, 24}},
      {"按钮清空", {150, 335, 46, 24}},
      {"编辑框域名", {50, 368, 146, 22}},
      {"选择框https", {50, 503, 146, 22}},
      {"分组框发帖选项1", {208, 124, 768, 300}},
      {"组合框关键词方式", {476, 147, 104, 22}},
      {"单选框随机字母", {418, 375, 82, 22}},
      {"按钮读取分类列表", {636, 144, 120, 26}},
      {"树型框", {636, 176, 328, 238}},
      {"分组框发帖选项", {208, 445, 768, 86}},
      {"编辑框文章目录", {286, 467, 286, 22}},
      {"选择框发布后核对", {878, 499, 94, 22}},
      {"单选框同步循环", {12, 554, 212, 22}},
      {"编辑框全局更新数量", {226, 610, 56, 22}},
      {"选择框失败时重复尝试", {306, 582, 150, 22}},
      {"按钮开始更新", {470, 560, 370, 35}},
      {"按钮查看日志", {852, 560, 120, 35}},
      {"按钮预览发布", {852, 600, 120, 28}},
      {"运行进度栏", {8, 646, 982, 24}},
  };
  constexpr int kNear = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect now = InWindow(c.name);
    EXPECT_NEAR(now.x(), c.designed.x(), kNear);
    EXPECT_NEAR(now.y(), c.designed.y(), kNear);
    EXPECT_NEAR(now.width(), c.designed.width(), kNear);
    EXPECT_NEAR(now.height(), c.designed.height(), kNear);
  }
  EXPECT_GE(InWindow("分组框3").x(), 4);
  // The filter box took the top of the site list; its bottom stays.
  const QRect list = InWindow("列表框");
  EXPECT_NEAR(list.bottom(), 74 + 96 + 158, kNear);
  EXPECT_GE(list.top(), InWindow("站点筛选框").bottom());
  // It all fits: no scroll bar.
  EXPECT_FALSE(Scroll()->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(Scroll()->verticalScrollBar()->isVisible());

  // During a run the stop button lies over the row of the add button.
  ShowRunPhase(RunPhase::Running);
  QApplication::processEvents();
  const QRect stop = InWindow("按钮停止更新");
  EXPECT_EQ(stop.topLeft(), InWindow("按钮添加").topLeft());
  EXPECT_GE(stop.right(), InWindow("按钮清空").right());
}

TEST_F(MainWindowLayoutTest, LargerWindowGivesTheRoomToTheListAndTheTree) {
  ShowAt(998, 676);
  const QRect list = InWindow("列表框"), tree = InWindow("树型框"), folder = InWindow("编辑框文章目录");
  const QRect start = InWindow("按钮开始更新");
  ShowAt(1500, 950);
  EXPECT_GT(InWindow("列表框").height(), list.height() + 200);
  EXPECT_GT(InWindow("列表框").width(), list.width() + 50);
  EXPECT_GT(InWindow("树型框").height(), tree.height() + 200);
  EXPECT_GT(InWindow("树型框").width(), tree.width() + 200);
  EXPECT_GT(InWindow("编辑框文章目录").width(), folder.width() + 200);
  // Buttons keep their size; the run controls stay along the bottom, the
  // access method at the site area's caption line, the strip across the top.
  EXPECT_EQ(InWindow("按钮开始更新").size(), start.size());
  EXPECT_GT(InWindow("按钮开始更新").y(), 950 - 130);
  EXPECT_EQ(InWindow("组合框访问方式").right(), InWindow("分组框3").right() - 8);
  EXPECT_EQ(InWindow("组合框访问方式").y(), InWindow("分组框3").y());
  EXPECT_EQ(InWindow("图片框1").width(), 1500);
  EXPECT_EQ(InWindow("标签13").width(), 1500);
}

TEST_F(MainWindowLayoutTest, SmallScreenKeepsTheStartButtonInSightAndCutsNothingOff) {
  // 800 x 470 is what a 1600 x 1000 screen at twice the scale leaves for the
  // window; the smallest size the window takes is smaller still.
  for (const QSize size : {QSize(800, 470), QSize(1, 1)}) {
    SCOPED_TRACE(size.width());
    ShowAt(size.width(), size.height());
    EXPECT_LE(window_->width(), 800);
    EXPECT_LE(window_->height(), 470);
    for (const char* name : {"按钮开始更新", "按钮查看日志", "按钮预览发布"}) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(window_->rect().contains(InWindow(name)));
      EXPECT_EQ(Seen(name).size(), Control(name)->size());
    }
    // The site area scrolls: its content keeps the room the controls need.
    QWidget* content = Scroll()->widget();
    EXPECT_GE(content->width(), content->minimumSizeHint().width());
    EXPECT_GE(content->height(), content->minimumSizeHint().height());
    EXPECT_TRUE(Scroll()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(content->rect().contains(Control("分组框3")->geometry()));
  }
}

}  // namespace
}  // namespace pm
