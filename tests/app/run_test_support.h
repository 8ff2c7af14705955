#pragma once
// A whole publishing run in the test process: the real main window and log
// window, a site list whose sites are fake TWCMS sites on 127.0.0.1, article
// folders in a temporary program directory, scripted dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/log_window.h"
#include "gui/main_window/main_window.h"
#include "gui/main_window/run_buttons.h"
#include "config/site_config.h"
#include "platform/charset.h"
#include "platform/event_pump.h"
#include "platform/filesystem.h"
#include "platform/qt_event_pump.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "run/run_controller.h"
#include "support/fake_twcms.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"
#include "support/test_event_pump.h"
#include "gui/main_window/global_settings_form.h"

namespace pm::test {

// One log line as the file has it, time left out; texts in UTF-8.
struct LoggedLine {
  std::string site;
  std::string message;
  bool operator==(const LoggedLine&) const = default;
};
inline void PrintTo(const LoggedLine& l, std::ostream* os) { *os << "{" << l.site << " | " << l.message << "}"; }

struct SiteSetup {
  int files = 3;
  bool enabled = true;
  FakeTwcmsOptions options;
};

class RunHarness {
 public:
  RunHarness()
      : pumpScope_(pump_),
        main_(std::make_unique<MainWindow>()),
        controller_(std::make_unique<RunController>(
            sites_, dir_.Path(), RunHooks{[this] { ++settingsSaved_; }, [this] { ++shutdownWindows_; }, WindowGlobalSettings})),
        logWindow_(std::make_unique<LogWindow>([this] { LocateLogFile(controller_->log()); })) {
    ConnectRunButtons(*main_, *controller_);
  }
  ~RunHarness() {
    controller_.reset();
    logWindow_.reset();
    main_.reset();
  }

  static Text W() { return Gb(ui::names::kMainWindow); }

  // A fake site with `files` article files (bodies of a few sentences) in
  // its own folder; returns its position.
  int AddSite(SiteSetup setup) {
    // All fakes share the host 127.0.0.1, and access method 1 keeps one
    // cookie store keyed by host, as a browser does: each site its own name.
    setup.options.cookiePrefix = "site" + std::to_string(sites_.Count() + 1) + "_";
    auto fake = std::make_unique<FakeTwcms>(setup.options);
    category_.push_back(fake->AddCategory("News"));
    fake->Start();
    const int position = sites_.Count() + 1;
    const std::string folder = "site" + std::to_string(position);
    std::filesystem::create_directories(dir_.OsFile(folder));
    for (int i = 1; i <= setup.files; ++i)
      WriteArticle(position, "article" + std::to_string(i) + ".txt",
                   "第" + std::to_string(i) + "篇文章的内容，中国人民的生活。");
    SiteConfig site;
    site.enabled = setup.enabled;
    site.domain = fake->Domain();
    site.userName = Utf8ToGb(setup.options.user);
    site.password = Utf8ToGb(setup.options.password);
    site.adminDirectory = setup.options.adminDir;
    site.siteEncoding = setup.options.charset == FakeCharset::Gbk ? 1 : 0;
    site.articleDirectory = dir_.GbFile(folder);
    site.fileFilter = "*.txt";
    site.keywordMethod = kMethodEmpty;
    site.tagMethod = kMethodEmpty;
    site.chosenCategoryIds = std::to_string(category_.back());
    site.viewCountMin = 50;
    site.viewCountMax = 150;
    sites_.Append(site);
    const int row = ui::Ui().AddRow(W(), Gb("列表框"), SiteLabel(site));
    ui::Ui().SetRowChecked(W(), Gb("列表框"), row, setup.enabled);
    fakeOf_.push_back(fake.get());
    fakes_.push_back(std::move(fake));
    return position;
  }
  // Another entry for the fake site of `position` (the same installation and
  // account), with `files` article files in a folder of its own.
  int AddEntryFor(int position, int files) {
    const int entry = sites_.Count() + 1;
    const std::string folder = "site" + std::to_string(entry);
    std::filesystem::create_directories(dir_.OsFile(folder));
    for (int i = 1; i <= files; ++i)
      WriteArticle(entry, "entry" + std::to_string(i) + ".txt", "第" + std::to_string(i) + "篇另一入口的文章内容。");
    SiteConfig site = sites_.Config(position);
    site.articleDirectory = dir_.GbFile(folder);
    sites_.Append(site);
    const int row = ui::Ui().AddRow(W(), Gb("列表框"), SiteLabel(site));
    ui::Ui().SetRowChecked(W(), Gb("列表框"), row, true);
    fakeOf_.push_back(fakeOf_[static_cast<std::size_t>(position) - 1]);
    return entry;
  }
  void WriteArticle(int position, const std::string& name, const std::string& utf8Body) {
    dir_.Write("site" + std::to_string(position) + "/" + name, utf8Body);
  }
  std::string Folder(int position) const { return "site" + std::to_string(position); }
  SiteConfig& Site(int position) { return sites_.Config(position); }
  FakeTwcms& Fake(int position) { return *fakeOf_[static_cast<std::size_t>(position) - 1]; }
  SiteList& sites() { return sites_; }

