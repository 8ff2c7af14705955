// The windowed start on a settings file that cannot be read or written: the
// operator is told, and a file that cannot be read is moved aside only when
// the operator says so. The main window then saves, or says it cannot.
#include "app/settings_start.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>

#include "config/config_store.h"
#include "config/site_config.h"
#include "gui/main_window/main_window.h"
#include "platform/charset.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

namespace stdfs = std::filesystem;
using ui::Answer;
using ui::Ui;

std::string U(const Text& gb) { return GbToUtf8(gb); }

class SettingsStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    // A folder where the settings file should be: it cannot be read, even by root.
    stdfs::create_directory(dir_.OsFile(kIni));
    dir_.Write(std::string(kIni) + "/note.txt", "the operator's own");
    stdfs::create_directory(dir_.OsFile("inibin"));
    dir_.Write("inibin/站点序号_1-分类数据.ibn", "tree of the old site 1");
  }
  void TearDown() override {
    window_.reset();
    ConfigStore::Main().Close();
    SiteList::Main().Clear();
  }

  SettingsStart StartWith(Answer answer) {
    scripted_->QueueAnswer(answer);
    SiteList::Main().Clear();
    return OpenSettingsAtStart(ConfigStore::Main(), dir_.Path());
  }
  // The main window on the store as it was opened; the operator adds a site
  // with the form's "添加" and clicks "全局保存".
  void AddASiteAndSave() {
    window_ = std::make_unique<MainWindow>(dir_.Path());
    window_->SetExitAction([](int, bool) {});
    window_->show();
    const Text w = Gb(ui::names::kMainWindow);
    Ui().SetText(w, Gb("编辑框域名"), Gb("new.com"));
    Ui().SetText(w, Gb("编辑框用户"), Gb("admin"));
    Ui().SetText(w, Gb("编辑框密码"), Gb("pw"));
    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("按钮添加")), Qt::LeftButton);
    QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("链接全局保存")), Qt::LeftButton);
  }
  std::vector<std::string> AsideFolders() const {
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(dir_.Path()))
      if (entry.path().filename().string().starts_with("配置备份-无法读取-")) names.push_back(entry.path().string());
    return names;
  }

  static constexpr const char* kIni = "Tovrik·Pressmill.ini";
  test::TempProgramDir dir_{"pm-start"};
  test::ScopedScriptedInteractions scripted_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(SettingsStartTest, AnUnreadableFileIsLeftAndNothingIsSavedUnlessTheOperatorMovesItAside) {
  const auto before = dir_.Contents();
  EXPECT_EQ(StartWith(Answer::Cancel), SettingsStart::Opened);
  const auto asked = scripted_->CallsOf("MessageBox");
  ASSERT_EQ(asked.size(), 1u);
  const std::string question = U(asked[0].args.at(0));
  EXPECT_TRUE(question.starts_with("配置文件无法读取：" + dir_.OsFile(kIni) + "\r\n原因：这个位置是一个文件夹"))
      << question;
  EXPECT_EQ(asked[0].buttons, ui::Buttons::OkCancelDefaultCancel);  // Enter leaves the file alone
  EXPECT_FALSE(ConfigStore::Main().Writable());

  AddASiteAndSave();
  EXPECT_TRUE(U(scripted_->LastMessage()).starts_with("保存失败！")) << U(scripted_->LastMessage());
  EXPECT_EQ(dir_.Contents(), before);
  EXPECT_TRUE(AsideFolders().empty());
}

TEST_F(SettingsStartTest, MovedAsideTheFileAndItsTreesAreKeptAndANewFileTakesTheSaves) {
  auto before = dir_.Contents();
  EXPECT_EQ(StartWith(Answer::Ok), SettingsStart::Opened);
  EXPECT_TRUE(ConfigStore::Main().Writable());
  const std::vector<std::string> aside = AsideFolders();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_NE(U(scripted_->LastMessage()).find("原来的配置文件已移到：" + aside[0]), std::string::npos)
      << U(scripted_->LastMessage());
  // Everything that was there is there, byte for byte, one folder down.
  const stdfs::path kept(aside[0]);
  EXPECT_EQ(dir_.Read(kept.filename().string() + "/" + kIni + "/note.txt"), "the operator's own");
  EXPECT_EQ(dir_.Read(kept.filename().string() + "/inibin/站点序号_1-分类数据.ibn"), "tree of the old site 1");
  EXPECT_EQ(stdfs::status(kept).permissions() & stdfs::perms::all, stdfs::perms::owner_all);

  AddASiteAndSave();
  EXPECT_EQ(U(scripted_->LastMessage()), "已保存所有数据！");
  EXPECT_TRUE(stdfs::is_regular_file(dir_.OsFile(kIni)));
  EXPECT_NE(dir_.Read(kIni).find("new.com"), std::string::npos);
  // The new site's tree is its own, not the old site 1's.
  EXPECT_NE(dir_.Read("inibin/站点序号_1-分类数据.ibn"), "tree of the old site 1");
  EXPECT_EQ(dir_.Read(kept.filename().string() + "/inibin/站点序号_1-分类数据.ibn"), "tree of the old site 1");
}

TEST_F(SettingsStartTest, AFileThatLoadsButCannotBeWrittenIsToldAtStart) {
  stdfs::remove_all(dir_.OsFile(kIni));
  dir_.Write(kIni, Gb("[站点配置]\r\n站点数=0"));
  // No lock file can be made beside it (a folder holds its name).
  stdfs::create_directory(dir_.OsFile(std::string(kIni) + ".lock"));
  EXPECT_EQ(StartWith(Answer::Ok), SettingsStart::Opened);
  const std::string told = U(scripted_->LastMessage());
  EXPECT_TRUE(told.starts_with("配置文件无法写入：" + dir_.OsFile(kIni) + "\r\n原因：")) << told;
  EXPECT_NE(told.find("修改都不会被保存"), std::string::npos) << told;
  EXPECT_EQ(scripted_->CountOf("MessageBox"), 1);
  EXPECT_TRUE(AsideFolders().empty());
}

}  // namespace
}  // namespace pm
