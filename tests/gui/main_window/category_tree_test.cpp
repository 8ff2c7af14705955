// The category tree and its buttons in a window, against the fake TWCMS:
// reading, the tick rules, the three buttons, the category page, and the
// tree's part of storing and showing a site.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/main_window/category_tree_hooks.h"
#include "gui/main_window/main_window.h"
#include "gui/main_window/category_reader.h"
#include "gui/main_window/category_tree.h"
#include "config/config_store.h"
#include "gui/main_window/site_list_editing.h"
#include "platform/charset.h"
#include "platform/window_names.h"
#include "run/run_controller.h"
#include "support/fake_twcms.h"
#include "support/program_fixture.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"
#include "support/test_clock.h"
#include "support/test_event_pump.h"
#include "twcms/twcms_test_support.h"
#include "gui/main_window/global_settings_form.h"

namespace pm::test {
namespace {

using ui::TreeItem;
using ui::Ui;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

std::string ToGbkIf(FakeCharset charset, const std::string& utf8) {
  return charset == FakeCharset::Gbk ? Utf8ToGb(utf8) : utf8;
}

// The part of the main window the tree lives in: the tree, its four buttons,
// the domain box and the access method.
class CategoryTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->setObjectName(Q(ui::names::kMainWindow));
    window_->resize(400, 400);
    tree_ = new QTreeWidget(window_.get());
    tree_->setObjectName(Q("树型框"));
    tree_->setHeaderHidden(true);
    tree_->setGeometry(0, 40, 380, 340);
    int x = 0;
    for (auto [name, caption] : {std::pair{"按钮读取分类列表", "读取分类列表"}, std::pair{"按钮全选", "+"},
                                 std::pair{"按钮不选", "-"}, std::pair{"按钮反选", "+ -"}}) {
      auto* b = new QPushButton(Q(caption), window_.get());
      b->setObjectName(Q(name));
      b->setGeometry(x, 0, 90, 26);
      x += 95;
    }
    domain_ = new QLineEdit(window_.get());
    domain_->setObjectName(Q("编辑框域名"));
    domain_->move(0, 390);
    Ui().RegisterWindow(window_.get());
    ConnectCategoryTree(window_.get(), {[this] { return Text(dir_.Path()); }, [this] { return session_(); }});
    window_->show();
  }

  static Text W() { return Gb(ui::names::kMainWindow); }
  static Text T() { return Gb("树型框"); }
  QPushButton* Button(const char* name) const { return window_->findChild<QPushButton*>(Q(name)); }
  Text Caption() const { return Ui().GetText(W(), Gb("按钮读取分类列表")); }

  void UseSite(const FakeTwcms& site) {
    // Method 2: the caller waits without dispatching, so pump calls come from the reader only.
    session_ = [&site] { return SessionFor(site, 1); };
  }

  // "caption/check" per item, indented by level; captions in UTF-8.
  std::string Tree() const {
    std::string out;
    for (const TreeItem& item : Ui().TreeItems(W(), T())) {
      if (!out.empty()) out += " ";
      out += std::string(static_cast<std::size_t>(item.level), '.') + GbToUtf8(item.caption) + "/" +
             std::to_string(item.check) + (item.image == 1 ? "#" : "");
    }
    return out;
  }
  std::vector<int> Checks() const {
    std::vector<int> checks;
    for (const TreeItem& item : Ui().TreeItems(W(), T())) checks.push_back(item.check);
    return checks;
  }

  QTreeWidgetItem* Item(int index) const {
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it)
      if (index-- == 0) return *it;
    return nullptr;
  }
  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent event(type, pos, tree_->viewport()->mapToGlobal(pos), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(tree_->viewport(), &event);
  }
  // A click on the item's text, as the operator chooses a category.
  void ClickItem(int index, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint pos = tree_->visualItemRect(Item(index)).center() + QPoint(30, 0);
    Mouse(QEvent::MouseButtonPress, pos, button);
    Mouse(QEvent::MouseButtonRelease, pos, button);
  }
  void DoubleClickItem(int index) {
    const QPoint pos = tree_->visualItemRect(Item(index)).center() + QPoint(30, 0);
    Mouse(QEvent::MouseButtonPress, pos);
    Mouse(QEvent::MouseButtonRelease, pos);
    Mouse(QEvent::MouseButtonDblClick, pos);
    Mouse(QEvent::MouseButtonRelease, pos);
  }
  // A click on the item's tick box (where one would be for an item without).
  void ClickTickBox(int index) {
    QTreeWidgetItem* item = Item(index);
    QStyleOptionViewItem option;
    option.initFrom(tree_->viewport());
    option.rect = tree_->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                      QStyleOptionViewItem::HasDecoration;
    option.decorationSize = tree_->iconSize().isValid() ? tree_->iconSize() : QSize(16, 16);
    const QPoint pos = tree_->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree_).center();
    Mouse(QEvent::MouseButtonPress, pos);
    Mouse(QEvent::MouseButtonRelease, pos);
  }
  void PressSpace() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(tree_, &press);
    QApplication::sendEvent(tree_, &release);
  }
  void Fill(const std::vector<TreeItem>& items) {
    Ui().SetTreeItems(W(), T(), items);
    ApplyTreeStyles();
  }

  ScopedScriptedInteractions scripted_;
  TestClock clock_;
  TempProgramDir dir_;
  std::unique_ptr<QWidget> window_;
  QTreeWidget* tree_ = nullptr;
  QLineEdit* domain_ = nullptr;
  std::function<AdminSession()> session_;
};

