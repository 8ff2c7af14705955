// The site list of the main window: the form's checks, editing with rows and
// records in step, ticking, persistence with sealed passwords, import and
// export. Offscreen, with scripted dialogs and a real configuration file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "gui/main_window/main_window.h"
#include "gui/main_window/run_buttons.h"
#include "config/category_tree_data.h"
#include "config/config_store.h"
#include "config/password_seal.h"
#include "gui/main_window/site_form.h"
#include "gui/main_window/site_list_editing.h"
#include "gui/main_window/site_list_store.h"
#include "gui/main_window/site_transfer.h"
#include "platform/charset.h"
#include "platform/window_names.h"
#include "run/run_controller.h"
#include "support/fake_twcms.h"
#include "support/program_fixture.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"
#include "support/test_clock.h"
#include "twcms/admin_session.h"

namespace pm {
namespace {

using ui::Answer;
using ui::Ui;

Text W() { return Gb(ui::names::kMainWindow); }
Text L() { return Gb("列表框"); }
std::string U(const Text& gb) { return GbToUtf8(gb); }

// A file as the program writes it: GB18030, CR LF, no line break at the end.
std::string IniFile(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) {
    if (!out.empty()) out += "\r\n";
    out += Gb(line);
  }
  return out;
}

class SiteListTest : public test::ProgramFixture {
 protected:
  SiteListTest() : ProgramFixture("pm-sites") {}

  std::string ConfigFile() const { return "Tovrik·Pressmill.ini"; }
  std::string ReadConfig() const { return dir_.Read(ConfigFile()); }

  // Closes the program as the operator does and starts it again.
  void Restart() {
    ASSERT_TRUE(window_->CloseMainWindow());
    Stop();
    Start();
  }

  static void Fill(const char* domain, const char* user = "admin", const char* password = "pw") {
    Ui().SetText(W(), Gb("编辑框域名"), Gb(domain));
    Ui().SetText(W(), Gb("编辑框用户"), Gb(user));
    Ui().SetText(W(), Gb("编辑框密码"), Gb(password));
  }
  static int Add(const char* domain, const char* user = "admin", const char* password = "pw") {
    Fill(domain, user, password);
    return StoreFormIntoSite(false);
  }
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int r = 0; r < Ui().RowCount(W(), L()); ++r) rows.push_back(U(Ui().RowText(W(), L(), r)));
    return rows;
  }
  static std::vector<bool> Checks() {
    std::vector<bool> checks;
    for (int r = 0; r < Ui().RowCount(W(), L()); ++r) checks.push_back(Ui().RowChecked(W(), L(), r));
    return checks;
  }
  // Every row shows its record: label and check mark.
  static void ExpectInStep() {
    const SiteList& list = SiteList::Main();
    ASSERT_EQ(Ui().RowCount(W(), L()), list.Count());
    for (int n = 1; n <= list.Count(); ++n) {
      EXPECT_EQ(Ui().RowText(W(), L(), n - 1), SiteLabel(list.Config(n))) << "row " << n - 1;
      EXPECT_EQ(Ui().RowChecked(W(), L(), n - 1), list.Config(n).enabled) << "row " << n - 1;
    }
  }
  // What the operator's click on a row's tick box does.
  void ClickCheck(int row) {
    QListWidgetItem* item = window_->findChild<QListWidget*>(QStringLiteral("列表框"))->item(row);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
  // The operator's mouse click on a row: press and release on the list's
  // viewport, where the row is drawn (the row becomes current on the press,
  // selected after it).
  void ClickRow(int row) {
    auto* list = window_->findChild<QListWidget*>(QStringLiteral("列表框"));
    if (!window_->isVisible()) {
      window_->show();
      QApplication::processEvents();
    }
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }

  // The raw value of a key in the file.
  std::string Stored(const char* section, const char* key) {
    ConfigStore reader;
    reader.SetContents(ReadConfig());
    return U(reader.ReadRaw(Gb(section), Gb(key), Gb("<absent>")));
  }

  test::TestClock clock_;
};

TEST_F(SiteListTest, FormChecksShowTheirMessagesOrStayQuiet) {
  Start();
  ASSERT_EQ(Add("a.com"), 0);
  SelectSiteRow(-1);
  struct Case {
    const char* domain;
    const char* user;
    const char* password;
    bool modify;
    const char* message;
  };
  const Case cases[] = {
      {"a.com", "admin", "pw", true, "请先选定一个站点配置再修改！"},
      {" http:// / ", "admin", "pw", false, "域名不能为空！"},
      {"b.com", "", "pw", false, "用户不能为空！"},
      {"b.com", "admin", "", false, "密码不能为空！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    for (bool quiet : {false, true}) {
      scripted_->ClearCalls();
      Fill(c.domain, c.user, c.password);
      EXPECT_EQ(StoreFormIntoSite(c.modify, -1, false, quiet), -1);
      EXPECT_EQ(scripted_->Messages(), quiet ? TextList{} : TextList{Gb(c.message)});
      EXPECT_EQ(Rows(), (std::vector<std::string>{"a.com(admin)"}));
    }
  }
}

TEST_F(SiteListTest, FormEntriesAreCleanedAndConverted) {
  Start();
  Fill("HTTPS://Www.Example.COM/", " ", "pw");
  Ui().SetText(W(), Gb("编辑框后台"), "/");
  Ui().SetText(W(), Gb("编辑框更新间隔1"), "1.5");
  Ui().SetText(W(), Gb("编辑框更新间隔2"), Gb("一秒"));
  Ui().SetText(W(), Gb("编辑框浏览数1"), "12abc");
  Ui().SetText(W(), Gb("编辑框浏览数2"), "-7");
  ASSERT_EQ(StoreFormIntoSite(false), 0);
  const SiteConfig& site = SiteList::Main().Config(1);
  EXPECT_EQ(site.domain, "Www.Example.COM");
  EXPECT_EQ(site.adminDirectory, "admin");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Www.Example.COM( )"}));
  EXPECT_FLOAT_EQ(site.intervalMin, 1.5f);
  EXPECT_EQ(site.intervalMax, 0.0f);
  EXPECT_EQ(site.viewCountMin, 12);
  EXPECT_EQ(site.viewCountMax, -7);
  EXPECT_TRUE(site.enabled);
  // A new site from the untouched form segments its keywords and tags.
  EXPECT_EQ(site.keywordMethod, kMethodSegmentation);
  EXPECT_EQ(site.tagMethod, kMethodSegmentation);
  EXPECT_EQ(U(SiteLabel(site)), "Www.Example.COM( )");
}

