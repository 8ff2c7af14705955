#pragma once
// What the batch tool tests share: a stand-in batch window carrying the
// controls the operations read, a site list and site form kept in memory,
// and several fake TWCMS sites.
#include <functional>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_site_host.h"
#include "batch/batch_tools.h"
#include "platform/charset.h"
#include "platform/gbtext.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "support/fake_twcms.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"
#include "twcms/admin_session.h"
#include "twcms/twcms_test_support.h"

namespace pm::test {

// The batch window's controls with their initial captions and defaults.
class StandInBatchWindow {
 public:
  StandInBatchWindow() {
    window_.setObjectName(QString::fromUtf8(ui::names::kBatchWindow));
    for (const char* name : {"单选框选定", "单选框勾选", "单选框全部"})
      (new QRadioButton(&window_))->setObjectName(Named(name));
    window_.findChild<QRadioButton*>(QString::fromUtf8("单选框选定"))->setChecked(true);
    const char* buttons[][2] = {{"按钮删除文章", "批量删除文章"},
                                {"按钮删除分类", "批量删除分类"},
                                {"按钮创建分类", "批量创建分类"},
                                {"按钮批量导入", "批量导入站点"},
                                {"按钮批量读取", "批量读取已有站点的分类列表"}};
    for (auto& b : buttons) (new QPushButton(Named(b[1]), &window_))->setObjectName(Named(b[0]));
    const char* edits[][2] = {{"编辑框起始ID", "1"},    {"编辑框终止ID", "500"}, {"编辑框起始ID1", "1"},
                              {"编辑框终止ID1", "500"}, {"编辑框父类ID", "0"},   {"编辑框分类数1", "5"},
                              {"编辑框分类数2", "10"},  {"编辑框分类列表", ""},  {"编辑框站点列表", ""}};
    for (auto& e : edits) {
      auto* edit = new QLineEdit(QString::fromUtf8(e[1]), &window_);
      edit->setObjectName(QString::fromUtf8(e[0]));
    }
    auto* type = new QComboBox(&window_);
    type->setObjectName(QString::fromUtf8("组合框分类类型"));
    type->addItems({QString::fromUtf8("列表"), QString::fromUtf8("频道")});
    auto* mode = new QComboBox(&window_);
    mode->setObjectName(QString::fromUtf8("组合框分类方式"));
    mode->addItems({QString::fromUtf8("所有站点创建相同栏目"), QString::fromUtf8("每个站点创建不同栏目")});
    const std::pair<const char*, bool> checks[] = {
        {"选择框读取分类列表", true}, {"选择框全选分类列表", true}, {"选择框跳过已读站点", false}};
    for (auto& [name, on] : checks) {
      auto* box = new QCheckBox(&window_);
      box->setObjectName(QString::fromUtf8(name));
      box->setChecked(on);
    }
    ui::Ui().RegisterWindow(&window_);
  }

  static const Text& Name() {
    static const Text name = Gb(ui::names::kBatchWindow);
    return name;
  }
  Text Text_(const char* control) const { return ui::Ui().GetText(Name(), Gb(control)); }
  void Set(const char* control, const std::string& utf8) { ui::Ui().SetText(Name(), Gb(control), Gb(utf8)); }
  void Choose(const char* radio) { ui::Ui().SetChecked(Name(), Gb(radio), true); }
  void Tick(const char* box, bool on) { ui::Ui().SetChecked(Name(), Gb(box), on); }
  void Index(const char* combo, int index) { ui::Ui().SetCurrentIndex(Name(), Gb(combo), index); }
  bool Enabled(const char* control) const { return ui::Ui().GetEnabled(Name(), Gb(control)); }

 private:
  static QString Named(const char* name) { return QString::fromUtf8(name); }
  QWidget window_;
};

// The main window's site list and form, in memory.
class MemorySites final : public BatchSiteHost {
 public:
  struct Row {
    SiteConfig site;
    bool ticked = true;
  };
  std::vector<Row> rows;
  int selected = -1;
  SiteConfig form;    // what the site form shows
  int treeItems = 0;  // items of the form's category tree
  bool groupEnabled = true;
  std::vector<int> shown;                  // rows shown, in order
  std::vector<int> stored;                 // positions stored into
  std::vector<std::string> categoryReads;  // UTF-8 domains whose categories were read
  int captionUpdates = 0;
  std::vector<bool> groupStates;  // every change of the site group's enabled state

  void Add(const FakeTwcms& fake, bool ticked = true, const std::string& password = "") {
    SiteConfig s;
    s.enabled = true;
    s.domain = fake.Domain();
    s.adminDirectory = fake.options().adminDir;
    s.userName = Utf8ToGb(fake.options().user);
    s.password = Utf8ToGb(password.empty() ? fake.options().password : password);
    s.siteEncoding = fake.options().charset == FakeCharset::Gbk ? 1 : 0;
    rows.push_back({s, ticked});
  }

