// The batch tools on the program's main window: its site list, site form
// and category tree, against fake sites.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "gui/batch/batch_tool_window.h"
#include "gui/main_window/main_window.h"
#include "config/config_store.h"
#include "config/site_config.h"
#include "gui/main_window/site_list_editing.h"
#include "platform/charset.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "support/fake_twcms.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"
#include "support/test_event_pump.h"

namespace pm {
namespace {

using ui::Ui;

Text M() { return Gb(ui::names::kMainWindow); }
Text B() { return Gb(ui::names::kBatchWindow); }

// Three fake sites entered through the real form, with the batch window opened by its link. The
// site list and the settings are shared by the whole process, so they are cleared before and after
// each test.
class BatchOnMainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    SiteList::Main().Clear();
    ASSERT_TRUE(ConfigStore::Main().Open(MainConfigPath(dir_.Path())));
    window_ = std::make_unique<MainWindow>(dir_.Path());
    // Replaced by an action that does nothing, so that an exit asked for by the window has no
    // effect on the test process.
    window_->SetExitAction([](int, bool) {});
    for (auto& f : fakes_) {
      f.Start();
      Fill(f.Domain(), "admin888");
      ASSERT_GE(StoreFormIntoSite(false), 0);
    }
    window_->findChild<QAbstractButton*>(QString::fromUtf8("超级链接框批处理"))->click();
    ASSERT_TRUE(Ui().GetVisible(B(), Text()));
  }
  void TearDown() override {
    // The window goes first, while the settings and the site list it works on are still there.
    window_.reset();
    ConfigStore::Main().Close();
    SiteList::Main().Clear();
  }
  static void Fill(const std::string& domain, const char* password) {
    Ui().SetText(M(), Gb("编辑框域名"), domain);
    Ui().SetText(M(), Gb("编辑框用户"), "admin");
    Ui().SetText(M(), Gb("编辑框密码"), password);
  }
  // The tool does its work inside the click, so a test can check the results as soon as this
  // returns.
  static void Click(const char* name) {
    Ui().FindWindow(B())->findChild<QAbstractButton*>(QString::fromUtf8(name))->click();
  }

  test::ScopedScriptedInteractions scripted_;
  test::TempProgramDir dir_;
  std::unique_ptr<MainWindow> window_;
  test::FakeTwcms fakes_[3];
};

TEST_F(BatchOnMainWindowTest, DeletionWalksTheTickedSitesWithTheGroupDisabled) {
  // Rows count from 0, so this unticks the second site, fakes_[1].
  Ui().SetRowChecked(M(), Gb("列表框"), 1, false);
  for (auto& f : fakes_) f.AddCategory("C");
  Ui().SetChecked(B(), Gb("单选框勾选"), true);
  // Both ends of the range are 1, the ID of the one category each fake site has.
  Ui().SetText(B(), Gb("编辑框起始ID1"), "1");
  Ui().SetText(B(), Gb("编辑框终止ID1"), "1");
  bool groupDisabled = false;
  // The group is disabled only while the tool works, so the state is sampled from the event pump
  // and |= keeps it once seen.
  test::TestEventPump pump([&] { groupDisabled |= !Ui().GetEnabled(M(), Gb("分组框3")); });
  Click("按钮删除分类");

  EXPECT_TRUE(groupDisabled);
  EXPECT_TRUE(Ui().GetEnabled(M(), Gb("分组框3")));
  EXPECT_TRUE(fakes_[0].Categories().empty());
  // An unticked site is passed over before the login, not just left without deletions.
  EXPECT_EQ(fakes_[1].LoginCount(), 0);
  EXPECT_TRUE(fakes_[2].Categories().empty());
  EXPECT_EQ(Ui().SelectedRow(M(), Gb("列表框")), 2);  // the form shows the last site taken
  EXPECT_EQ(Ui().GetText(M(), Gb("编辑框域名")), fakes_[2].Domain());
  EXPECT_FALSE(Ui().RowChecked(M(), Gb("列表框"), 1));  // ticks unchanged
  const auto lists = scripted_->CallsOf("TextList");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(GbToUtf8(lists[0].args[0]),
            fakes_[0].Domain() + " 删除成功 1；失败 0\r\n" + fakes_[2].Domain() + " 删除成功 1；失败 0\r\n");
}

TEST_F(BatchOnMainWindowTest, ImportAddsRowsAndRecordsFromTheFormTemplate) {
  // With reading off, the import doesn't try to fetch categories from the made-up domains.
  Ui().SetChecked(B(), Gb("选择框读取分类列表"), false);
  Fill("template.example", "tpl-pw");
  // A bare domain, a site already in the list, and a line with fields. Whatever a line leaves
  // empty comes from the form: new.example gets the user admin, other.example keeps its own user
  // ed but gets the password tpl-pw.
  scripted_->QueueTextList(Gb("new.example\r\n" + fakes_[0].Domain() + "\r\nother.example|ed||1||||||真"));
  Click("按钮批量导入");

  SiteList& list = SiteList::Main();
  // Three sites from SetUp and two new ones; the duplicate adds nothing.
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(Ui().RowCount(M(), Gb("列表框")), 5);
  EXPECT_EQ(GbToUtf8(Ui().RowText(M(), Gb("列表框"), 3)), "new.example(admin)");
  // Config counts from 1 and the list's rows from 0, so Config(4) belongs to row 3.
  EXPECT_EQ(list.Config(4).password, "tpl-pw");
  EXPECT_EQ(GbToUtf8(Ui().RowText(M(), Gb("列表框"), 4)), "other.example(ed)");
  EXPECT_EQ(list.Config(5).siteEncoding, 1);
  EXPECT_TRUE(list.Config(5).deletePublishedFiles);
  EXPECT_TRUE(list.Config(5).enabled);
  EXPECT_EQ(GbToUtf8(scripted_->LastMessage()), "导入完成：导入了 2 个站点，现在总共有 5 个站点");
  const auto lists = scripted_->CallsOf("TextList");
  // The first call asked for the lines to import, the second shows those that were refused, with
  // the reason.
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(GbToUtf8(lists[1].args[0]), fakes_[0].Domain() + "    （列表中已有相同的‘域名(用户名)’：" +
                                           fakes_[0].Domain() + "(admin)）\r\n");
}

TEST_F(BatchOnMainWindowTest, ReadingFillsEachSitesTree) {
  fakes_[0].AddCategory("A");
  fakes_[2].AddCategory("B");
  fakes_[2].AddCategory("C");
  Ui().SetChecked(B(), Gb("单选框全部"), true);
  Click("按钮批量读取");
  for (auto& f : fakes_) EXPECT_EQ(f.RequestsTo("article-add").size(), 1u);
  EXPECT_EQ(Ui().TreeItemCount(M(), Gb("树型框")), 2);  // the last site's, shown in the form
  // Each site keeps its categories, all ticked, without the modify button.
  const SiteList& list = SiteList::Main();
  // Each fake site numbers its categories from 1, and the second site has none, so its list of IDs
  // stays empty.
  EXPECT_EQ(list.Config(1).chosenCategoryIds, "1");
  EXPECT_EQ(list.Config(2).chosenCategoryIds, "");
  EXPECT_EQ(list.Config(3).chosenCategoryIds, "1,2");
  EXPECT_FALSE(list.Config(3).categoryTreeData.empty());
  EXPECT_EQ(GbToUtf8(scripted_->LastMessage()), "批量读取完成！已经自动写入对应站点配置（无需手动点击【修改】按钮）");
}

}  // namespace
}  // namespace pm
