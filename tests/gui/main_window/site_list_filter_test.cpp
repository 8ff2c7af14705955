// The filter box above the site list, used as the operator uses it: typed
// into, then rows clicked where they are drawn. The filter changes what the
// list shows, never which sites an action reaches.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "gui/main_window/site_list_editing.h"
#include "platform/charset.h"
#include "platform/window_names.h"
#include "support/program_fixture.h"

namespace pm {
namespace {

using ui::Ui;

Text W() { return Gb(ui::names::kMainWindow); }

class SiteListFilterTest : public test::ProgramFixture {
 protected:
  SiteListFilterTest() : ProgramFixture("pm-filter") {}

  // Ten sites; every third one a shop, one with a Chinese user name.
  void StartWithSites() {
    Start();
    for (int n = 1; n <= 10; ++n) {
      const std::string domain = (n % 3 == 0 ? "Shop" : "news") + std::to_string(n) + ".example.com";
      Ui().SetText(W(), Gb("编辑框域名"), Gb(domain.c_str()));
      Ui().SetText(W(), Gb("编辑框用户"), Gb(n == 5 ? "编辑部" : "admin"));
      Ui().SetText(W(), Gb("编辑框密码"), Gb("pw"));
      ASSERT_EQ(StoreFormIntoSite(false), n - 1);
    }
    window_->show();
    QApplication::processEvents();
  }
  QListWidget* List() const { return window_->findChild<QListWidget*>(QStringLiteral("列表框")); }
  QLineEdit* Box() const { return window_->findChild<QLineEdit*>(QStringLiteral("站点筛选框")); }

  // Keys for Latin text; Chinese comes from an input method, as a commit.
  void Type(const QString& text) {
    Box()->clear();
    for (const QChar c : text) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(Box(), c.toLatin1());
      } else {
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(Box(), &commit);
      }
    }
    QApplication::processEvents();
  }
  // The labels the list shows, top to bottom.
  std::vector<std::string> Shown() const {
    std::vector<std::string> shown;
    for (int row = 0; row < List()->count(); ++row)
      if (!List()->isRowHidden(row)) shown.push_back(List()->item(row)->text().toStdString());
    return shown;
  }
  // The row drawn at the `index`-th visible place of the list.
  QListWidgetItem* VisibleItem(int index) const {
    for (int row = 0; row < List()->count(); ++row)
      if (!List()->isRowHidden(row) && index-- == 0) return List()->item(row);
    return nullptr;
  }
  // A mouse click on the middle of the row's label, or on its tick box.
  void ClickLabel(QListWidgetItem* item) {
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(item).center());
    QApplication::processEvents();
  }
  void ClickTickBox(QListWidgetItem* item) {
    QStyleOptionViewItem option;
    option.initFrom(List()->viewport());
    option.rect = List()->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QPoint at = List()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, List()).center();
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
  }
  static std::string Caption() {
    const std::string caption = GbToUtf8(Ui().GetText(W(), Gb("分组框3")));
    return caption.substr(0, caption.find(' '));
  }
  static std::vector<bool> Enabled() {
    std::vector<bool> enabled;
    for (int n = 1; n <= SiteList::Main().Count(); ++n) enabled.push_back(SiteList::Main().Config(n).enabled);
    return enabled;
  }
};