TEST_F(SiteListTest, DuplicateLabelIsRefusedAndOkFindsTheExistingRow) {
  Start();
  Add("a.com");
  Add("b.com");
  Ui().SetText(W(), Gb("编辑框来源"), "changed");

  scripted_->QueueAnswer(Answer::Cancel);
  EXPECT_EQ(Add("http://a.com", "admin", "another"), -1);
  EXPECT_EQ(
      U(scripted_->LastMessage()),
      "网站列表中已存在相同的‘域名(用户名)’：a.com(admin)\r\n\r\n请更改域名或用户名，或者点击‘确定’按钮定位相同项目");
  EXPECT_EQ(scripted_->CallsOf("MessageBox").back().buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(Ui().SelectedRow(W(), L()), 1);  // Cancel leaves the selection

  scripted_->QueueAnswer(Answer::Ok);
  EXPECT_EQ(Add("a.com", "admin", "another"), -1);
  EXPECT_EQ(Ui().SelectedRow(W(), L()), 0);
  EXPECT_EQ(Ui().GetText(W(), Gb("编辑框密码")), "pw");  // the existing site is shown
  EXPECT_EQ(SiteList::Main().Count(), 2);

  // Modifying a site without changing its label passes.
  Ui().SetText(W(), Gb("编辑框密码"), "new");
  EXPECT_EQ(StoreFormIntoSite(true), 0);
  EXPECT_EQ(SiteList::Main().Config(1).password, "new");
  ExpectInStep();
}

TEST_F(SiteListTest, EditingKeepsRowsAndRecordsInStep) {
  Start();
  for (const char* d : {"a.com", "b.com", "c.com", "d.com"}) Add(d);
  ClickCheck(1);  // b unticked
  ExpectInStep();

  // Modify: position, label and tick stay; the form's values are taken.
  ClickRow(1);
  Ui().SetText(W(), Gb("编辑框密码"), "only the password");
  EXPECT_EQ(StoreFormIntoSite(true), 1);
  EXPECT_EQ(SiteList::Main().Config(2).password, "only the password");
  EXPECT_FALSE(SiteList::Main().Config(2).enabled);
  EXPECT_EQ(Ui().GetText(W(), Gb("按钮修改")), Gb("修改"));

  MoveSite(MoveDirection::Down);  // b below c, still selected
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.com(admin)", "c.com(admin)", "b.com(admin)", "d.com(admin)"}));
  EXPECT_EQ(Ui().SelectedRow(W(), L()), 2);
  ExpectInStep();
  SelectSiteRow(0);
  MoveSite(MoveDirection::Up);  // the first row stays
  EXPECT_EQ(Ui().SelectedRow(W(), L()), 0);

  SelectSiteRow(3);
  DeleteSite();  // the last row: the new last one is selected
  EXPECT_EQ(Ui().SelectedRow(W(), L()), 2);
  SelectSiteRow(0);
  DeleteSite();  // the next site moves into the selection and the form
  EXPECT_EQ(Ui().SelectedRow(W(), L()), 0);
  EXPECT_EQ(Ui().GetText(W(), Gb("编辑框域名")), "c.com");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"c.com(admin)", "b.com(admin)"}));
  ExpectInStep();
  EXPECT_EQ(U(Ui().GetText(W(), Gb("分组框3"))),
            "网站列表(2) - 每个站点独立配置，任何参数改动请点击[修改]按钮来保存当前配置到该站点");

  scripted_->QueueAnswer(Answer::Cancel);
  ClearSites();
  EXPECT_EQ(SiteList::Main().Count(), 2);
  ClearSites();  // OK
  EXPECT_EQ(SiteList::Main().Count(), 0);
  ExpectInStep();
  EXPECT_EQ(U(scripted_->LastMessage()), "确实要清空所有站点配置吗？");
}

TEST_F(SiteListTest, OperationsWithoutASelectedRowSaySo) {
  Start();
  Add("only.com");
  SelectSiteRow(-1);
  DeleteSite();
  MoveSite(MoveDirection::Up);
  MoveSite(MoveDirection::Down);
  EXPECT_EQ(scripted_->Messages(), (TextList{Gb("请先选定一个站点配置再删除！"), Gb("请选中一个网站配置再向上移动"),
                                             Gb("请选中一个网站配置再向下移动")}));
  SelectSiteRow(0);
  DeleteSite();  // the only site: none selected, the form keeps it
  EXPECT_EQ(Ui().SelectedRow(W(), L()), -1);
  EXPECT_EQ(Ui().GetText(W(), Gb("编辑框域名")), "only.com");
}

// The clicked row is the selected row for everything that follows: the form,
// "修改" and the batch tools' "当前网站".
TEST_F(SiteListTest, AMouseClickShowsAndModifiesTheClickedSite) {
  Start();
  for (const char* d : {"a.com", "b.com", "c.com"}) Add(d);
  ClickRow(0);
  ClickRow(2);
  EXPECT_EQ(Ui().SelectedRow(W(), L()), 2);
  EXPECT_EQ(U(Ui().GetText(W(), Gb("编辑框域名"))), "c.com");
  Ui().SetText(W(), Gb("编辑框密码"), "changed");
  ClickRow(1);
  EXPECT_EQ(U(Ui().GetText(W(), Gb("编辑框域名"))), "b.com");
  Ui().SetText(W(), Gb("编辑框密码"), "new-b");
  EXPECT_EQ(StoreFormIntoSite(true), 1);
  EXPECT_EQ(scripted_->CountOf("MessageBox"), 0) << U(scripted_->LastMessage());  // no false duplicate
  EXPECT_EQ(SiteList::Main().Config(2).password, "new-b");
  EXPECT_EQ(SiteList::Main().Config(3).password, "pw");
  // By keyboard as well.
  auto* list = window_->findChild<QListWidget*>(QStringLiteral("列表框"));
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(U(Ui().GetText(W(), Gb("编辑框域名"))), "c.com");
  EXPECT_EQ(Ui().SelectedRow(W(), L()), 2);
}

