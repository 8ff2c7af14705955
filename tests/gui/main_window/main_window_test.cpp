// The main window form and its own behaviour (offscreen, scripted dialogs).
#include "gui/main_window/main_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <memory>

#include "support/rect_printing.h"
#include "gui/main_window/main_window_controls.h"
#include "gui/accessibility.h"
#include "gui/main_window/global_settings_form.h"
#include "gui/main_window/run_buttons.h"
#include "platform/qt/toolkit_qstring.h"
#include "platform/version.h"
#include "platform/window_names.h"
#include "run/run_controller.h"
#include "support/scripted_interactions.h"

namespace pm {
namespace {

using ui::Answer;
using ui::ControlKind;
using ui::Ui;

// Builds a bare MainWindow for each test and puts recorders in place of the actions that end the
// program. Closing the window therefore only adds to exits_ and beforeExitCalls_, and the test
// goes on to look at what happened. Questions, folder choices and the tray go through scripted_,
// which hands out queued answers and keeps the calls.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<MainWindow>();
    // Both callbacks capture this, which holds because TearDown destroys the window while the
    // fixture is still alive.
    window_->SetExitAction([this](int code, bool runUnderWay) { exits_.push_back({code, runUnderWay}); });
    window_->SetBeforeExit([this] { ++beforeExitCalls_; });
  }
  void TearDown() override {
    // ShowRunPhase takes no window, so a test that ended in Running puts the phase back itself,
    // and does so while the window still exists.
    ShowRunPhase(RunPhase::Idle);
    window_.reset();
  }

  static Text W() { return Gb(ui::names::kMainWindow); }
  static bool Enabled(const char* control) { return Ui().GetEnabled(W(), Gb(control)); }

  // One recorded call of the exit action, in the order the calls came: the exit code and whether a
  // run was going on at that moment.
  struct Exit {
    int code;
    bool runUnderWay;
  };
  // Declared before window_, so the scripted interactions are in place before SetUp builds the
  // window and outlast it.
  test::ScopedScriptedInteractions scripted_;
  std::unique_ptr<MainWindow> window_;
  std::vector<Exit> exits_;
  int beforeExitCalls_ = 0;
};

// A run without a window takes the settings the file lacks from
// StoredGlobalSettings' defaults, the window from its controls: they agree.
TEST_F(MainWindowTest, ItsGlobalSettingsBeforeAnyFileAreTheStoredDefaults) {
  // Nothing has been loaded, so the controls still hold the values the form was built with. A
  // default changed in only one of the two places fails here.
  EXPECT_EQ(GlobalSettingsInWindow(), StoredGlobalSettings{});
}