  void SetText(const char* control, const std::string& utf8) { ui::Ui().SetText(W(), Gb(control), Utf8ToGb(utf8)); }
  void SetChecked(const char* control, bool on) { ui::Ui().SetChecked(W(), Gb(control), on); }
  void Synchronous(bool on) { SetChecked(on ? "单选框同步循环" : "单选框先后独立", true); }

  // A whole run from the start button's code path (pattern listing).
  void Run(bool scheduled = false) {
    controller_->SetListingMethod(ListingMethod::Pattern);
    controller_->StartOrStopRun(scheduled);
    QApplication::processEvents();
  }

  // The run's log file, line by line.
  std::vector<LoggedLine> Lines() const {
    std::vector<LoggedLine> lines;
    const std::string text = GbToUtf8(ReadLogFile());
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(pos, end - pos);
      pos = end + 2;
      const std::size_t tab1 = line.find('\t');
      const std::size_t tab2 = tab1 == std::string::npos ? std::string::npos : line.find('\t', tab1 + 1);
      if (tab2 == std::string::npos) {
        lines.push_back({"", line});
      } else {
        lines.push_back({line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)});
      }
    }
    return lines;
  }
  std::string ReadLogFile() const {
    const Text path = controller_->log().LogFilePath();
    std::ifstream in(fs::NativePath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The messages of one site's row, in order.
  std::vector<std::string> MessagesOf(const std::string& label) const {
    std::vector<std::string> out;
    for (const LoggedLine& l : Lines())
      if (l.site == label) out.push_back(l.message);
    return out;
  }
  std::string Label(int position) { return GbToUtf8(SiteLabel(sites_.Config(position))); }
  int Count(const std::string& label, const std::string& message) const {
    int n = 0;
    for (const LoggedLine& l : Lines()) n += l.site == label && l.message == message;
    return n;
  }

  RunController& controller() { return *controller_; }
  MainWindow& main() { return *main_; }
  ScriptedInteractions& scripted() { return *scripted_; }
  TempProgramDir& dir() { return dir_; }
  int settingsSaved() const { return settingsSaved_; }
  int shutdownWindows() const { return shutdownWindows_; }

 private:
  ScopedScriptedInteractions scripted_;
  TempProgramDir dir_;
  QtEventPump pump_;
  ScopedEventPump pumpScope_;
  SiteList sites_;
  std::vector<std::unique_ptr<FakeTwcms>> fakes_;
  std::vector<FakeTwcms*> fakeOf_;  // by position
  std::vector<int> category_;
  int settingsSaved_ = 0;
  int shutdownWindows_ = 0;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<RunController> controller_;
  std::unique_ptr<LogWindow> logWindow_;
};

}  // namespace pm::test