TEST_F(SiteListTest, ShiftAndCtrlTickRangesAndWriteThemAtOnce) {
  struct Case {
    const char* what;
    bool shift, ctrl;
    std::vector<bool> after;
  };
  const Case cases[] = {
      {"shift: the range only", true, false, {false, false, true, true, true, true, false, false}},
      {"shift+ctrl: the range added", true, true, {true, false, true, true, true, true, false, true}},
      {"ctrl: the row added", false, true, {true, false, false, false, false, true, false, true}},
      {"neither: nothing ticked", false, false, {true, false, false, false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    for (int i = 0; i < 8; ++i) Add(("s" + std::to_string(i) + ".com").c_str());
    SetAllEnabled(EnableMode::None);
    for (int row : {0, 7}) ClickCheck(row);
    ClickRow(2);  // the anchor
    scripted_->SetShiftDown(c.shift);
    scripted_->SetCtrlDown(c.ctrl);
    ClickRow(5);
    scripted_->SetShiftDown(false);
    scripted_->SetCtrlDown(false);
    EXPECT_EQ(Checks(), c.after);
    ExpectInStep();
    ASSERT_EQ(SiteList::Main().Count(), 8);
    // Written at once: a program killed now still has the marks.
    for (int row = 0; row < 8; ++row) {
      const std::string section = "站点序号_" + std::to_string(row + 1);
      EXPECT_EQ(Stored(section.c_str(), "启用"), c.after[row] ? "真" : "假") << row;
    }
    Stop();
    dir_.Remove(ConfigFile());
  }
  // Ctrl on a ticked row leaves it ticked.
  Start();
  Add("a.com");
  Add("b.com");
  scripted_->SetCtrlDown(true);
  ClickRow(0);
  EXPECT_EQ(Checks(), (std::vector<bool>{true, true}));
}

TEST_F(SiteListTest, TickMarksAreWrittenAtOnceAndHeldDuringARun) {
  Start();
  for (const char* d : {"a.com", "b.com", "c.com"}) Add(d);
  window_->GlobalSave();
  ClickCheck(1);
  EXPECT_EQ(Stored("站点序号_2", "启用"), "假");
  EXPECT_FALSE(SiteList::Main().Config(2).enabled);

  SetAllEnabled(EnableMode::Invert);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(Stored("站点序号_1", "启用"), "假");
  EXPECT_EQ(Stored("站点序号_2", "启用"), "真");

  // During a run a click is put back at once and nothing is written.
  ShowRunPhase(RunPhase::Running);
  ClickCheck(1);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(Stored("站点序号_2", "启用"), "真");
  ShowRunPhase(RunPhase::Idle);

  // After a deletion the stored sections are numbered from the old order: a
  // flag must not land in the section of another site.
  SelectSiteRow(0);
  DeleteSite();   // b.com is now row 0, c.com row 1
  ClickCheck(1);  // c.com ticked
  EXPECT_EQ(Stored("站点序号_2", "域名"), "c.com");
  EXPECT_EQ(Stored("站点序号_2", "启用"), "真");
  EXPECT_EQ(Stored("站点序号_1", "域名"), "b.com");
  EXPECT_EQ(Stored("站点配置", "站点数"), "2");
}

// Tick all, untick all and invert change every row and write the settings
// file once, whatever the number of rows.
TEST_F(SiteListTest, TickingAllRowsWritesTheFileOnce) {
  Start();
  for (int i = 0; i < 40; ++i) Add(("s" + std::to_string(i) + ".com").c_str());
  window_->GlobalSave();
  ClickCheck(3);  // a mixed list for the inversion
  ConfigStore& store = ConfigStore::Main();
  struct Case {
    EnableMode mode;
    bool row3, row4;
  };
  for (const Case& c : {Case{EnableMode::Invert, true, false}, Case{EnableMode::All, true, true},
                        Case{EnableMode::None, false, false}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const std::uint64_t writes = store.FileWrites();
    SetAllEnabled(c.mode);
    EXPECT_EQ(store.FileWrites(), writes + 1);
    ExpectInStep();
    EXPECT_EQ(Stored("站点序号_4", "启用"), c.row3 ? "真" : "假");
    EXPECT_EQ(Stored("站点序号_5", "启用"), c.row4 ? "真" : "假");
  }
  // Nothing to change: nothing written.
  const std::uint64_t writes = store.FileWrites();
  SetAllEnabled(EnableMode::None);
  EXPECT_EQ(store.FileWrites(), writes);
}

TEST_F(SiteListTest, RowsGreyedInABurstArePaintedTogetherSoonAfter) {
  Start();
  for (int i = 0; i < 5; ++i) Add(("s" + std::to_string(i) + ".com").c_str());
  window_->show();
  QApplication::processEvents();
  auto* list = window_->findChild<QListWidget*>(QStringLiteral("列表框"));
  for (int row = 0; row < 5; ++row) Ui().SetRowGreyed(W(), L(), row, true);
  // The changes are in the rows at once; only their paint waits.
  for (int row = 0; row < 5; ++row) EXPECT_TRUE(Ui().RowGreyed(W(), L(), row));
  EXPECT_FALSE(list->updatesEnabled());
  QElapsedTimer waited;
  waited.start();
  while (!list->updatesEnabled() && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(list->updatesEnabled());
}

TEST_F(SiteListTest, SpaceTicksTheCurrentRow) {
  Start();
  Add("a.com");
  Add("b.com");
  window_->show();
  auto* list = window_->findChild<QListWidget*>(QStringLiteral("列表框"));
  list->setFocus();
  ClickRow(0);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::sendEvent(list, &press);
  QApplication::sendEvent(list, &release);
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true}));
  EXPECT_EQ(Stored("站点序号_1", "启用"), "假");
}

TEST_F(SiteListTest, EveryFieldSurvivesCloseAndReopen) {
  Start();
  SiteConfig site;
  site.userName = Gb("编辑 甲");
  site.password = Gb("密码 with spaces=and=signs");
  site.domain = "www.example.com:8080";
  site.siteEncoding = 1;
  site.adminDirectory = "backend";
  site.keywordGroup = Gb("关键词一\r\n关键词二");
  site.keywordCountMin = 3;
  site.keywordCountMax = 9;
  site.keywordMethod = kMethodRandomPhrases;
  site.tagGroup = Gb("标签一\r\n标签二");
  site.tagCountMin = 1;
  site.tagCountMax = 4;
  site.tagMethod = kMethodEmpty;
  site.authorGroup = Gb("作者甲\r\n作者乙");
  site.source = "https://source.example/";
  site.viewCountMin = 10;
  site.viewCountMax = 20;
  site.localiseRemoteImages = true;
  site.autoThumbnail = true;
  site.recommend = true;
  site.hot = true;
  site.headline = true;
  site.featured = true;
  site.slide = true;
  site.randomAttributes = false;
  site.aliasMode = kAliasRandomLetters;
  site.aliasLettersMin = 4;
  site.aliasLettersMax = 6;
  // The tree the form shows: 3 and 5 ticked, the channel 4 without a tick box.
  site.categoryTreeData = SerialiseTreeItems({{Gb("新闻[3]"), 3, 0, 1, 0},
                                              {Gb("频道[4]"), 4, 1, 2, 0},
                                              {Gb("国内[5]"), 5, 0, 1, 1},
                                              {Gb("体育[6]"), 6, 0, 0, 1}});
  site.chosenCategoryIds = "3,5";
  site.categorySelection = 2;
  site.articleDirectory = Gb("/srv/文章");
  site.fileFilter = "*.txt";
  site.intervalMin = 0.1f;
  site.intervalMax = 2.5f;
  site.updateQuantity = 7;
  site.deletePublishedFiles = true;
  site.fileEncoding = kFileUtf16Be;
  site.firstLineAsTitle = true;
  site.paragraphTags = true;
  site.useHttps = true;
  ShowSiteInForm(site);
  ASSERT_EQ(StoreFormIntoSite(false), 0);
  site.enabled = true;
  EXPECT_EQ(SiteList::Main().Config(1), site);
  Ui().SetChecked(W(), Gb("单选框同步循环"), true);
  // The run mode and the alias mode are separate choices.
  EXPECT_FALSE(Ui().GetChecked(W(), Gb("单选框先后独立")));
  EXPECT_TRUE(Ui().GetChecked(W(), Gb("单选框随机字母")));
  Ui().SetText(W(), Gb("编辑框同时站点数"), "9");
  Ui().SetCurrentIndex(W(), Gb("组合框访问方式"), 1);
  Ui().SetChecked(W(), Gb("选择框失败时重复尝试"), true);

  Restart();
  ASSERT_EQ(SiteList::Main().Count(), 1);
  EXPECT_EQ(SiteList::Main().Config(1), site);
  EXPECT_EQ(Ui().SelectedRow(W(), L()), 0);
  EXPECT_EQ(Ui().GetText(W(), Gb("编辑框域名")), "www.example.com:8080");
  EXPECT_EQ(Ui().GetText(W(), Gb("编辑框更新间隔1")), "0.1");
  EXPECT_TRUE(Ui().GetChecked(W(), Gb("单选框同步循环")));
  EXPECT_FALSE(Ui().GetChecked(W(), Gb("单选框先后独立")));
  EXPECT_EQ(Ui().GetText(W(), Gb("编辑框同时站点数")), "9");
  EXPECT_EQ(Ui().GetCurrentIndex(W(), Gb("组合框访问方式")), 1);
  EXPECT_TRUE(Ui().GetChecked(W(), Gb("选择框失败时重复尝试")));
  EXPECT_FALSE(Ui().GetEnabled(W(), Gb("编辑框全局更新数量")));
}

// The per-site boxes of the publishing safety, off by default, each kept
// under its own key and shown again for its site.
TEST_F(SiteListTest, PublishSafetyBoxesAreKeptAndShownPerSite) {
  const struct {
    const char* box;
    const char* key;
    bool SiteConfig::*flag;
  } boxes[] = {
      {"选择框跳过已发布文章", "跳过已发布文章", &SiteConfig::skipPublished},
      {"选择框发布后核对", "发布后核对", &SiteConfig::checkAfterPost},
  };
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.key);
    Start();
    EXPECT_FALSE(Ui().GetChecked(W(), Gb(b.box)));  // off by default
    Ui().SetChecked(W(), Gb(b.box), true);
    Add("on.com");
    Ui().SetChecked(W(), Gb(b.box), false);
    Add("off.com");
    EXPECT_TRUE(SiteList::Main().Config(1).*b.flag);
    EXPECT_FALSE(SiteList::Main().Config(2).*b.flag);
    Restart();
    EXPECT_EQ(Stored("站点序号_1", b.key), "真");
    EXPECT_EQ(Stored("站点序号_2", b.key), "假");
    for (int row : {0, 1, 0}) {
      ClickRow(row);
      EXPECT_EQ(Ui().GetChecked(W(), Gb(b.box)), row == 0) << row;
    }
    // A file written before the box existed reads it as off.
    EXPECT_FALSE(SiteConfig{}.*b.flag);
    Stop();
    SiteList::Main().Clear();
    dir_.Remove("Tovrik·Pressmill.ini");
  }
}

