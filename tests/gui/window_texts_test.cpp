// Every window at its default size shows its texts whole: no caption, label,
// group title or instruction line cut off. Shrunk as far as it goes, a window
// still shows every control whole and inside it; enlarged, its lists and text
// areas take the room.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringList>
#include <functional>

#include "batch/category_jobs.h"
#include "batch/site_import_line.h"
#include "gui/batch/batch_tool_window.h"
#include "gui/check/site_check_window.h"
#include "gui/log_window.h"
#include "gui/main_window/main_window_sites.h"
#include "gui/scheduler/scheduler_window.h"
#include "gui/shutdown_window.h"
#include "gui/stats/publish_statistics_window.h"
#include "gui/text_list_dialog.h"
#include "gui/tools/pinyin_converter_window.h"
#include "gui/tools/random_text_window.h"
#include "gui/window_placement.h"
#include "platform/qt/toolkit.h"
#include "support/program_fixture.h"

namespace pm {
namespace {

QString Plain(QString text) { return text.remove(QLatin1Char('&')); }

// The visible texts of `window` that do not fit the room their control has.
std::string ClippedTexts(QWidget* window) {
  QStringList clipped;
  auto report = [&](const QWidget* w, const QString& text) {
    clipped << w->objectName() + QStringLiteral(" (") + QString::number(w->width()) + QLatin1Char('x') +
                   QString::number(w->height()) + QStringLiteral("): ") + text.left(40);
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || w->width() <= 0) continue;
    const QFontMetrics fm = w->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty() || !label->pixmap().isNull()) continue;
      const QSize hint = label->sizeHint();
      const bool fits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                          : label->width() >= hint.width() && label->height() >= fm.height();
      if (!fits) report(w, label->text());
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
      if (check->width() < check->sizeHint().width()) report(w, check->text());
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      if (radio->width() < radio->sizeHint().width()) report(w, radio->text());
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      if (!button->text().isEmpty() && button->width() < fm.horizontalAdvance(Plain(button->text())) + 4)
        report(w, button->text());
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      if (!group->title().isEmpty() && group->width() < fm.horizontalAdvance(Plain(group->title())) + 12)
        report(w, group->title());
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
      // A read-only text without a scroll bar (an instruction) must show every line.
      if (text->isReadOnly() && text->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
          text->verticalScrollBar()->maximum() > 0)
        report(w, text->toPlainText());
    }
  }
  return clipped.join(QLatin1Char('\n')).toStdString();
}

// The named controls of `window` that stick out of it (cut off at its edge).
std::string ControlsOutside(QWidget* window) {
  QStringList outside;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || w->isWindow() || w->objectName().isEmpty() ||
        w->objectName().startsWith(QStringLiteral("qt_")))
      continue;
    if (!window->rect().contains(QRect(w->mapTo(window, QPoint(0, 0)), w->size()))) outside << w->objectName();
  }
  return outside.join(QLatin1Char(' ')).toStdString();
}

class WindowTextsTest : public test::ProgramFixture {
 protected:
  WindowTextsTest() : ProgramFixture("window-texts") {}
  static void Show(QWidget* w) {
    w->show();
    QApplication::processEvents();
  }
};

TEST_F(WindowTextsTest, MainAndToolWindowsShowTheirTextsWhole) {
  Start();
  Show(window_.get());
  EXPECT_EQ(ClippedTexts(window_.get()), "") << "main window";

  BatchToolWindow* batch = OpenMainBatchTools(window_.get(), dir_.Path());
  ASSERT_NE(batch, nullptr);
  Show(batch);
  EXPECT_EQ(ClippedTexts(batch), "") << "batch tools";

  LogWindow log([] {});
  Show(&log);
  EXPECT_EQ(ClippedTexts(&log), "") << "log";

  ShutdownWindow shutdown;
  Show(&shutdown);
  EXPECT_EQ(ClippedTexts(&shutdown), "") << "shutdown";

  PinyinConverterWindow pinyin(window_.get(), ConfigStore::Main());
  Show(&pinyin);
  EXPECT_EQ(ClippedTexts(&pinyin), "") << "pinyin converter";

  RandomTextWindow random(window_.get(), ConfigStore::Main());
  Show(&random);
  EXPECT_EQ(ClippedTexts(&random), "") << "random text";

  MainWindowRunStarter runs([](bool) {});
  SchedulerWindow scheduler(window_.get(), dir_.Path(), ConfigStore::Main(), runs);
  Show(&scheduler);
  EXPECT_EQ(ClippedTexts(&scheduler), "") << "scheduler";

  MainWindowSites sites(dir_.Path());
  SiteCheckWindow check(window_.get(), sites);
  Show(&check);
  EXPECT_EQ(ClippedTexts(&check), "") << "site check";

  PublishStatisticsWindow statistics(window_.get(), dir_.Path());
  Show(&statistics);
  EXPECT_EQ(ClippedTexts(&statistics), "") << "statistics";
}