// A small tree: A, B under A, the channel C, D under C, E.
std::vector<TreeItem> Small() {
  return {{"A[1]", 1, 0, 0, 0}, {"B[2]", 2, 0, 0, 1}, {"C[3]", 3, 1, 2, 0}, {"D[4]", 4, 0, 0, 1}, {"E[5]", 5, 0, 0, 0}};
}

TEST_F(CategoryTreeTest, ReadingBuildsTheTreeAndKeepsTicksAndSelectionAcrossAReRead) {
  for (FakeCharset charset : {FakeCharset::Utf8, FakeCharset::Gbk}) {
    SCOPED_TRACE(charset == FakeCharset::Gbk ? "GBK" : "UTF-8");
    FakeTwcms site({.charset = charset});
    const int news = site.AddCategory("新闻");
    const int home = site.AddCategory("国内", news);
    site.AddCategory("北京&上海", home);
    const int channel = site.AddCategory("频道", 0, true);
    site.AddCategory("体育", channel);
    site.Start();
    UseSite(site);
    Ui().ClearTree(W(), T());

    std::vector<Text> captions;
    TestEventPump pump([&] { captions.push_back(Caption()); });
    const auto slept = clock_.SleptMs();
    Button("按钮读取分类列表")->click();
    EXPECT_EQ(Tree(), "新闻[1]/0 .国内[2]/0 ..北京&上海[3]/0 频道[4]/2# .体育[5]/0");
    EXPECT_EQ(captions.front(), Gb("正在读取分类列表.."));
    EXPECT_EQ(captions.back(), Gb("读取完成"));
    EXPECT_EQ(clock_.SleptMs() - slept, 1000);
    EXPECT_EQ(Caption(), Gb("读取分类列表"));
    EXPECT_EQ(scripted_->CountOf("MessageBox"), 0);

    // Tick 北京&上海 and 体育, select 体育, read a changed list: 3 is a
    // channel now, 2 and 4 are gone, 9 and 10 are new.
    Ui().SetTreeItemCheck(W(), T(), 2, 1);
    Ui().SetTreeItemCheck(W(), T(), 4, 1);
    Ui().SetTreeSelectedItem(W(), T(), 4);
    site.SetFault("article-add",
                  FakeFault::Answer(ToGbkIf(charset,
                                            "<select name=\"cid\" id=\"cid\"><option value=\"0\">选择分类</option>"
                                            "<option value=\"1\">|─新闻</option>"
                                            "<option value=\"3\" disabled=\"disabled\">\u3000|─北京&amp;上海</option>"
                                            "<option value=\"9\">|─新的</option><option value=\"5\">|─体育</option>"
                                            "<option value=\"10\">|─其他</option></select>")));
    Button("按钮读取分类列表")->click();
    EXPECT_EQ(Tree(), "新闻[1]/0 .北京&上海[3]/2# 新的[9]/0 体育[5]/1 其他[10]/0");
    EXPECT_EQ(Ui().TreeSelectedItem(W(), T()), 4) << "the selected index, not the category";
  }
}