TEST_F(SiteListTest, MissingKeysTakeThePreviousSectionsValues) {
  // Three sites announced, two written; the second lacks most keys.
  dir_.Write(ConfigFile(),
             IniFile({
                 "[站点配置]",   "站点数=3",     "现行项=-1", "[站点序号_1]", "启用=假",   "用户=editor",
                 "密码=one",     "域名=one.com", "编码=1",    "后台=",        "HTTPS=真",  "关键词数据=k1┊*┊k2",
                 "关键词方式=0", "作者数据=au",  "来源=src",  "浏览数1=5",    "浏览数2=8", "远程图片本地化=真",
                 "文件名=2",     "字母数1=4",    "字母数2=6", "分类ID=1,2",   "推荐=真",   "[站点序号_2]",
                 "域名=two.com", "标签方式=3",
             }));
  Start();
  // The count beyond the sections present is the sections present: no
  // made-up third site.
  ASSERT_EQ(SiteList::Main().Count(), 2);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"one.com(editor)", "two.com(editor)"}));
  EXPECT_EQ(Ui().SelectedRow(W(), L()), -1);
  const SiteConfig& second = SiteList::Main().Config(2);
  EXPECT_FALSE(second.enabled);
  EXPECT_EQ(second.password, "one");
  EXPECT_EQ(second.siteEncoding, 1);
  EXPECT_EQ(second.adminDirectory, "admin");  // empty stored value
  EXPECT_TRUE(second.useHttps);
  EXPECT_EQ(second.authorGroup, "au");
  EXPECT_EQ(second.source, "src");
  EXPECT_EQ(second.viewCountMin, 5);
  EXPECT_EQ(second.viewCountMax, 8);
  EXPECT_TRUE(second.localiseRemoteImages);
  EXPECT_EQ(second.aliasMode, 2);
  EXPECT_EQ(second.aliasLettersMax, 6);
  // Keys with fixed defaults do not carry over.
  EXPECT_TRUE(second.keywordGroup.empty());
  EXPECT_EQ(second.keywordMethod, kMethodTitle);
  EXPECT_TRUE(second.chosenCategoryIds.empty());
  EXPECT_FALSE(second.recommend);
  EXPECT_EQ(second.tagMethod, kMethodEmpty);
}