TEST_F(MainWindowTest, FormHasTitleSizeAndNamedControlsWithCaptions) {
  // An empty control name addresses the window itself: GetText gives its title and GetGeometry its
  // place and size.
  EXPECT_EQ(Ui().GetText(W(), Text()), Gb("Tovrik·Pressmill v") + ProgramVersion());
  EXPECT_EQ(Ui().GetGeometry(W(), Text()), (ui::Rect{50, 50, 998, 676}));

  struct Case {
    const char* name;
    ControlKind kind;
    const char* caption;  // nullptr: not checked
  };
  // The caption is whatever GetText gives for the kind: a button's label, an edit box's content, a
  // combo box's current item. An empty string is compared as well, so the password must start
  // empty, while nullptr leaves the text unchecked. The strip's clickable pictures are of kind
  // Button; only the background is a Picture.
  const Case cases[] = {
      {"图片框1", ControlKind::Picture, nullptr},
      {"标签13", ControlKind::Label, nullptr},
      {"链接疑点说明", ControlKind::Link, "疑点说明"},
      {"链接全局保存", ControlKind::Link, "全局保存"},
      {"超级链接框批处理", ControlKind::Link, "批处理工具"},
      {"超级链接框计划", ControlKind::Link, "计划任务"},
      {"图片疑点说明", ControlKind::Button, nullptr},
      {"图片全局保存", ControlKind::Button, nullptr},
      {"图片框批处理", ControlKind::Button, nullptr},
      {"图片框计划", ControlKind::Button, nullptr},
      // The designed caption gives way to the loaded list's.
      {"分组框3", ControlKind::GroupBox,
       "网站列表(0) - 每个站点独立配置，任何参数改动请点击[修改]按钮来保存当前配置到该站点"},
      {"按钮上移", ControlKind::Button, "上移"},
      {"按钮下移", ControlKind::Button, "下移"},
      {"按钮导入", ControlKind::Button, "导入"},
      {"按钮导出", ControlKind::Button, "导出"},
      {"按钮启用", ControlKind::Button, "+"},
      {"按钮不启", ControlKind::Button, "-"},
      {"按钮反启", ControlKind::Button, "+ -"},
      {"列表框", ControlKind::CheckList, nullptr},
      {"按钮停止更新", ControlKind::Button, "停止更新选定站点"},
      {"按钮添加", ControlKind::Button, "添加"},
      {"按钮修改", ControlKind::Button, "修改"},
      {"按钮删除", ControlKind::Button, "删除"},
      {"按钮清空", ControlKind::Button, "清空"},
      {"编辑框域名", ControlKind::EditBox, nullptr},
      {"编辑框用户", ControlKind::EditBox, "admin"},
      {"编辑框密码", ControlKind::EditBox, ""},
      {"组合框编码", ControlKind::ComboBox, "UTF-8"},
      {"编辑框后台", ControlKind::EditBox, "admin"},
      {"选择框https", ControlKind::CheckBox, "使用 HTTPS 发布"},
      {"组合框访问方式", ControlKind::ComboBox, "访问方式1"},
      {"分组框发帖选项1", ControlKind::GroupBox, "后台选项"},
      {"按钮输入关键词组", ControlKind::Button, "输入关键词组"},
      {"编辑框关键词数1", ControlKind::EditBox, "2"},
      {"编辑框关键词数2", ControlKind::EditBox, "5"},
      {"组合框关键词方式", ControlKind::ComboBox, "自动分词"},
      {"按钮输入标签组", ControlKind::Button, "输入标签组"},
      {"编辑框标签数1", ControlKind::EditBox, "2"},
      {"编辑框标签数2", ControlKind::EditBox, "5"},
      {"组合框标签方式", ControlKind::ComboBox, "自动分词"},
      {"按钮输入作者组", ControlKind::Button, "输入作者组"},
      {"编辑框作者组", ControlKind::EditBox, "Pressmill"},
      {"编辑框来源", ControlKind::EditBox, nullptr},
      {"编辑框浏览数1", ControlKind::EditBox, "50"},
      {"编辑框浏览数2", ControlKind::EditBox, "150"},
      {"选择框远程图片本地化", ControlKind::CheckBox, "远程图片本地化"},
      {"选择框自动缩略图", ControlKind::CheckBox, "自动缩略图"},
      {"选择框推荐", ControlKind::CheckBox, "推荐"},
      {"选择框热点", ControlKind::CheckBox, "热点"},
      {"选择框头条", ControlKind::CheckBox, "头条"},
      {"选择框精选", ControlKind::CheckBox, "精选"},
      {"选择框幻灯", ControlKind::CheckBox, "幻灯"},
      {"选择框随机", ControlKind::CheckBox, "随机"},
      {"单选框默认地址", ControlKind::RadioButton, "默认"},
      {"单选框标题首拼", ControlKind::RadioButton, "标题首拼"},
      {"单选框随机字母", ControlKind::RadioButton, "随机字母"},
      {"编辑框字母数1", ControlKind::EditBox, "3"},
      {"编辑框字母数2", ControlKind::EditBox, "7"},
      {"按钮读取分类列表", ControlKind::Button, "读取分类列表"},
      {"按钮全选", ControlKind::Button, "+"},
      {"按钮不选", ControlKind::Button, "-"},
      {"按钮反选", ControlKind::Button, "+ -"},
      {"树型框", ControlKind::Tree, nullptr},
      {"分组框发帖选项", ControlKind::GroupBox, "文章选项"},
      {"编辑框文章目录", ControlKind::EditBox, nullptr},
      {"按钮选择目录", ControlKind::Button, ".."},
      {"编辑框文件过滤", ControlKind::EditBox, "*.*"},
      {"组合框文件编码", ControlKind::ComboBox, "自动识别"},
      {"编辑框更新数量", ControlKind::EditBox, "0"},
      {"编辑框更新间隔1", ControlKind::EditBox, "0"},
      {"编辑框更新间隔2", ControlKind::EditBox, "0"},
      {"选择框删除已更新文章", ControlKind::CheckBox, "删除已更新文章"},
      {"选择框首行标题", ControlKind::CheckBox, "文章首行当标题"},
      {"选择框段落标签", ControlKind::CheckBox, "加段落标签"},
      {"单选框同步循环", ControlKind::RadioButton, "同步循环更新[循环一次间隔秒]："},
      {"编辑框循环间隔", ControlKind::EditBox, "0.01"},
      {"单选框先后独立", ControlKind::RadioButton, "先后独立更新[同时更新站点数]："},
      {"编辑框同时站点数", ControlKind::EditBox, "5"},
      {"选择框全局更新数量", ControlKind::CheckBox, "全局更新数量:"},
      {"编辑框全局更新数量", ControlKind::EditBox, "0"},
      {"选择框完成关机", ControlKind::CheckBox, "更新完成自动关机"},
      {"选择框失败时重复尝试", ControlKind::CheckBox, "失败时重复尝试"},
      {"按钮开始更新", ControlKind::Button, "开始站群更新"},
      {"按钮查看日志", ControlKind::Button, "查看日志"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The trace above names the control in a failure, since each row runs through these same two
    // checks.
    EXPECT_EQ(Ui().Kind(W(), Gb(c.name)), c.kind);
    if (c.caption != nullptr) {
      EXPECT_EQ(Ui().GetText(W(), Gb(c.name)), Gb(c.caption));
    }
  }
}

TEST_F(MainWindowTest, EveryCatalogueNameIsAControlOfTheForm) {
  // Kind gives None for a name the window does not have, so a catalogue entry that is misspelt or
  // whose control was removed is reported by its name.
  for (const gui::main::Control c : gui::main::kAll)
    EXPECT_NE(Ui().Kind(W(), c.Gb()), ui::ControlKind::None) << c.utf8;
}

TEST_F(MainWindowTest, ItemsAndDefaultsAsDesigned) {
  // (Where the controls sit: main_window_layout_test.cpp.)
  // The stop button waits, hidden, on the add button's place.
  EXPECT_FALSE(Ui().GetVisible(W(), Gb("按钮停止更新")));

  struct Items {
    const char* combo;
    std::vector<const char*> items;
  };
  // The order counts as much as the words, because other code selects by index: in the keyword and
  // tag combos 0 is 随机词组 and 1 is 自动分词, the numbers the enabling test below uses.
  const Items combos[] = {
      {"组合框编码", {"UTF-8", "GBK"}},
      {"组合框访问方式", {"访问方式1", "访问方式2"}},
      {"组合框关键词方式", {"随机词组", "自动分词", "使用标题", "留空内容"}},
      {"组合框标签方式", {"随机词组", "自动分词", "使用标题", "留空内容"}},
      {"组合框文件编码", {"自动识别", "GBK", "UTF-8", "Unicode", "Unicode BE"}},
  };
  for (const Items& c : combos) {
    SCOPED_TRACE(c.combo);
    // Comparing the count first catches a surplus item, which the loop would pass over, and keeps
    // the loop from asking for items that are not there.
    ASSERT_EQ(Ui().ItemCount(W(), Gb(c.combo)), static_cast<int>(c.items.size()));
    for (std::size_t i = 0; i < c.items.size(); ++i)
      EXPECT_EQ(Ui().ItemText(W(), Gb(c.combo), static_cast<int>(i)), Gb(c.items[i]));
  }

  // Defaults: independent run mode, default alias, nothing else ticked.
  EXPECT_TRUE(Ui().GetChecked(W(), Gb("单选框先后独立")));
  EXPECT_FALSE(Ui().GetChecked(W(), Gb("单选框同步循环")));
  EXPECT_TRUE(Ui().GetChecked(W(), Gb("单选框默认地址")));
  // These boxes switch on extra behaviour, such as shutting down or deleting articles, so a fresh
  // form must have them clear.
  for (const char* box : {"选择框https", "选择框随机", "选择框推荐", "选择框全局更新数量", "选择框完成关机",
                          "选择框失败时重复尝试", "选择框删除已更新文章"})
    EXPECT_FALSE(Ui().GetChecked(W(), Gb(box))) << box;
  EXPECT_TRUE(Ui().GetTag(W(), Gb("按钮输入关键词组")).empty());
}

TEST_F(MainWindowTest, KeywordAndTagMethodsEnableTheirControls) {
  struct Case {
    int method;
    bool button;
    bool counts;
  };
  // The method is the combo's index. The button for typing in groups is needed by 0 alone, the two
  // counts by 0 and 1: for method 1 the button is off while both count boxes are on.
  const Case cases[] = {
      {0, true, true},     // 随机词组
      {1, false, true},    // 自动分词: counts only
      {2, false, false},   // 使用标题
      {3, false, false},   // 留空内容
      {-1, false, false},  // no current item counts as neither
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // Changing the index must be enough to update the controls: the checks follow with no call to
    // UpdateOptionEnabling.
    Ui().SetCurrentIndex(W(), Gb("组合框关键词方式"), c.method);
    Ui().SetCurrentIndex(W(), Gb("组合框标签方式"), c.method);
    EXPECT_EQ(Enabled("按钮输入关键词组"), c.button);
    EXPECT_EQ(Enabled("编辑框关键词数1"), c.counts);
    EXPECT_EQ(Enabled("编辑框关键词数2"), c.counts);
    EXPECT_EQ(Enabled("按钮输入标签组"), c.button);
    EXPECT_EQ(Enabled("编辑框标签数1"), c.counts);
    EXPECT_EQ(Enabled("编辑框标签数2"), c.counts);
  }
  // The two groups follow their own combo.
  Ui().SetCurrentIndex(W(), Gb("组合框关键词方式"), 0);
  // With 0 in one combo and 2 in the other the buttons must differ, which code reading the same
  // combo for both groups would not manage. The loop above cannot show that, as it sets both
  // alike.
  Ui().SetCurrentIndex(W(), Gb("组合框标签方式"), 2);
  EXPECT_TRUE(Enabled("按钮输入关键词组"));
  EXPECT_FALSE(Enabled("按钮输入标签组"));
}

TEST_F(MainWindowTest, AliasAndRandomAttributeRules) {
  // The default alias is chosen at the start, so the letter counts are not in use yet.
  EXPECT_FALSE(Enabled("编辑框字母数1"));
  Ui().SetChecked(W(), Gb("单选框随机字母"), true);
  EXPECT_TRUE(Enabled("编辑框字母数1"));
  EXPECT_TRUE(Enabled("编辑框字母数2"));
  // Ticking another radio button of the group clears 随机字母, and both counts must follow although
  // that button was not touched directly.
  Ui().SetChecked(W(), Gb("单选框默认地址"), true);
  EXPECT_FALSE(Enabled("编辑框字母数1"));
  EXPECT_FALSE(Enabled("编辑框字母数2"));

  // Checked but itself disabled (as during a run): the counts stay disabled.
  Ui().SetChecked(W(), Gb("单选框随机字母"), true);
  Ui().SetEnabled(W(), Gb("单选框随机字母"), false);
  // Called by hand after the radio button is disabled. The counts need it both checked and
  // enabled, so that they are not left open to typing while the choice itself is locked.
  UpdateOptionEnabling();
  EXPECT_FALSE(Enabled("编辑框字母数1"));

  const char* flags[] = {"选择框推荐", "选择框热点", "选择框头条", "选择框精选", "选择框幻灯"};
  // Random attributes take the place of the five fixed ones, so those are disabled while it is
  // ticked and come back when it is cleared.
  Ui().SetChecked(W(), Gb("选择框随机"), true);
  for (const char* flag : flags) EXPECT_FALSE(Enabled(flag)) << flag;
  Ui().SetChecked(W(), Gb("选择框随机"), false);
  for (const char* flag : flags) EXPECT_TRUE(Enabled(flag)) << flag;
}

TEST_F(MainWindowTest, GlobalQuotaFollowsItsCheckBox) {
  // The number box is usable only while its check box is ticked; it is tested before, during and
  // after, so that both directions are covered.
  EXPECT_FALSE(Enabled("编辑框全局更新数量"));
  Ui().SetChecked(W(), Gb("选择框全局更新数量"), true);
  EXPECT_TRUE(Enabled("编辑框全局更新数量"));
  Ui().SetChecked(W(), Gb("选择框全局更新数量"), false);
  EXPECT_FALSE(Enabled("编辑框全局更新数量"));
}

TEST_F(MainWindowTest, ClosingAsksOnlyDuringARun) {
  window_->show();
  // Idle: no question, the program ends with 0.
  EXPECT_TRUE(window_->CloseMainWindow());
  // No run, no question: the window goes straight through the before-exit action, the exit action,
  // hiding itself and removing the tray icon.
  EXPECT_EQ(scripted_->CountOf("MessageBox"), 0);
  // ASSERT rather than EXPECT, because the next lines index into exits_ and must not run on an
  // empty vector.
  ASSERT_EQ(exits_.size(), 1u);
  EXPECT_EQ(exits_[0].code, 0);
  EXPECT_FALSE(exits_[0].runUnderWay);
  EXPECT_EQ(beforeExitCalls_, 1);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(scripted_->TrayVisible());

  // During a run, No keeps everything as it was.
  window_->show();
  // The first close took the icon down, so it is put up again with the window's own event handler,
  // to bring back the state of a running program.
  scripted_->ShowTrayIcon(Gb("Tovrik·Pressmill"), [this](ui::TrayEvent e) { window_->OnTrayEvent(e); });
  ShowRunPhase(RunPhase::Running);
  scripted_->QueueAnswer(Answer::No);
  EXPECT_FALSE(window_->CloseMainWindow());
  EXPECT_EQ(scripted_->LastMessage(), Gb("当前正在更新中，请问是否还继续退出？"));
  EXPECT_EQ(scripted_->CallsOf("MessageBox").back().buttons, ui::Buttons::YesNo);
  EXPECT_TRUE(window_->isVisible());
  // The counts are still those of the first close: the question has to come before both actions,
  // so that No leaves nothing half done.
  EXPECT_EQ(exits_.size(), 1u);
  EXPECT_EQ(beforeExitCalls_, 1);

  // The window's close control goes the same way; Yes ends the program.
  scripted_->QueueAnswer(Answer::Yes);
  // QWidget::close() reaches the window through its close event, as the title bar's button does,
  // and has to end in the same question and the same exit.
  window_->close();
  ASSERT_EQ(exits_.size(), 2u);
  // The exit action is told that a run was still going on, which the first exit, made when idle,
  // was not.
  EXPECT_TRUE(exits_[1].runUnderWay);
  EXPECT_EQ(beforeExitCalls_, 2);
}

TEST_F(MainWindowTest, TrayIconEvents) {
  // The icon is there as soon as the window is built, before it is first shown.
  ASSERT_TRUE(scripted_->TrayVisible());
  EXPECT_EQ(scripted_->TrayTip(), Gb("Tovrik·Pressmill"));
  window_->show();

  // Releasing the left button toggles the window, and a double click on its own changes nothing:
  // shown, hidden, still hidden, shown again.
  scripted_->FireTray(ui::TrayEvent::LeftButtonUp);
  EXPECT_FALSE(window_->isVisible());
  scripted_->FireTray(ui::TrayEvent::DoubleClick);
  EXPECT_FALSE(window_->isVisible());
  scripted_->FireTray(ui::TrayEvent::LeftButtonUp);
  EXPECT_TRUE(window_->isVisible());

  // The right button asks before it leaves, even when idle, unlike the window's close control.
  scripted_->QueueAnswer(Answer::Cancel);
  scripted_->FireTray(ui::TrayEvent::RightButtonUp);
  EXPECT_EQ(scripted_->LastMessage(), Gb("确定要退出本软件《Tovrik·Pressmill》吗？"));
  EXPECT_TRUE(exits_.empty());

  // Exit from the tray during a run: OK, then No, keeps the program and its icon.
  ShowRunPhase(RunPhase::Running);
  // Answers are used in the order they are queued: OK goes to the tray's own question, No to the
  // one about the running update. Both must agree before the program ends.
  scripted_->QueueAnswer(Answer::Ok);
  scripted_->QueueAnswer(Answer::No);
  scripted_->FireTray(ui::TrayEvent::RightButtonUp);
  EXPECT_TRUE(exits_.empty());
  EXPECT_TRUE(scripted_->TrayVisible());

  scripted_->QueueAnswer(Answer::Ok);
  scripted_->QueueAnswer(Answer::Yes);
  scripted_->FireTray(ui::TrayEvent::RightButtonUp);
  // Exactly one exit after three right clicks: the cancelled one and the one refused at the second
  // question left no record.
  EXPECT_EQ(exits_.size(), 1u);
  EXPECT_FALSE(scripted_->TrayVisible());
}

TEST_F(MainWindowTest, ArticleDirectoryButton) {
  const Text dir = Gb("编辑框文章目录");
  // The designed default folder, in the home directory of this platform.
  const Text defaultDir = ui::FromQString(QDir::home().filePath(QStringLiteral("用于更新的文章所在目录")));
  EXPECT_EQ(Ui().GetText(W(), dir), defaultDir);
  // The spaces around the path are there to show that the chosen folder is trimmed before it goes
  // into the edit box.
  scripted_->QueueFolder(Gb("  /srv/文章  "));
  window_->ChooseArticleDir();
  EXPECT_EQ(Ui().GetText(W(), dir), Gb("/srv/文章"));
  const auto browse = scripted_->CallsOf("BrowseFolder");
  ASSERT_EQ(browse.size(), 1u);
  // The dialog is given its prompt and the folder now in the edit box, still the default at this
  // point, as the place to start from.
  EXPECT_EQ(browse[0].args, (TextList{Gb("请选择一个文件夹"), defaultDir}));
  // The one queued folder is used up, so this call gets none, which counts as a cancelled dialog.
  window_->ChooseArticleDir();  // cancelled: unchanged
  EXPECT_EQ(Ui().GetText(W(), dir), Gb("/srv/文章"));

  struct Case {
    const char* typed;
    const char* opened;
  };
  // The folder opened is the text before the last separator, slash or backslash: "/srv/文章/今天"
  // gives "/srv/文章". A closing slash counts as that separator, so "/srv/文章/" gives the folder
  // itself, and text without one is passed on whole. The search must go by characters: by bytes,
  // "/data/文章俓" would be cut inside its last character instead of after "/data".
  const Case cases[] = {
      {"C:\\用于更新的文章所在目录", "C:"}, {"/srv/文章/今天", "/srv/文章"},
      {"/srv/文章/", "/srv/文章"},          {"/data/文章俓", "/data"},  // 俓 ends in the byte 0x5C: not a separator
      {"没有分隔符", "没有分隔符"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Forgets the calls of the case before, so that exactly one call is expected each time.
    scripted_->ClearCalls();
    Ui().SetText(W(), dir, Gb(c.typed));
    window_->OpenArticleDirParent();
    const auto calls = scripted_->CallsOf("ShowInFileManager");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (TextList{Gb(c.opened), Text()}));
  }
}

TEST_F(MainWindowTest, KeyboardAndScreenReaderNames) {
  // Null for an unknown name, which is why the loop below asserts before it queries the interface.
  auto widget = [this](const char* name) { return window_->findChild<QWidget*>(QString::fromUtf8(name)); };
  struct Named {
    const char* control;
    const char* name;
  };
  // Edit and combo boxes have no caption of their own, so their names must come from elsewhere,
  // such as the label beside them. The second count box needs a fuller name to be told from the
  // first, and the picture is named after its strip entry.
  const Named names[] = {
      {"编辑框域名", "域名"},
      {"编辑框用户", "用户"},
      {"编辑框密码", "密码"},
      {"组合框编码", "编码"},
      {"编辑框后台", "后台"},
      {"编辑框来源", "来源"},
      {"编辑框作者组", "作者"},
      {"编辑框文章目录", "文章目录"},
      {"编辑框更新数量", "更新数量"},
      {"编辑框关键词数2", "最多关键词数"},
      {"列表框", "网站列表"},
      {"按钮添加", "添加"},
      {"按钮启用", "+"},
      {"图片全局保存", "全局保存"},
      {"按钮开始更新", "开始站群更新"},
  };
  // What a screen reader is told: the name of each control's accessible interface.
  for (const Named& n : names) {
    SCOPED_TRACE(n.control);
    ASSERT_NE(widget(n.control), nullptr);
    // queryAccessibleInterface is asked for the name a screen reader gets, not for a widget
    // property, so captions and labels are covered alike.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(widget(n.control))->text(QAccessible::Name).toStdString(), n.name);
  }
  // Every label that names a field is its buddy, so its mnemonic and
  // screen readers lead there.
  EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("标签域名"))->buddy(), widget("编辑框域名"));

  // The tab order follows the form as it reads.
  const char* chain[] = {"列表框",     "按钮添加",   "按钮修改",   "按钮删除",   "按钮清空",    "编辑框域名",
                         "编辑框用户", "编辑框密码", "组合框编码", "编辑框后台", "选择框https", "按钮输入关键词组"};
  // Compares each name with its successor; the bound i + 1 keeps the last one, which has none in
  // the table, from being looked up. Twelve names give eleven pairs.
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    SCOPED_TRACE(chain[i]);
    // Widgets that take no focus or are hidden, like the waiting stop button, lie between the
    // stops and are passed over. The skip asks isHidden() and not isVisible() because this test
    // does not show the window: its children all count as not visible, but only those hidden on
    // their own account count as hidden.
    QWidget* next = widget(chain[i])->nextInFocusChain();
    while (next != nullptr && (next->focusPolicy() == Qt::NoFocus || next->isHidden())) next = next->nextInFocusChain();
    EXPECT_EQ(next, widget(chain[i + 1]));
  }
}

}  // namespace
}  // namespace pm