TEST_F(CategoryTreeTest, ASecondPressStopsTheReadingAndKeepsWhatWasRead) {
  FakeTwcms site;
  for (const char* name : {"A", "B", "C", "D"}) site.AddCategory(name);
  site.Start();
  UseSite(site);

  // Pump calls: after the login, after the page, then before each option
  // (the prompt first). The press comes before the option of B.
  int calls = 0;
  std::vector<Text> captions;
  TestEventPump pump([&] {
    if (++calls == 5) {
      Button("按钮读取分类列表")->click();
      captions.push_back(Caption());
    }
  });
  Button("按钮读取分类列表")->click();
  EXPECT_EQ(captions, (std::vector<Text>{Gb("正在停止..")}));
  EXPECT_EQ(Tree(), "A[1]/0");
  EXPECT_EQ(Caption(), Gb("读取分类列表"));

  // Stopped while the page is on its way: the tree stays as it was.
  calls = 0;
  TestEventPump early([&] {
    if (++calls == 1) Button("按钮读取分类列表")->click();
  });
  site.ClearRequests();
  Button("按钮读取分类列表")->click();
  EXPECT_TRUE(site.RequestsTo("article-add").empty());
  EXPECT_EQ(Tree(), "A[1]/0");
  EXPECT_EQ(Caption(), Gb("读取分类列表"));
}

TEST_F(CategoryTreeTest, AFailedLoginLeavesTheTreeWithTheMessageOrSilently) {
  FakeTwcms site({.password = "secret"});
  site.AddCategory("A");
  site.Start();
  session_ = [&] {
    AdminSession s = SessionFor(site, 1);
    s.password = "wrong";
    return s;
  };
  Fill(Small());
  EXPECT_FALSE(ReadCategoryListUsing(false, dir_.Path(), session_));
  ASSERT_EQ(scripted_->CountOf("MessageBox"), 1);
  // The site's own words first.
  EXPECT_EQ(scripted_->LastMessage(),
            Gb("网站显示：啊哦，帐号或密码不正确！\r\n\r\n"
               "登录失败，请检查是否正确填写了域名、用户名和密码，检查是否已关闭后台验证码\r\n\r\n"
               "失败记录已保存到软件目录下的【登录失败.htm】中，请将它发送给Tovrik分析"));
  EXPECT_EQ(Ui().TreeItems(W(), T()), Small());
  EXPECT_TRUE(dir_.Exists("登录失败.htm"));
  EXPECT_EQ(clock_.SleptMs(), 0) << "no pause after a failed login";
  EXPECT_EQ(Caption(), Gb("读取分类列表"));

  // Silent (the batch tools): the stored tree stays too, and no message.
  EXPECT_FALSE(ReadCategoryListUsing(true, dir_.Path(), session_));
  EXPECT_EQ(scripted_->CountOf("MessageBox"), 1);
  EXPECT_EQ(Ui().TreeItems(W(), T()), Small());
  EXPECT_EQ(Caption(), Gb("读取分类列表"));
}

TEST_F(CategoryTreeTest, APageWithoutTheDropDownKeepsTheTreeAnEmptyDropDownEmptiesIt) {
  FakeTwcms site;
  site.Start();
  UseSite(site);
  struct Case {
    const char* page;
    bool read;  // a site without categories, as against an error page or no answer
  };
  for (const Case& c : {Case{"<html><body>TWCMS</body></html>", false}, Case{"", false},
                        Case{"<select name=\"cid\"></select>", true},
                        Case{"<select id=\"cid\"><option value=\"0\">请选择</option></select>", true}}) {
    SCOPED_TRACE(c.page);
    Fill(Small());
    Ui().ProcessEvents();  // what filling the tree set off has run
    const auto before = Ui().TreeItems(W(), T());
    site.SetFault("article-add", FakeFault::Answer(c.page));
    EXPECT_EQ(ReadCategoryListUsing(true, dir_.Path(), session_), c.read);
    if (c.read) {
      EXPECT_EQ(Ui().TreeItemCount(W(), T()), 0);
    } else {
      EXPECT_EQ(Ui().TreeItems(W(), T()), before);
    }
  }
  EXPECT_EQ(scripted_->CountOf("MessageBox"), 0);
  // Not silent: the failed page is told.
  site.SetFault("article-add", FakeFault::Answer(""));
  EXPECT_FALSE(ReadCategoryListUsing(false, dir_.Path(), session_));
  EXPECT_EQ(scripted_->LastMessage(), Gb("没有读到分类页面（网站没有回应或返回了错误页面），分类列表保持不变"));
}

TEST_F(CategoryTreeTest, ClickingMovesTheTickWhileAtMostOneIsTicked) {
  Fill(Small());
  ClickItem(0);
  EXPECT_EQ(Checks(), (std::vector<int>{1, 0, 2, 0, 0}));
  ClickItem(1);
  EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 2, 0, 0}));
  ClickItem(2);  // a channel: selected, nothing ticked
  EXPECT_EQ(Ui().TreeSelectedItem(W(), T()), 2);
  EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 2, 0, 0}));
  ClickTickBox(3);  // ticking by the box does not move the tick
  EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 2, 1, 0}));
  ClickItem(4);  // two ticked: clicking only selects
  EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 2, 1, 0}));
  EXPECT_EQ(Ui().TreeSelectedItem(W(), T()), 4);
  ClickTickBox(4);
  ClickTickBox(1);
  EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 2, 1, 1}));
}