// The windows besides the main window, each with the controls that should
// take the room it gains (none: it only spreads out).
struct ToolWindow {
  const char* what;
  QWidget* window;
  std::vector<const char*> roomTakers;
};

class ToolWindowLayoutTest : public WindowTextsTest {
 protected:
  void SetUp() override {
    WindowTextsTest::SetUp();
    Start();
    batch_ = OpenMainBatchTools(window_.get(), dir_.Path());
    ASSERT_NE(batch_, nullptr);
    ui::TextListRequest request;
    request.prompt = SiteImportPrompt();
    request.inputMode = true;
    request.areaWidth = 700;
    list_ = std::make_unique<TextListDialog>(request, nullptr);
  }

  std::vector<ToolWindow> Windows() {
    return {
        {"batch tools", batch_, {}},
        {"log", &log_, {"列表框"}},
        {"shutdown", &shutdown_, {}},
        {"pinyin converter", &pinyin_, {"编辑框汉字", "编辑框结果"}},
        {"random text", &random_, {"编辑框结果"}},
        {"scheduler", &scheduler_, {"列表框计划列表"}},
        {"text list", list_.get(), {"编辑框正文"}},
        {"site check", &check_, {"列表框检测结果"}},
        {"statistics", &statistics_, {"分隔条"}},
    };
  }

  BatchToolWindow* batch_ = nullptr;
  LogWindow log_{[] {}};
  ShutdownWindow shutdown_;
  PinyinConverterWindow pinyin_{nullptr, ConfigStore::Main()};
  RandomTextWindow random_{nullptr, ConfigStore::Main()};
  MainWindowRunStarter runs_{[](bool) {}};
  SchedulerWindow scheduler_{nullptr, dir_.Path(), ConfigStore::Main(), runs_};
  std::unique_ptr<TextListDialog> list_;
  MainWindowSites sites_{dir_.Path()};
  SiteCheckWindow check_{nullptr, sites_};
  PublishStatisticsWindow statistics_{nullptr, dir_.Path()};
};

TEST_F(ToolWindowLayoutTest, ShrunkAsFarAsTheyGoTheyCutNothingOffAndFitAScreenAtDoubleScale) {
  for (const ToolWindow& t : Windows()) {
    SCOPED_TRACE(t.what);
    Show(t.window);
    t.window->resize(1, 1);  // as far as the window lets it
    QApplication::processEvents();
    const QSize least = t.window->size();
    EXPECT_EQ(ClippedTexts(t.window), "");
    EXPECT_EQ(ControlsOutside(t.window), "");
    // At scale factor 2 a 1600 x 1000 screen is 800 x 500 to the window,
    // less its title bar: the whole window fits, every button in reach.
    EXPECT_LE(least.width(), 800) << least.width() << "x" << least.height();
    EXPECT_LE(least.height(), 470) << least.width() << "x" << least.height();
    t.window->hide();
  }
}

TEST_F(ToolWindowLayoutTest, EnlargedTheirListsAndTextAreasTakeTheRoom) {
  const QSize more(300, 200);
  for (const ToolWindow& t : Windows()) {
    SCOPED_TRACE(t.what);
    Show(t.window);
    std::vector<QSize> before;
    for (const char* name : t.roomTakers) before.push_back(t.window->findChild<QWidget*>(QString::fromUtf8(name))->size());
    t.window->resize(t.window->size() + more);
    QApplication::processEvents();
    int grownHeight = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      const QSize now = t.window->findChild<QWidget*>(QString::fromUtf8(t.roomTakers[i]))->size();
      EXPECT_EQ(now.width() - before[i].width(), more.width()) << t.roomTakers[i];
      grownHeight += now.height() - before[i].height();
    }
    // All of it (more where a wider window wraps an instruction into fewer lines).
    if (!before.empty()) {
      EXPECT_GE(grownHeight, more.height());
    }
    EXPECT_EQ(ClippedTexts(t.window), "");
    EXPECT_EQ(ControlsOutside(t.window), "");
    t.window->hide();
  }
}

TEST_F(WindowTextsTest, InstructionsOfTheListDialogsShowEveryLine) {
  // The two longest instructions, in the dialog sized as their tools open it.
  struct Case {
    const char* what;
    Text prompt;
    int areaWidth;
  };
  const Case cases[] = {{"site import", SiteImportPrompt(), 700}, {"category list", CategoryListPrompt(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::TextListRequest request;
    request.prompt = c.prompt;
    request.inputMode = true;
    request.areaWidth = c.areaWidth;
    TextListDialog dialog(request, nullptr);
    Show(&dialog);
    EXPECT_EQ(ClippedTexts(&dialog), "");
  }
}

}  // namespace
}  // namespace pm