TEST_F(SiteListTest, AHugeSiteCountLoadsTheSectionsPresent) {
  dir_.Write(ConfigFile(), IniFile({"[站点配置]", "站点数=100000000", "现行项=0", "[站点序号_1]", "用户=admin",
                                    "密码=pw", "域名=one.com", "[站点序号_3]", "用户=admin", "密码=pw",
                                    "域名=three.com"}));
  Start();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"one.com(admin)"}));  // up to the first missing section
}

// Counts and times out of any range a user could mean (a hand-edited or
// damaged file) show as their defaults as soon as the file is read, are named
// to the operator once, and are what the next save writes; values in range
// stay as they are.
TEST_F(SiteListTest, NumbersOutOfRangeInTheFileShowTheirDefaultsInTheForm) {
  dir_.Write(ConfigFile(),
             IniFile({"[基本配置]", "循环间隔1=1e30", "同时站点数=2147483647", "全局更新数量=7", "[站点配置]",
                      "站点数=2", "现行项=0", "[站点序号_1]", "用户=admin", "密码=pw", "域名=one.com",
                      "字母数1=2000000000", "字母数2=9", "每篇间隔1=1e30", "每篇间隔2=30", "浏览数2=-5",
                      "关键词数1=3", "[站点序号_2]", "用户=admin", "密码=pw", "域名=two.com"}));
  Start();
  const SiteConfig defaults;
  const struct {
    const char* control;
    std::string shown;
  } form[] = {
      {"编辑框循环间隔", "0.01"},
      {"编辑框同时站点数", "5"},
      {"编辑框全局更新数量", "7"},
      {"编辑框字母数1", std::to_string(defaults.aliasLettersMin)},
      {"编辑框字母数2", "9"},
      {"编辑框更新间隔1", "0"},
      {"编辑框更新间隔2", "30"},
      {"编辑框浏览数2", std::to_string(defaults.viewCountMax)},
      {"编辑框关键词数1", "3"},
  };
  ASSERT_EQ(Ui().SelectedRow(W(), L()), 0);
  for (const auto& f : form) EXPECT_EQ(U(Ui().GetText(W(), Gb(f.control))), f.shown) << f.control;
  // The second site inherits the first one's stored values, brought into range too.
  EXPECT_EQ(SiteList::Main().Config(2).aliasLettersMin, defaults.aliasLettersMin);
  EXPECT_EQ(SiteList::Main().Config(2).aliasLettersMax, 9);

  window_->OnMainWindowFirstShown();
  ASSERT_EQ(scripted_->CountOf("MessageBox"), 1);
  const std::string warning = U(scripted_->LastMessage());
  for (const char* named : {"循环间隔 1e+30", "同时站点数 2147483647", "one.com(admin)：字母数1 2000000000",
                            "one.com(admin)：每篇间隔1 1e+30", "one.com(admin)：浏览数2 -5",
                            "two.com(admin)：字母数1 2000000000"})
    EXPECT_NE(warning.find(named), std::string::npos) << named << "\n" << warning;
  EXPECT_EQ(warning.find("关键词数1"), std::string::npos) << warning;

  window_->GlobalSave();
  EXPECT_EQ(Stored("基本配置", "同时站点数"), "5");
  EXPECT_EQ(Stored("站点序号_1", "字母数1"), std::to_string(defaults.aliasLettersMin));
  EXPECT_EQ(Stored("站点序号_1", "每篇间隔1"), "0");
  Restart();
  window_->OnMainWindowFirstShown();
  EXPECT_EQ(U(scripted_->LastMessage()), "已保存所有数据！");  // nothing out of range any more
}