  int SiteCount() override { return static_cast<int>(rows.size()); }
  bool SiteTicked(int row) override { return rows.at(static_cast<std::size_t>(row)).ticked; }
  int SelectedRow() override { return selected; }
  void ShowSite(int row) override {
    selected = row;
    form = rows.at(static_cast<std::size_t>(row)).site;
    treeItems = form.categoryTreeData.empty() ? 0 : 1;
    shown.push_back(row);
  }
  void SetSiteGroupEnabled(bool enabled) override {
    groupEnabled = enabled;
    groupStates.push_back(enabled);
  }
  void UpdateSiteListCaption() override { ++captionUpdates; }
  AdminSession SessionFromSiteForm() override {
    AdminSession s;
    s.domain = NormaliseUrlPart(form.domain);
    s.adminDir = NormaliseUrlPart(form.adminDirectory);
    s.userName = form.userName;
    s.password = form.password;
    s.siteEncoding = form.siteEncoding;
    s.useHttps = form.useHttps;
    s.accessMethod = FixedAccessMethod(AccessMethod::Direct);
    return s;
  }
  void SetFormDomain(const Text& t) override { form.domain = t; }
  void SetFormUser(const Text& t) override { form.userName = t; }
  void SetFormPassword(const Text& t) override { form.password = t; }
  void SetFormEncoding(int index) override { form.siteEncoding = index; }
  void SetFormAdminDir(const Text& t) override { form.adminDirectory = t; }
  int AddSiteFromForm() override {
    SiteConfig s = form;
    s.domain = NormaliseUrlPart(form.domain);
    if (s.domain.empty() || s.userName.empty() || s.password.empty()) return 0;
    for (const Row& r : rows)
      if (SiteLabel(r.site) == SiteLabel(s)) return 0;
    s.enabled = true;
    rows.push_back({s, true});
    return SiteCount();
  }
  void StoreFormIntoSite(int position) override {
    SiteConfig& s = Site(position);
    const bool enabled = s.enabled;
    s = form;
    s.enabled = enabled;
    stored.push_back(position);
  }
  SiteConfig& Site(int position) override { return rows.at(static_cast<std::size_t>(position - 1)).site; }
  // The domains (UTF-8) whose reading fails as a failed login or page does.
  std::vector<std::string> unreadable;
  // Called at every category read (a test looks at the window then).
  std::function<void()> onCategoryRead;
  bool ReadCategoryList() override {
    categoryReads.push_back(GbToUtf8(form.domain));
    if (onCategoryRead) onCategoryRead();
    for (const std::string& domain : unreadable)
      if (domain == GbToUtf8(form.domain)) return false;  // the tree stays as it was
    form.categoryTreeData = "tree";
    treeItems = 1;
    return true;
  }
  void SetAllCategoryChecks() override { form.chosenCategoryIds = "all"; }
  int CategoryTreeItemCount() override { return treeItems; }
};

// The text-list dialogs a test saw, in UTF-8.
struct ShownTextList {
  std::string title, text, prompt, owner;
  int width = 0;
};
inline std::vector<ShownTextList> TextListsShown(const ScriptedInteractions& dialogs, bool inputMode) {
  std::vector<ShownTextList> shown;
  for (const auto& call : dialogs.CallsOf("TextList")) {
    if ((call.args[4] == "input") != inputMode) continue;
    shown.push_back({GbToUtf8(call.args[2]), GbToUtf8(call.args[0]), GbToUtf8(call.args[1]), GbToUtf8(call.args[3]),
                     call.areaWidth});
  }
  return shown;
}
// Queues the operator's answer to the next input dialog (nullopt: cancel).
inline void AnswerTextList(ScriptedInteractions& dialogs, const std::optional<std::string>& utf8) {
  if (utf8) {
    dialogs.QueueTextList(Utf8ToGb(*utf8));
  } else {
    dialogs.QueueTextListCancel();
  }
}

// Three fake sites (the second refuses its login) in the list, and the tools.
class BatchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& f : fakes_) f->Start();
    sites_.Add(*fakes_[0]);
    sites_.Add(*fakes_[1], true, "wrong");
    sites_.Add(*fakes_[2]);
  }
  std::string Domain(int i) const { return fakes_[static_cast<std::size_t>(i)]->Domain(); }
  FakeTwcms& Fake(int i) { return *fakes_[static_cast<std::size_t>(i)]; }

  ScopedScriptedInteractions dialogs_;
  TempProgramDir dir_;
  StandInBatchWindow window_;
  std::vector<std::unique_ptr<FakeTwcms>> fakes_ = [] {
    std::vector<std::unique_ptr<FakeTwcms>> v;
    for (int i = 0; i < 3; ++i) v.push_back(std::make_unique<FakeTwcms>());
    return v;
  }();
  MemorySites sites_;
  BatchTools tools_{sites_, dir_.Path()};
};

}  // namespace pm::test
