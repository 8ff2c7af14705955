/*
 * Turns clicks in the batch window into operations of tools_, which was given the site host and
 * this window as its view. The private view overrides fetch inputs and write captions, enabled
 * states and two hidden lists by control name, so the operations need not know the form. Checking
 * sites takes only the scope from tools_; the jobs are built here and go to the site check window.
 * Control states are loaded whenever a hidden window is shown and saved when it closes, and both
 * open functions reuse an existing window before creating one.
 */
#include "gui/batch/batch_tool_window.h"

#include <QCloseEvent>
#include <QShortcut>

#include "gui/batch/batch_controls.h"
#include "gui/check/site_check_window.h"
#include "gui/main_window/global_settings_form.h"
#include "gui/main_window/main_window_sites.h"
#include "gui/tools/pinyin_converter_window.h"
#include "gui/tools/random_text_window.h"
#include "gui/window_controls.h"
#include "gui/window_placement.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"
#include "text/text_numbers.h"
#include "ui_batch_tool_window.h"

namespace pm {

// Loading and saving both take the section name from here; if they differed, the saved states
// would not be found again.
Text BatchToolSection() {
  static const Text section = Gb("批处理工具");
  return section;
}

BatchToolWindow::BatchToolWindow(QWidget* owner, BatchSiteHost& sites, const Text& programDirectory, ConfigStore& store)
    : QWidget(owner, Qt::Window),
      form_(std::make_unique<Ui::BatchToolForm>()),
      store_(store),
      sites_(sites),
      programDir_(programDirectory),
      tools_(sites, *this, programDirectory) {
  form_->setupUi(this);
  // Where the operator left it, at first over the middle of its owner.
  KeepWindowPlace(*this, store_, [owner](QWidget& w) { PlaceOverMiddleOf(w, owner); });
  // Going through close() makes Escape run closeEvent, so the control states are saved on this
  // path too.
  new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);  // as the close control
  // Each field is announced by its own label, not by the group around it.
  const std::pair<QWidget*, const char*> names[] = {
      {form_->编辑框起始ID, "文章起始ID"},
      {form_->编辑框终止ID, "文章终止ID"},
      {form_->编辑框起始ID1, "分类起始ID"},
      {form_->编辑框终止ID1, "分类终止ID"},
      {form_->组合框分类类型, "分类型"},
      {form_->编辑框父类ID, "父类ID"},
      {form_->组合框分类方式, "分类方式"},
      {form_->编辑框分类数1, "每站点最少创建分类数"},
      {form_->编辑框分类数2, "每站点最多创建分类数"},
  };
  for (const auto& [widget, name] : names) widget->setAccessibleName(QString::fromUtf8(name));
  // Kept only for the stored window state.
  form_->编辑框分类列表->hide();
  // Hidden, yet still in use: the list getters and setters below read and write both edits by
  // name.
  form_->编辑框站点列表->hide();
  ui::Ui().RegisterWindow(this);

  connect(form_->按钮删除文章, &QPushButton::clicked, this, [this] { tools_.DeleteArticles(); });
  connect(form_->按钮删除分类, &QPushButton::clicked, this, [this] { tools_.DeleteCategories(); });
  connect(form_->按钮创建分类, &QPushButton::clicked, this, [this] { tools_.CreateCategoriesFromList(); });
  // Qt emits customContextMenuRequested only under this policy; without it a right-click would
  // never reach CreateCategoriesFromFiles.
  form_->按钮创建分类->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(form_->按钮创建分类, &QWidget::customContextMenuRequested, this,
          [this] { tools_.CreateCategoriesFromFiles(); });
  connect(form_->按钮批量导入, &QPushButton::clicked, this, [this] { tools_.ImportSites(); });
  connect(form_->按钮批量读取, &QPushButton::clicked, this, [this] { tools_.ReadCategoryLists(); });
  // Fires only when the index really changes, so RestoreStates applies the rule once more itself.
  connect(form_->组合框分类方式, &QComboBox::currentIndexChanged, this, [this] { tools_.ApplyCategoryModeRule(); });
  connect(form_->按钮检测站点, &QPushButton::clicked, this, [this] { CheckSitesInScope(); });
  connect(form_->按钮汉字拼音转换器, &QPushButton::clicked, this, [this] { OpenPinyinConverter(this, store_); });
  connect(form_->按钮随机文本生成器, &QPushButton::clicked, this, [this] { OpenRandomTextGenerator(this, store_); });
}

// `sites` must not be null, since it is dereferenced for the delegated constructor. The parameter
// keeps the host alive until the body takes it over. ownedSites_ is declared before tools_, so
// tools_ is destroyed first and its host outlives it.
BatchToolWindow::BatchToolWindow(QWidget* owner, std::unique_ptr<BatchSiteHost> sites, const Text& programDirectory,
                                 ConfigStore& store)
    : BatchToolWindow(owner, *sites, programDirectory, store) {
  ownedSites_ = std::move(sites);
}

// Defined here because unique_ptr needs the complete Ui::BatchToolForm to delete it, and the
// header only forward-declares that type.
BatchToolWindow::~BatchToolWindow() = default;