TEST_F(SiteListTest, PlainPasswordsAreSealedAtTheNextSaveAndStillLogIn) {
  test::FakeTwcms fake;
  fake.Start();
  const std::string domain = fake.Domain();
  dir_.Write(ConfigFile(), IniFile({"[站点配置]", "站点数=1", "现行项=0", "[站点序号_1]", "启用=真", "用户=admin",
                                    "密码=admin888", ("域名=" + domain).c_str()}));
  Start();
  ASSERT_EQ(SiteList::Main().Count(), 1);
  EXPECT_EQ(SiteList::Main().Config(1).password, "admin888");

  window_->GlobalSave();
  EXPECT_EQ(U(scripted_->LastMessage()), "已保存所有数据！");
  const std::string stored = Stored("站点序号_1", "密码");
  EXPECT_TRUE(stored.starts_with("pmseal1:")) << stored;
  EXPECT_EQ(ReadConfig().find("admin888"), std::string::npos);
  struct stat key {};
  ASSERT_EQ(::stat(PasswordSeal::UserKeyFile().c_str(), &key), 0);
  EXPECT_EQ(key.st_mode & 0777, 0600u);

  // An unchanged list saves the same text again.
  window_->GlobalSave();
  EXPECT_EQ(Stored("站点序号_1", "密码"), stored);

  Restart();
  EXPECT_EQ(SiteList::Main().Config(1).password, "admin888");
  AdminSession session = SessionFor(SiteList::Main().Config(1), SiteList::Main().At(1).engine);
  EXPECT_TRUE(Login(session, dir_.Path()));

  // The form's session logs in the same way.
  AdminSession fromForm = SessionFromSiteForm();
  EXPECT_EQ(fromForm.domain, domain);
  EXPECT_EQ(fromForm.password, "admin888");
  EXPECT_TRUE(Login(fromForm, dir_.Path()));
}

// A folder copied to another account or machine: the sealed values cannot
// be opened. They are never sent as passwords, the operator is told once at
// start-up, saves keep them as found and export writes none of them.
TEST_F(SiteListTest, ASealedPasswordThatCannotBeOpenedIsNeverSent) {
  test::FakeTwcms fake;
  fake.Start();
  PasswordSeal foreign(dir_.OsFile("other-account.key"));
  const Text sealed = foreign.Seal("admin888");
  ASSERT_TRUE(PasswordSeal::IsSealed(sealed));
  dir_.Write(ConfigFile(), IniFile({"[站点配置]", "站点数=2", "现行项=0", "[站点序号_1]", "启用=真", "用户=admin",
                                    ("密码=" + sealed).c_str(), ("域名=" + fake.Domain()).c_str(), "[站点序号_2]",
                                    "启用=真", "用户=admin", "密码=plain", "域名=b.com"}));
  Start();
  ASSERT_EQ(SiteList::Main().Count(), 2);
  EXPECT_EQ(SiteList::Main().Config(1).password, sealed);  // kept as found, never taken for the password
  window_->OnMainWindowFirstShown();
  ASSERT_EQ(scripted_->CountOf("MessageBox"), 1);
  const std::string warning = U(scripted_->LastMessage());
  EXPECT_NE(warning.find("以下站点保存的密码无法解密"), std::string::npos) << warning;
  EXPECT_NE(warning.find(fake.Domain() + "(admin)"), std::string::npos) << warning;
  EXPECT_EQ(warning.find("b.com"), std::string::npos) << warning;
  EXPECT_NE(warning.find("重新输入这些站点的密码"), std::string::npos) << warning;

  // No login request leaves with it (the site would count a failure).
  AdminSession session = SessionFor(SiteList::Main().Config(1), SiteList::Main().At(1).engine);
  EXPECT_FALSE(Login(session, dir_.Path()));
  EXPECT_TRUE(fake.Requests().empty());

  // Saving keeps the sealed text as it was. This account has no key yet, and
  // none is made while a sealed value exists: the plain value stays as the
  // file held it, nothing new goes in the clear.
  window_->GlobalSave();
  EXPECT_EQ(Stored("站点序号_1", "密码"), sealed);
  EXPECT_EQ(Stored("站点序号_2", "密码"), "plain");
  EXPECT_FALSE(std::filesystem::exists(PasswordSeal::UserKeyFile()));
  EXPECT_EQ(U(scripted_->LastMessage()), "已保存所有数据！");

  // Export writes no sealed text as a password and names the site.
  std::filesystem::create_directory(dir_.OsFile("out"));
  scripted_->QueueSaveFile(dir_.GbFile("out/sites.ini"));
  ExportSites();
  const std::string exported = dir_.Read("out/sites.ini");
  EXPECT_EQ(exported.find("pmseal1:"), std::string::npos);
  EXPECT_NE(exported.find(Gb("密码=plain")), std::string::npos);
  const std::string told = U(scripted_->LastMessage());
  EXPECT_NE(told.find("以下站点的密码无法解密，导出文件中没有它们的密码：" + fake.Domain() + "(admin)"),
            std::string::npos)
      << told;
}

// A folder copied without its key: a password typed again cannot be sealed
// while the other sites' sealed passwords wait for their key. A new key is
// made only when the operator says so; the other sealed values stay as found.
TEST_F(SiteListTest, APasswordTypedWithoutTheKeyMakesANewKeyOnlyWhenTheOperatorSaysSo) {
  PasswordSeal foreign(dir_.OsFile("copied-without.key"));
  const Text sealedA = foreign.Seal("pa"), sealedB = foreign.Seal("pb");
  dir_.Write(ConfigFile(), IniFile({"[站点配置]", "站点数=2", "现行项=1", "[站点序号_1]", "用户=admin",
                                    ("密码=" + sealedA).c_str(), "域名=a.com", "[站点序号_2]", "用户=admin",
                                    ("密码=" + sealedB).c_str(), "域名=b.com"}));
  Start();
  ClickRow(0);
  auto typeAgainAndModify = [&] {
    Ui().SetText(W(), Gb("编辑框密码"), Gb("typed again"));
    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("按钮修改")), Qt::LeftButton);
  };
  scripted_->ClearCalls();
  scripted_->QueueAnswer(Answer::Cancel);
  typeAgainAndModify();
  auto asked = scripted_->CallsOf("MessageBox");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(U(asked[0].args.at(0)).starts_with("密钥文件不存在：")) << U(asked[0].args.at(0));
  EXPECT_NE(U(asked[0].args.at(0)).find("刚输入的密码（a.com(admin)）"), std::string::npos);
  EXPECT_EQ(asked[0].buttons, ui::Buttons::OkCancelDefaultCancel);
  EXPECT_TRUE(U(asked[1].args.at(0)).starts_with("站点列表未能保存！")) << U(asked[1].args.at(0));
  EXPECT_FALSE(std::filesystem::exists(PasswordSeal::UserKeyFile()));
  EXPECT_EQ(Stored("站点序号_1", "密码"), "");  // not in the clear

  scripted_->QueueAnswer(Answer::Ok);
  typeAgainAndModify();
  ASSERT_TRUE(std::filesystem::exists(PasswordSeal::UserKeyFile()));
  const std::string stored = Stored("站点序号_1", "密码");
  Text opened;
  EXPECT_TRUE(PasswordSeal::ForUser().Open(stored, opened) && opened == "typed again") << stored;
  EXPECT_EQ(Stored("站点序号_2", "密码"), sealedB);  // still waits for its own key
  // Started again, the site logs in with what was typed.
  Restart();
  EXPECT_EQ(SiteList::Main().Config(1).password, "typed again");
}