TEST_F(CategoryTreeTest, AChannelCanNeverBeTicked) {
  Fill(Small());
  ClickTickBox(2);
  Ui().SetTreeSelectedItem(W(), T(), 2);
  PressSpace();
  EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 2, 0, 0}));
  Ui().SetTreeItemCheck(W(), T(), 2, 1);
  EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 2, 0, 0}));
  EXPECT_FALSE(Item(2)->data(0, Qt::CheckStateRole).isValid()) << "no tick box shown";
  // The space key does tick a category that takes articles.
  Ui().SetTreeSelectedItem(W(), T(), 3);
  PressSpace();
  EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 2, 1, 0}));
}

TEST_F(CategoryTreeTest, TheThreeButtonsTickUntickAndInvert) {
  // 3 and 5 ticked, 4 not; the channel 2 has no tick box.
  Fill({{"a[1]", 1, 0, 0, 0}, {"b[2]", 2, 1, 2, 0}, {"c[3]", 3, 0, 1, 1}, {"d[4]", 4, 0, 0, 1}, {"e[5]", 5, 0, 1, 0}});
  Button("按钮反选")->click();
  EXPECT_EQ(Checks(), (std::vector<int>{1, 2, 0, 1, 0}));
  Button("按钮全选")->click();
  EXPECT_EQ(Checks(), (std::vector<int>{1, 2, 1, 1, 1}));
  Button("按钮不选")->click();
  EXPECT_EQ(Checks(), (std::vector<int>{0, 2, 0, 0, 0}));
  EXPECT_FALSE(Item(1)->data(0, Qt::CheckStateRole).isValid());
}

TEST_F(CategoryTreeTest, TheCategoryPageOpensOnTheFormsBareDomainWithTheSchemeTypedOrTheHttpsBox) {
  Fill(Small());
  domain_->setText(Q("HTTPS://www.站点.com:8080//"));
  ClickItem(4, Qt::RightButton);  // nothing selected yet: nothing to open
  EXPECT_EQ(scripted_->CountOf("OpenUrl"), 0);
  DoubleClickItem(3);
  Ui().SetTreeSelectedItem(W(), T(), 1);
  ClickItem(4, Qt::RightButton);  // the right button opens the selected item, selecting nothing
  const auto calls = scripted_->CallsOf("OpenUrl");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args, TextList{Gb("https://www.站点.com:8080/index.php?cate--cid-4.html")});
  EXPECT_EQ(calls[1].args, TextList{Gb("https://www.站点.com:8080/index.php?cate--cid-2.html")});
  EXPECT_EQ(Ui().TreeSelectedItem(W(), T()), 1);
  // Without a scheme typed, the HTTPS box decides (this window has none: off).
  for (const char* typed : {"http://www.站点.com", "www.站点.com"}) {
    domain_->setText(Q(typed));
    ClickItem(4, Qt::RightButton);
    EXPECT_EQ(scripted_->CallsOf("OpenUrl").back().args,
              TextList{Gb("http://www.站点.com/index.php?cate--cid-2.html")});
  }
}

TEST_F(CategoryTreeTest, StoringAndShowingASiteCarriesTheTreeIdsInTreeOrderAndSelection) {
  Fill({{"x[12]", 12, 0, 1, 0}, {"y[7]", 7, 0, 1, 1}, {"c[3]", 3, 1, 2, 0}, {"z[8]", 8, 0, 0, 1}});
  Ui().SetTreeSelectedItem(W(), T(), 3);
  SiteConfig site;
  StoreCategoryTreeInto(site);
  EXPECT_EQ(site.chosenCategoryIds, "12,7");
  EXPECT_EQ(site.categorySelection, 3);
  const std::vector<TreeItem> stored = Ui().TreeItems(W(), T());

  // Another site with an empty tree, then the first again: nothing moves,
  // although one item is ticked when the selection comes back.
  SiteConfig empty;
  empty.categorySelection = -1;
  ShowCategoryTreeOf(empty);
  EXPECT_EQ(Ui().TreeItemCount(W(), T()), 0);
  SiteConfig stored2;
  StoreCategoryTreeInto(stored2);
  EXPECT_EQ(stored2.categoryTreeData, "");
  EXPECT_EQ(stored2.chosenCategoryIds, "");
  EXPECT_EQ(stored2.categorySelection, -1);

  Button("按钮不选")->click();
  Ui().SetTreeItems(W(), T(), {{"only[1]", 1, 0, 1, 0}, {"other[2]", 2, 0, 0, 0}});
  ShowCategoryTreeOf(site);
  EXPECT_EQ(Ui().TreeItems(W(), T()), stored);
  EXPECT_EQ(Ui().TreeSelectedItem(W(), T()), 3);
  EXPECT_EQ(Ui().GetTreeStyle(W(), T()), (ui::TreeStyle{true, true}));

  // A damaged block shows an empty tree.
  site.categoryTreeData[site.categoryTreeData.size() / 2] ^= 0x20;
  ShowCategoryTreeOf(site);
  EXPECT_EQ(Ui().TreeItemCount(W(), T()), 0);
}