// Rows count from 0 but site positions from 1: ticked rows 0 and 4 give jobs for positions 1 and
// 5. In the Selected scope, a selected row outside the list yields no jobs.
std::vector<SiteCheckJob> BatchToolWindow::CheckJobsInScope() {
  std::vector<SiteCheckJob> jobs;
  const BatchScope scope = tools_.Scope();
  for (int row = 0; row < sites_.SiteCount(); ++row) {
    if (scope == BatchScope::Selected && row != sites_.SelectedRow()) continue;
    if (scope == BatchScope::Ticked && !sites_.SiteTicked(row)) continue;
    // The site's saved settings: what a run would use.
    jobs.push_back({row + 1, sites_.Site(row + 1)});
  }
  return jobs;
}

// With no job the operator gets a message and the check window is left alone, so results of an
// earlier check stay on show.
void BatchToolWindow::CheckSitesInScope() {
  static const Text kNone = Gb("没有要检测的站点：请在主窗口选中或勾选站点，或选择“全部网站”");
  std::vector<SiteCheckJob> jobs = CheckJobsInScope();
  if (jobs.empty()) {
    ui::Ui().MessageBox(kNone);
    return;
  }
  const GlobalSettings settings = WindowGlobalSettings();
  SiteCheckLimits limits;
  limits.method = settings.accessMethod;
  OpenSiteCheck(this, sites_, std::move(jobs), settings.sitesAtOnce, limits, programDir_);
}

void BatchToolWindow::RestoreStates() {
  RestoreWindowControls(store_, gui::WindowName<gui::batch::Window>(), BatchToolSection(), {}, false, false);
  // Restoring an index equal to the present one emits no signal, so the rule is applied here in
  // any case.
  tools_.ApplyCategoryModeRule();
}

// Accepting the event hides the window without deleting it, as WA_DeleteOnClose is not set; Show
// loads the saved states at the next opening.
void BatchToolWindow::closeEvent(QCloseEvent* event) {
  SaveWindowControls(store_, gui::WindowName<gui::batch::Window>(), BatchToolSection(), {}, false, false);
  event->accept();
}

BatchOptions BatchToolWindow::Options() {
  using namespace gui::batch;
  BatchOptions o;
  // Falls back to Selected when neither of the other two radio buttons is checked.
  o.scope = GetChecked(kScopeTicked) ? BatchScope::Ticked
            : GetChecked(kScopeAll)  ? BatchScope::All
                                     : BatchScope::Selected;
  o.articleFrom = GetText(kArticleFrom);
  o.articleTo = GetText(kArticleTo);
  o.categoryFrom = GetText(kCategoryFrom);
  o.categoryTo = GetText(kCategoryTo);
  o.categoryType = GetCurrentIndex(kCategoryType);
  o.parentId = GetText(kParentId);
  o.categoryMode = GetCurrentIndex(kCategoryMode);
  // The two counts are converted to integers here, while the ID fields are handed on as typed.
  o.fewestCategories = IntegerOf(GetText(kFewestCategories));
  o.mostCategories = IntegerOf(GetText(kMostCategories));
  o.readCategoryList = GetChecked(kReadCategoryList);
  o.selectAllCategories = GetChecked(kSelectAllCategories);
  o.skipReadSites = GetChecked(kSkipReadSites);
  return o;
}

void BatchToolWindow::ShowCaption(BatchButton button, const Text& caption) {
  gui::SetText(gui::batch::ButtonOf(button), caption);
}

void BatchToolWindow::SetScopeEnabled(bool enabled) {
  using namespace gui::batch;
  for (const Control radio : {kScopeSelected, kScopeTicked, kScopeAll}) SetEnabled(radio, enabled);
}

void BatchToolWindow::SetCategoryCountEnabled(bool enabled) {
  gui::SetEnabled(gui::batch::kFewestCategories, enabled);
  gui::SetEnabled(gui::batch::kMostCategories, enabled);
}

Text BatchToolWindow::CategoryListText() { return gui::GetText(gui::batch::kCategoryList); }
void BatchToolWindow::SetCategoryListText(const Text& text) { gui::SetText(gui::batch::kCategoryList, text); }
Text BatchToolWindow::SiteListText() { return gui::GetText(gui::batch::kSiteList); }
void BatchToolWindow::SetSiteListText(const Text& text) { gui::SetText(gui::batch::kSiteList, text); }

namespace {

BatchToolWindow* Show(BatchToolWindow* window) {
  // A window already on screen is only raised: restoring it would replace entries not yet saved
  // with the stored ones. A newly created window counts as hidden, so it is restored as well.
  if (window->isHidden()) {
    window->RestoreStates();
    window->show();
  }
  ui::Ui().BringToFront(gui::WindowName<gui::batch::Window>());
  return window;
}

// Gives nullptr both when no such window is found and when the one found is of another type.
BatchToolWindow* Existing() {
  return qobject_cast<BatchToolWindow*>(ui::Ui().FindWindow(gui::WindowName<gui::batch::Window>()));
}

}  // namespace

// The arguments matter only when the window is created; an existing one keeps the owner, sites and
// store it was built with.
BatchToolWindow* OpenBatchTools(QWidget* owner, BatchSiteHost& sites, const Text& programDirectory,
                                ConfigStore& store) {
  BatchToolWindow* window = Existing();
  return Show(window != nullptr ? window : new BatchToolWindow(owner, sites, programDirectory, store));
}

BatchToolWindow* OpenMainBatchTools(QWidget* mainWindow, const Text& programDirectory) {
  BatchToolWindow* window = Existing();
  if (window == nullptr)
    window = new BatchToolWindow(mainWindow, std::make_unique<MainWindowSites>(programDirectory), programDirectory,
                                 ConfigStore::Main());
  return Show(window);
}

}  // namespace pm