// A settings file that cannot be written (a full disk stands in: no file
// may grow beyond one byte) is told, never "saved".
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &signal_);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { Lift(); }
  void Lift() {
    if (lifted_) return;
    lifted_ = true;
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::sigaction(SIGXFSZ, &signal_, nullptr);
  }

 private:
  rlimit old_{};
  struct sigaction signal_ {};
  bool lifted_ = false;
};

TEST_F(SiteListTest, AFailedSaveIsToldAndClosingOffersRetryOrExitWithoutSaving) {
  Start();
  Add("a.com");
  const std::string before = ReadConfig();
  FileSizeLimit full(1);
  window_->GlobalSave();
  const std::string told = U(scripted_->LastMessage());
  EXPECT_TRUE(told.starts_with("保存失败！")) << told;
  EXPECT_NE(told.find("Tovrik·Pressmill.ini"), std::string::npos) << told;
  EXPECT_NE(told.find("原因："), std::string::npos) << told;
  EXPECT_EQ(ReadConfig(), before);

  // Closing: Cancel stays, Yes retries (still failing), No ends unsaved.
  int exits = 0;
  window_->SetExitAction([&](int, bool) { ++exits; });
  scripted_->QueueAnswer(Answer::Cancel);
  EXPECT_FALSE(window_->CloseMainWindow());
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(U(scripted_->LastMessage()).starts_with("设置未能全部保存！")) << U(scripted_->LastMessage());
  scripted_->QueueAnswer(Answer::Yes);
  scripted_->QueueAnswer(Answer::No);
  EXPECT_TRUE(window_->CloseMainWindow());
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(scripted_->CountOf("MessageBox"), 4);

  // With room again a retry saves and ends.
  scripted_->SetMessageBoxHandler([&](const test::ScriptedInteractions::Call&) {
    full.Lift();
    return Answer::Yes;
  });
  EXPECT_TRUE(window_->CloseMainWindow());
  EXPECT_EQ(exits, 2);
  EXPECT_NE(ReadConfig().find("a.com"), std::string::npos);
}

// Every edit reaches the file before the next click: a program killed then
// (kill -9) starts again with every row it showed.
TEST_F(SiteListTest, EveryEditReachesTheFileAtOnce) {
  Start();
  for (const char* d : {"a.com", "b.com", "c.com"}) Add(d);
  EXPECT_EQ(Stored("站点配置", "站点数"), "3");
  EXPECT_EQ(Stored("站点序号_3", "域名"), "c.com");
  SelectSiteRow(1);
  OnSiteSelected();
  Ui().SetText(W(), Gb("编辑框来源"), Gb("changed"));
  StoreFormIntoSite(true);
  EXPECT_EQ(Stored("站点序号_2", "来源"), "changed");
  SelectSiteRow(2);
  MoveSite(MoveDirection::Up);
  EXPECT_EQ(Stored("站点序号_2", "域名"), "c.com");
  EXPECT_EQ(Stored("站点序号_3", "域名"), "b.com");
  EXPECT_EQ(Stored("站点序号_3", "来源"), "changed");
  SelectSiteRow(0);
  DeleteSite();
  EXPECT_EQ(Stored("站点配置", "站点数"), "2");
  EXPECT_EQ(Stored("站点序号_1", "域名"), "c.com");

  // Started again from the file alone (nothing saved on the way out).
  Stop();
  Start();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"c.com(admin)", "b.com(admin)"}));
  EXPECT_EQ(SiteList::Main().Config(2).source, "changed");
  ClearSites();
  EXPECT_EQ(Stored("站点配置", "站点数"), "0");
}

TEST_F(SiteListTest, ExportThenImportSkipsTheSitesAlreadyListed) {
  Start();
  Add("a.com", "admin", "pa");
  Add("b.com", "admin", "pb");
  ClickCheck(1);
  std::filesystem::create_directory(dir_.OsFile("out"));
  const Text exportPath = dir_.GbFile("out/sites.ini");
  scripted_->QueueSaveFile(exportPath);
  ExportSites();
  EXPECT_EQ(scripted_->LastMessage(),
            Gb("导出站点配置成功：") + exportPath +
                Gb("\r\n\r\n注意：这个文件里的站点密码是明文，请妥善保管，不要发给别人。"
                   "\r\n各站点的分类列表保存在它旁边的 inibin 文件夹里，复制或移动时请连同该文件夹一起。"
                   "\r\n\r\n下次你可以重新导入进来！"));
  const auto save = scripted_->CallsOf("SaveFile");
  ASSERT_EQ(save.size(), 1u);
  EXPECT_EQ(save[0].args, (TextList{Gb("将站点配置文件导出"), Gb("配置文件|*.ini|全部文件|*.*"), "ini", Text()}));
  const std::string exported = dir_.Read("out/sites.ini");
  EXPECT_NE(exported.find(Gb("密码=pb")), std::string::npos);
  EXPECT_EQ(exported.find(Gb("[基本配置]")), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(dir_.OsFile("out/sites.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds the passwords in the clear

  // b is still listed; a was deleted meanwhile: only a comes back.
  SelectSiteRow(0);
  DeleteSite();
  scripted_->QueueOpenFile(exportPath);
  ImportSites();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"b.com(admin)", "a.com(admin)"}));
  EXPECT_EQ(Checks(), (std::vector<bool>{false, true}));
  EXPECT_EQ(SiteList::Main().Config(2).password, "pa");
  EXPECT_EQ(Ui().SelectedRow(W(), L()), 0);  // the selection stays
  EXPECT_EQ(U(scripted_->LastMessage()),
            "导入完成：导入了 1 个站点，跳过 1 个已在列表中的站点（域名、后台和用户都相同），现在总共有 2 个站点");
  ExpectInStep();

  // Each dialog opens on its last file, also after a restart.
  Restart();
  scripted_->ClearCalls();
  ImportSites();  // cancelled
  ExportSites();  // cancelled
  EXPECT_EQ(scripted_->CallsOf("OpenFile")[0].args[2], exportPath);
  EXPECT_EQ(scripted_->CallsOf("SaveFile")[0].args[3], exportPath);
  EXPECT_EQ(scripted_->CountOf("MessageBox"), 0);
}