TEST_F(SiteListFilterTest, ShowsTheRowsWhoseLabelHoldsTheTextAndCountsThem) {
  StartWithSites();
  struct Case {
    const char* typed;
    std::vector<std::string> shown;
    const char* caption;
  };
  const Case cases[] = {
      {"shop", {"Shop3.example.com(admin)", "Shop6.example.com(admin)", "Shop9.example.com(admin)"}, "网站列表(3/10)"},
      {"SHOP6", {"Shop6.example.com(admin)"}, "网站列表(1/10)"},  // any case
      {"编辑", {"news5.example.com(编辑部)"}, "网站列表(1/10)"},   // any part, Chinese too
      {" 9.ex ", {"Shop9.example.com(admin)"}, "网站列表(1/10)"},  // spaces around do not count
      {"nowhere", {}, "网站列表(0/10)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(QString::fromUtf8(c.typed));
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Caption(), c.caption);
  }
  // A filter that lets nothing through says so where the rows would be.
  auto* hint = window_->findChild<QLabel*>(QStringLiteral("标签空列表提示"));
  EXPECT_TRUE(hint->isVisible());
  EXPECT_TRUE(hint->text().contains(QStringLiteral("nowhere")));

  // Escape in the box (like its clear button) empties it: every row shows again.
  window_->activateWindow();
  Box()->setFocus();
  QTest::keyClick(Box(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(Box()->text().isEmpty());
  EXPECT_EQ(Shown().size(), 10u);
  EXPECT_EQ(Caption(), "网站列表(10)");
  EXPECT_FALSE(hint->isVisible());
}

TEST_F(SiteListFilterTest, ClicksOnFilteredRowsReachTheirSitesAndActionsReachAll) {
  StartWithSites();
  window_->activateWindow();
  QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);  // Ctrl+F: to the filter box
  EXPECT_EQ(QApplication::focusWidget(), Box());
  Type(QStringLiteral("shop"));

  // A click on the second row shown selects its site (Shop6, the sixth site).
  ClickLabel(VisibleItem(1));
  EXPECT_EQ(List()->currentRow(), 5);
  EXPECT_EQ(GbToUtf8(Ui().GetText(W(), Gb("编辑框域名"))), "Shop6.example.com");

  // Its tick box unticks that site only, in the list and in the file.
  ClickTickBox(VisibleItem(1));
  std::vector<bool> expected(10, true);
  expected[5] = false;
  EXPECT_EQ(Enabled(), expected);
  EXPECT_EQ(List()->item(5)->checkState(), Qt::Unchecked);

  // "-" and "+" tick all sites, the hidden ones too: the filter only shows.
  QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("按钮不启")), Qt::LeftButton);
  EXPECT_EQ(Enabled(), std::vector<bool>(10, false));
  QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("按钮启用")), Qt::LeftButton);
  EXPECT_EQ(Enabled(), std::vector<bool>(10, true));

  // Narrowed further, the selected site goes out of sight but stays the
  // selected one (the form and the batch tools' "当前网站" keep it).
  Type(QStringLiteral("shop9"));
  EXPECT_EQ(List()->currentRow(), 5);
  EXPECT_EQ(GbToUtf8(Ui().GetText(W(), Gb("编辑框域名"))), "Shop6.example.com");
  ClickLabel(VisibleItem(0));
  EXPECT_EQ(List()->currentRow(), 8);

  Type(QString());
  EXPECT_EQ(Shown().size(), 10u);
  EXPECT_EQ(List()->currentRow(), 8);
  EXPECT_EQ(Enabled(), std::vector<bool>(10, true));
}

TEST_F(SiteListFilterTest, RowsAddedOrRenamedWhileFilteredFollowTheFilter) {
  StartWithSites();
  Type(QStringLiteral("shop"));
  auto add = [](const char* domain) {
    Ui().SetText(W(), Gb("编辑框域名"), Gb(domain));
    return StoreFormIntoSite(false);
  };
  // A new site shows when it matches, and is counted either way.
  EXPECT_EQ(add("shop11.example.com"), 10);
  EXPECT_EQ(add("blog12.example.com"), 11);
  EXPECT_EQ(Shown().size(), 4u);
  EXPECT_FALSE(List()->isRowHidden(10));
  EXPECT_TRUE(List()->isRowHidden(11));
  EXPECT_EQ(Caption(), "网站列表(4/12)");

  // A shown site renamed out of the filter goes out of sight.
  ClickLabel(List()->item(2));
  Ui().SetText(W(), Gb("编辑框域名"), Gb("blog3.example.com"));
  ASSERT_EQ(StoreFormIntoSite(true), 2);
  EXPECT_TRUE(List()->isRowHidden(2));
  EXPECT_EQ(Caption(), "网站列表(3/12)");

  // Deleting a shown site (deletion asks first: the default answer is OK).
  ClickLabel(List()->item(5));
  QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("按钮删除")), Qt::LeftButton);
  EXPECT_EQ(Caption(), "网站列表(2/11)");
  ClearSites();
  EXPECT_EQ(Caption(), "网站列表(0/0)");  // the box still filters
}

}  // namespace
}  // namespace pm
