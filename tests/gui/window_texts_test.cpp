// Every window at its default size shows its texts whole: no caption, label,
// group title or instruction line cut off.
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

#include "batch/category_jobs.h"
#include "batch/site_import_line.h"
#include "gui/batch/batch_tool_window.h"
#include "gui/log_window.h"
#include "gui/scheduler/scheduler_window.h"
#include "gui/shutdown_window.h"
#include "gui/text_list_dialog.h"
#include "gui/tools/pinyin_converter_window.h"
#include "gui/tools/random_text_window.h"
#include "platform/toolkit.h"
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
