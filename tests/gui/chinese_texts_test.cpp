// Stock texts in Chinese and window titles as the title bar shows them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "gui/chinese_translations.h"
#include "platform/qt/toolkit_qstring.h"
#include "platform/text.h"

namespace pm {
namespace {

TEST(ChineseTextsTest, StockButtonsOfMessageBoxesAreChinese) {
  ASSERT_TRUE(InstallChineseTranslations(*QCoreApplication::instance()))
      << "Qt's zh_CN translations (qt6-translations-l10n) are missing";
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  // The program's own messages say "点击'确定'按钮": the button must read so.
  EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), QString::fromUtf8("确定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QString::fromUtf8("取消"));
  EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QString::fromUtf8("是")));
  EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QString::fromUtf8("否")));
}

TEST(ChineseTextsTest, WindowTitlesLoseTheirTrailingColon) {
  const std::pair<const char*, const char*> cases[] = {
      {"信息：", "信息"},
      {"Tovrik：", "Tovrik"},
      {"输入作者列表（Users）：", "输入作者列表（Users）"},
      {"批处理工具", "批处理工具"},
      {"更新：完成", "更新：完成"},  // a colon inside stays
      {"Title:", "Title"},
  };
  for (const auto& [caption, shown] : cases) {
    SCOPED_TRACE(caption);
    EXPECT_EQ(ui::WindowTitleText(Gb(caption)), QString::fromUtf8(shown));
  }
}

}  // namespace
}  // namespace pm