// The whole way through the main window: read, tick, modify, close, start
// again, run.
class CategoryTreeInMainWindowTest : public ProgramFixture {
 protected:
  CategoryTreeInMainWindowTest() : ProgramFixture("pm-categories") {}
  void Press(const char* button) { window_->findChild<QPushButton*>(Q(button))->click(); }
  static Text W() { return Gb(ui::names::kMainWindow); }
  static Text T() { return Gb("树型框"); }

  TestClock clock_;
};

TEST_F(CategoryTreeInMainWindowTest, ReadTickModifyRestartAndARunPublishesIntoTheTickedCategories) {
  FakeTwcms site({.charset = FakeCharset::Gbk});
  const int news = site.AddCategory("新闻");
  site.AddCategory("国内", news);
  const int channel = site.AddCategory("频道", 0, true);
  site.AddCategory("体育", channel);
  site.Start();

  Start();
  EXPECT_EQ(Ui().GetTreeStyle(W(), T()), (ui::TreeStyle{true, true}));
  Ui().SetText(W(), Gb("编辑框域名"), "http://" + site.Domain() + "/");
  Ui().SetText(W(), Gb("编辑框用户"), "admin");
  Ui().SetText(W(), Gb("编辑框密码"), "admin888");
  Ui().SetCurrentIndex(W(), Gb("组合框编码"), 1);
  std::filesystem::create_directories(dir_.OsFile("articles"));
  for (int i = 1; i <= 4; ++i)
    dir_.Write("articles/a" + std::to_string(i) + ".txt", "第" + std::to_string(i) + "篇文章的内容，中国人民的生活。");
  Ui().SetText(W(), Gb("编辑框文章目录"), dir_.GbFile("articles"));
  Ui().SetText(W(), Gb("编辑框文件过滤"), "*.txt");
  ASSERT_EQ(StoreFormIntoSite(false), 0);

  Press("按钮读取分类列表");
  ASSERT_EQ(Ui().TreeItemCount(W(), T()), 4);
  EXPECT_EQ(Ui().GetTreeItem(W(), T(), 2), (TreeItem{Gb("频道[3]"), 3, 1, 2, 0}));
  Ui().SetTreeItemCheck(W(), T(), 3, 1);
  Ui().SetTreeItemCheck(W(), T(), 1, 1);
  Ui().SetTreeSelectedItem(W(), T(), 3);
  // Until the form is stored, the site keeps what it had.
  EXPECT_EQ(SiteList::Main().Config(1).chosenCategoryIds, "");

  Press("按钮修改");
  EXPECT_EQ(SiteList::Main().Config(1).chosenCategoryIds, "2,4");
  EXPECT_EQ(SiteList::Main().Config(1).categorySelection, 3);
  const std::vector<TreeItem> shown = Ui().TreeItems(W(), T());

  ASSERT_TRUE(window_->CloseMainWindow());
  Stop();
  Start();
  ASSERT_EQ(SiteList::Main().Count(), 1);
  EXPECT_EQ(SiteList::Main().Config(1).chosenCategoryIds, "2,4");
  EXPECT_EQ(Ui().TreeItems(W(), T()), shown);
  EXPECT_EQ(Ui().TreeSelectedItem(W(), T()), 3);

  // A run publishes into the ticked categories only.
  RunController run(SiteList::Main(), dir_.Path(), RunHooks{{}, {}, WindowGlobalSettings});
  run.SetListingMethod(ListingMethod::Pattern);
  run.StartOrStopRun();
  QApplication::processEvents();
  ASSERT_EQ(site.Articles().size(), 4u);
  for (const FakeArticle& a : site.Articles()) EXPECT_TRUE(a.cid == 2 || a.cid == 4) << a.cid;
}

}  // namespace
}  // namespace pm::test