TEST_F(SiteListTest, AnExportIntoTheProgramFolderIsRefused) {
  Start();
  Add("a.com");
  Add("b.com");
  window_->GlobalSave();
  const std::string ownTree = dir_.Read("inibin/站点序号_1-分类数据.ibn");
  SelectSiteRow(1);
  MoveSite(MoveDirection::Up);  // the export would hold b as site 1
  scripted_->QueueSaveFile(dir_.GbFile("sites.ini"));
  ExportSites();
  EXPECT_TRUE(U(scripted_->LastMessage()).starts_with("不能导出到程序所在的文件夹")) << U(scripted_->LastMessage());
  EXPECT_FALSE(dir_.Exists("sites.ini"));
  EXPECT_EQ(dir_.Read("inibin/站点序号_1-分类数据.ibn"), ownTree);
}

TEST_F(SiteListTest, AnEmptyListExportsNothingToImport) {
  Start();
  std::filesystem::create_directory(dir_.OsFile("out"));
  scripted_->QueueSaveFile(dir_.GbFile("out/empty.ini"));
  ExportSites();
  EXPECT_EQ(dir_.Read("out/empty.ini"), IniFile({"[站点配置]", "现行项=-1", "站点数=0"}));
  scripted_->QueueOpenFile(dir_.GbFile("out/empty.ini"));
  ImportSites();
  EXPECT_EQ(SiteList::Main().Count(), 0);

  // A file that cannot be written is not reported as exported.
  scripted_->QueueSaveFile(dir_.GbFile("missing-folder/sites.ini"));
  ExportSites();
  EXPECT_TRUE(U(scripted_->LastMessage()).starts_with("导出站点配置失败")) << U(scripted_->LastMessage());
}

TEST_F(SiteListTest, SurplusSectionsStayUntilTheProgramCloses) {
  Start();
  for (const char* d : {"a.com", "b.com", "c.com"}) Add(d);
  window_->GlobalSave();
  SelectSiteRow(2);
  DeleteSite();
  window_->GlobalSave();
  EXPECT_EQ(Stored("站点配置", "站点数"), "2");
  EXPECT_EQ(Stored("站点序号_3", "域名"), "c.com");

  SelectSiteRow(0);
  MoveSite(MoveDirection::Down);
  Restart();
  EXPECT_EQ(Stored("站点序号_3", "域名"), "<absent>");
  EXPECT_EQ(Stored("站点序号_2", "域名"), "a.com");  // moved down: the next section number
  EXPECT_EQ(Rows(), (std::vector<std::string>{"b.com(admin)", "a.com(admin)"}));
  EXPECT_EQ(Ui().SelectedRow(W(), L()), 1);
}

TEST_F(SiteListTest, ListButtonsEditTheirListsInTheDialog) {
  Start();
  struct Case {
    const char* button;
    const char* title;
    bool inTag;
    const char* holder;
  };
  const Case cases[] = {
      {"按钮输入关键词组", "输入关键词列表（keywords）：", true, "按钮输入关键词组"},
      {"按钮输入标签组", "输入标签列表（Tags）：", true, "按钮输入标签组"},
      {"按钮输入作者组", "输入作者列表（Users）：", false, "编辑框作者组"},
  };
  Ui().SetCurrentIndex(W(), Gb("组合框关键词方式"), 0);
  Ui().SetCurrentIndex(W(), Gb("组合框标签方式"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    auto value = [&] { return c.inTag ? Ui().GetTag(W(), Gb(c.holder)) : Ui().GetText(W(), Gb(c.holder)); };
    const Text before = value();
    scripted_->ClearCalls();
    scripted_->QueueTextListCancel();
    window_->findChild<QPushButton*>(QString::fromUtf8(c.button))->click();
    EXPECT_EQ(value(), before);
    scripted_->QueueTextList(Gb("一\r\n二"));
    window_->findChild<QPushButton*>(QString::fromUtf8(c.button))->click();
    EXPECT_EQ(value(), Gb("一\r\n二"));
    const auto calls = scripted_->CallsOf("TextList");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0], before);
    EXPECT_EQ(calls[0].args[2], Gb(c.title));
    EXPECT_EQ(calls[0].args[3], W());
    EXPECT_EQ(calls[0].args[4], "input");
  }
}

TEST_F(SiteListTest, HelpIsShownAsInformation) {
  Start();
  window_->ShowHelp();
  const auto calls = scripted_->CallsOf("TextList");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[1], "<none>");
  EXPECT_EQ(calls[0].args[2], Gb("疑点说明"));
  EXPECT_EQ(calls[0].args[4], "information");
  const std::string help = U(calls[0].args[0]);
  EXPECT_NE(help.find("---------------------------------------\r\n【后台选项】"), std::string::npos);
  EXPECT_NE(help.find("对应目录名。\r\n编码：twcms的网站编码。\r\n\r\n\r\n同步循环更新"), std::string::npos);
  EXPECT_NE(help.find("\r\n\r\n--------------------------------------\r\n在使用本软件"), std::string::npos);
  EXPECT_TRUE(help.ends_with("将使用分类列表里打勾的分类ID来更新）"));
}

}  // namespace
}  // namespace pm
