#pragma once
// What the batch tool tests share: the batch window, the site list and the
// site form kept in memory, and several fake TWCMS sites.
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_site_host.h"
#include "batch/batch_tools.h"
#include "platform/charset.h"
#include "platform/gbtext.h"
#include "platform/interactions.h"
#include "platform/window_names.h"
#include "support/fake_twcms.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"
#include "twcms/admin_session.h"
#include "twcms/twcms_test_support.h"

namespace pm::test {

// The batch window in memory: the choices as the form's defaults set them,
// the captions the buttons show, what is enabled.
class MemoryBatchView final : public BatchToolView {
 public:
  MemoryBatchView() {
    options.articleFrom = options.categoryFrom = "1";
    options.articleTo = options.categoryTo = "500";
    options.parentId = "0";
    options.fewestCategories = 5;
    options.mostCategories = 10;
    for (BatchButton b : {BatchButton::DeleteArticles, BatchButton::DeleteCategories, BatchButton::CreateCategories,
                          BatchButton::ImportSites, BatchButton::ReadCategoryLists})
      captions[static_cast<std::size_t>(b)] = BatchTools::IdleCaption(b);
  }

  BatchOptions options;
  std::array<Text, 5> captions;
  bool scopeEnabled = true;
  bool countEnabled = false;
  Text categoryList, siteList;

  // What the test sets, in UTF-8.
  void Choose(BatchScope scope) { options.scope = scope; }
  void Set(Text BatchOptions::*box, const std::string& utf8) { options.*box = Gb(utf8); }
  void Set(int BatchOptions::*box, int value) { options.*box = value; }
  void Tick(bool BatchOptions::*box, bool on) { options.*box = on; }
  std::string Caption(BatchButton button) const { return GbToUtf8(captions[static_cast<std::size_t>(button)]); }

  BatchOptions Options() override { return options; }
  void ShowCaption(BatchButton button, const Text& caption) override {
    captions[static_cast<std::size_t>(button)] = caption;
  }
  void SetScopeEnabled(bool enabled) override { scopeEnabled = enabled; }
  void SetCategoryCountEnabled(bool enabled) override { countEnabled = enabled; }
  Text CategoryListText() override { return categoryList; }
  void SetCategoryListText(const Text& text) override { categoryList = text; }
  Text SiteListText() override { return siteList; }
  void SetSiteListText(const Text& text) override { siteList = text; }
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
  MemoryBatchView window_;
  std::vector<std::unique_ptr<FakeTwcms>> fakes_ = [] {
    std::vector<std::unique_ptr<FakeTwcms>> v;
    for (int i = 0; i < 3; ++i) v.push_back(std::make_unique<FakeTwcms>());
    return v;
  }();
  MemorySites sites_;
  BatchTools tools_{sites_, window_, dir_.Path()};
};

}  // namespace pm::test
