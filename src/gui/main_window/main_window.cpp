#include "gui/main_window/main_window.h"

#include "gui/deferred_repaint.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "gui/accessibility.h"
#include "gui/batch/batch_tool_window.h"
#include "gui/main_window/main_window_controls.h"
#include "gui/main_window/category_tree_hooks.h"
#include "gui/window_placement.h"
#include "gui/scheduler/scheduler_window.h"
#include "gui/stats/publish_statistics_window.h"
#include "config/config_store.h"
#include "gui/main_window/site_list_editing.h"
#include "gui/main_window/site_list_filter.h"
#include "gui/main_window/site_list_store.h"
#include "gui/main_window/site_transfer.h"
#include "platform/charset.h"
#include "platform/gbtext.h"
#include "platform/version.h"
#include "platform/window_names.h"
#include "text/word_segmenter.h"
#include "ui_main_window.h"

namespace pm {
namespace {

const Text& MainName() {
  static const Text name = Gb(ui::names::kMainWindow);
  return name;
}

const Text& ProgramName() {
  static const Text name = Gb("Tovrik·Pressmill");
  return name;
}

void DefaultExit(int exitCode, bool runUnderWay) {
  if (runUnderWay) {
    // The run's loop sits on this very stack; the process ends here, with it.
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
  QCoreApplication::exit(exitCode);
}

}  // namespace

MainWindow::MainWindow(const Text& programDir, QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui::MainWindowForm>()), programDir_(programDir), exit_(DefaultExit) {
  // Before any control of the program's windows has an accessible interface.
  InstallAccessibility();
  form_->setupUi(this);
  setWindowTitle(windowTitle() + QStringLiteral(" v") + QString::fromUtf8(ProgramVersion()));
  move(50, 50);  // where it was designed; a window manager may place it elsewhere
  // Later starts open it where and as large as it was left; never larger than the screen.
  KeepWindowPlace(*this, ConfigStore::Main(), FitOnScreen);
  DrawPictures();
  // The strip is a picture whose own size hint knows nothing of the entries
  // laid on it: it never gets narrower than they need.
  form_->图片框1->setMinimumWidth(form_->图片框1->layout()->minimumSize().width());
  SetUpAccessibility();
  ConnectOptionRules();
  ConnectSiteList();
  ConnectStrip();
  ConnectKeys();

  form_->按钮选择目录->installEventFilter(this);
  form_->列表框->viewport()->installEventFilter(this);
  connect(form_->按钮选择目录, &QPushButton::clicked, this, &MainWindow::ChooseArticleDir);

  ui::Ui().RegisterWindow(this);
  ConnectCategoryTree(this, {[this] { return programDir_; }, {}});
  OnMainWindowCreated();
}

MainWindow::~MainWindow() {
  if (MainSiteListFilter() == filter_) SetMainSiteListFilter(nullptr);
  scheduler_.reset();  // its window is a child of this one
  ui::Ui().Ask().HideTrayIcon();
}

void MainWindow::SetScheduler(std::unique_ptr<SchedulerOpener> opener) { scheduler_ = std::move(opener); }

void MainWindow::OnMainWindowFirstShown() {
  // Once per start, before anything may run: what could not be read.
  if (const Text warning = UnopenedPasswordsWarning(); !warning.empty())
    ui::Ui().MessageBox(warning, Text(), ui::Buttons::Ok, true);
  if (scheduler_) scheduler_->StartUp();
  // After the scheduler: the values are mended already, nothing waits on this.
  if (const Text warning = OutOfRangeWarning(); !warning.empty()) ui::Ui().MessageBox(warning);
}

void MainWindow::OnMainWindowCreated() {
  // No processor affinity: the run's shared state is guarded by itself.
  // While it is shown during a run the stop button covers the add button
  // (the form lays both into one cell).

  // The designed default names a Windows drive; here the same folder sits in
  // the home directory. A stored value replaces it below.
  static const QString kWindowsDefault = QStringLiteral("C:\\用于更新的文章所在目录");
  if (form_->编辑框文章目录->text() == kWindowsDefault)
    form_->编辑框文章目录->setText(QDir::home().filePath(QStringLiteral("用于更新的文章所在目录")));

  ConnectSiteFilter();
  ConnectFirstStartHints();
  UpdateOptionEnabling();
  UpdateGlobalQuotaEnabling();
  ResetRangeAnchor();
  LoadAllSettings();
  OnSiteSelected();

  // The keyword extractor's index is built once, now, not at the first article.
  WordSegmenter::Instance();
  // The log window, created hidden, comes with the run.
  ui::Ui().Ask().ShowTrayIcon(ProgramName(), [this](ui::TrayEvent event) { OnTrayEvent(event); });
}

void MainWindow::ConnectSiteFilter() {
  filter_ = new SiteListFilter(*form_->站点筛选框, *form_->列表框);
  SetMainSiteListFilter(filter_);
  connect(filter_, &SiteListFilter::ShownChanged, this, [] { UpdateSiteListCaption(); });
  // Ctrl+F goes to the filter box; Escape there empties it.
  QLineEdit* box = form_->站点筛选框;
  new QShortcut(QKeySequence::Find, this, box, [box] {
    box->setFocus(Qt::ShortcutFocusReason);
    box->selectAll();
  });
  new QShortcut(QKeySequence(Qt::Key_Escape), box, box, &QLineEdit::clear, Qt::WidgetShortcut);
}

void MainWindow::ConnectFirstStartHints() {
  // An empty list says what to do first; a filter that lets no row through
  // says so (the list is not empty).
  auto* hint = new QLabel(form_->列表框->viewport());
  hint->setObjectName(gui::main::kEmptyListHint.QName());
  hint->setWordWrap(true);
  hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  hint->setMargin(6);
  hint->setStyleSheet(QStringLiteral("color: palette(mid);"));
  // Laid out over the whole list, whatever its size.
  auto* over = new QVBoxLayout(form_->列表框->viewport());
  over->setContentsMargins(0, 0, 0, 0);
  over->addWidget(hint);
  const SiteListFilter* filter = filter_;
  auto showHint = [this, hint, filter] {
    if (form_->列表框->count() == 0) {
      hint->setText(QStringLiteral("还没有站点。\n1. 在下方填写域名、用户、密码，点“添加”；\n2. 点“读取分类列表”，勾选分类；"
                                   "\n3. 选择文章目录，点“修改”；\n然后点“开始站群更新”。"));
    } else if (filter->Active() && filter->Shown() == 0) {
      hint->setText(QStringLiteral("没有标签含有“%1”的站点。\n清空筛选框即显示全部站点。").arg(filter->Needle()));
    } else {
      hint->hide();
      return;
    }
    hint->show();
  };
  QAbstractItemModel* rows = form_->列表框->model();
  connect(rows, &QAbstractItemModel::rowsInserted, hint, showHint);
  connect(rows, &QAbstractItemModel::rowsRemoved, hint, showHint);
  connect(rows, &QAbstractItemModel::modelReset, hint, showHint);
  connect(filter_, &SiteListFilter::ShownChanged, hint, showHint);
  showHint();

  // An article folder that is not there is marked where it is typed.
  QLineEdit* folder = form_->编辑框文章目录;
  auto markFolder = [folder] {
    const QString path = folder->text().trimmed();
    const bool missing = !path.isEmpty() && !QDir(path).exists();
    folder->setStyleSheet(missing ? QStringLiteral("QLineEdit { color: #b00020; }") : QString());
    folder->setToolTip(missing ? QStringLiteral("这个文件夹不存在：请点“..”选择文章目录，或先新建它") : path);
  };
  connect(folder, &QLineEdit::textChanged, folder, markFolder);
  markFolder();
}

void MainWindow::SetExitAction(ExitAction action) { exit_ = std::move(action); }

void MainWindow::SetBeforeExit(std::function<void()> steps) { beforeExit_ = std::move(steps); }

void MainWindow::ConnectOptionRules() {
  auto rules = [] { UpdateOptionEnabling(); };
  connect(form_->组合框关键词方式, &QComboBox::currentIndexChanged, this, rules);
  connect(form_->组合框标签方式, &QComboBox::currentIndexChanged, this, rules);
  for (QAbstractButton* b :
       {static_cast<QAbstractButton*>(form_->单选框默认地址), static_cast<QAbstractButton*>(form_->单选框标题首拼),
        static_cast<QAbstractButton*>(form_->单选框随机字母), static_cast<QAbstractButton*>(form_->选择框随机)})
    connect(b, &QAbstractButton::toggled, this, rules);
  connect(form_->选择框全局更新数量, &QAbstractButton::toggled, this, [] { UpdateGlobalQuotaEnabling(); });
}

void MainWindow::ConnectSiteList() {
  QListWidget* list = form_->列表框;
  // A run greys a row for every site that ends, a thousand a minute or more.
  DeferRepaints(*list, 50);
  // Only what the operator does reaches the handlers; the program's own row
  // changes say so with SiteRowsChangedInCode.
  // On the selection, not on the current row: a mouse press makes the row
  // current before it selects it, and the handler must see the clicked row
  // as the selected one (by keyboard both change together).
  connect(list, &QListWidget::itemSelectionChanged, this, [] {
    if (!SiteRowsChangingInCode()) OnSiteSelected();
  });
  connect(list, &QListWidget::itemChanged, this, [list](QListWidgetItem* item) {
    if (SiteRowsChangingInCode()) return;
    const int row = list->row(item);
    const SiteList& sites = SiteList::Main();
    if (row < 0 || row >= sites.Count()) return;
    if ((item->checkState() == Qt::Checked) != sites.Config(row + 1).enabled) OnSiteCheckChanged(row);
  });

  const std::pair<QPushButton*, std::function<void()>> buttons[] = {
      {form_->按钮添加, [] { StoreFormIntoSite(false); }},
      {form_->按钮修改, [] { StoreFormIntoSite(true); }},
      {form_->按钮删除, [] { DeleteSite(); }},
      {form_->按钮清空, [] { ClearSites(); }},
      {form_->按钮上移, [] { MoveSite(MoveDirection::Up); }},
      {form_->按钮下移, [] { MoveSite(MoveDirection::Down); }},
      {form_->按钮启用, [] { SetAllEnabled(EnableMode::All); }},
      {form_->按钮不启, [] { SetAllEnabled(EnableMode::None); }},
      {form_->按钮反启, [] { SetAllEnabled(EnableMode::Invert); }},
      {form_->按钮导入, [] { ImportSites(); }},
      {form_->按钮导出, [] { ExportSites(); }},
      {form_->按钮输入关键词组, [this] { EditList(ListButton::Keywords); }},
      {form_->按钮输入标签组, [this] { EditList(ListButton::Tags); }},
      {form_->按钮输入作者组, [this] { EditList(ListButton::Authors); }},
  };
  for (const auto& [button, action] : buttons) connect(button, &QPushButton::clicked, this, action);
}

void MainWindow::ConnectStrip() {
  const std::pair<QAbstractButton*, void (MainWindow::*)()> strip[] = {
      {form_->图片疑点说明, &MainWindow::ShowHelp},      {form_->链接疑点说明, &MainWindow::ShowHelp},
      {form_->图片全局保存, &MainWindow::GlobalSave},    {form_->链接全局保存, &MainWindow::GlobalSave},
      {form_->图片框统计, &MainWindow::OpenStatistics},  {form_->超级链接框统计, &MainWindow::OpenStatistics},
      {form_->图片框批处理, &MainWindow::OpenBatchTool}, {form_->超级链接框批处理, &MainWindow::OpenBatchTool},
      {form_->图片框计划, &MainWindow::OpenScheduler},   {form_->超级链接框计划, &MainWindow::OpenScheduler},
  };
  for (const auto& [button, handler] : strip) connect(button, &QAbstractButton::clicked, this, handler);
  // Each entry is one control for the keyboard and a screen reader: its
  // caption; the picture beside it is for the mouse.
  for (QAbstractButton* picture : {static_cast<QAbstractButton*>(form_->图片疑点说明), static_cast<QAbstractButton*>(form_->图片全局保存),
                                   static_cast<QAbstractButton*>(form_->图片框批处理), static_cast<QAbstractButton*>(form_->图片框计划)})
    picture->setFocusPolicy(Qt::NoFocus);
}

void MainWindow::ConnectKeys() {
  // Ctrl+S is "全局保存", F1 the help; the Delete key on the site list is
  // "删除" (which asks first). Each does what its button does, and nothing
  // while that button is disabled.
  new QShortcut(QKeySequence::Save, this, form_->链接全局保存, &QAbstractButton::click);
  new QShortcut(QKeySequence::HelpContents, this, form_->链接疑点说明, &QAbstractButton::click);
  new QShortcut(QKeySequence::Delete, form_->列表框, form_->按钮删除, &QAbstractButton::click, Qt::WidgetShortcut);
}

void MainWindow::SetUpAccessibility() {
  // Buttons read their captions as they change (Qt names a button by its
  // text while no name is set); picture buttons the caption of their link.
  const std::pair<QAbstractButton*, QAbstractButton*> pictures[] = {{form_->图片疑点说明, form_->链接疑点说明},
                                                                    {form_->图片全局保存, form_->链接全局保存},
                                                                    {form_->图片框统计, form_->超级链接框统计},
                                                                    {form_->图片框批处理, form_->超级链接框批处理},
                                                                    {form_->图片框计划, form_->超级链接框计划}};
  for (const auto& [picture, link] : pictures) picture->setAccessibleName(link->text());
  // A field behind a label is named by it (the buddies are set in the form).
  for (QLabel* label : findChildren<QLabel*>()) {
    QWidget* buddy = label->buddy();
    if (buddy != nullptr && buddy->accessibleName().isEmpty())
      buddy->setAccessibleName(label->text().remove('&').remove(QChar(0xFF1A)).remove(':').trimmed());
  }
}

bool MainWindow::CloseMainWindow() {
  if (closing_) return false;  // a second request while the first one asks
  closing_ = true;
  const bool runUnderWay = RunUnderWay();
  if (runUnderWay &&
      ui::Ui().MessageBox(Gb("当前正在更新中，请问是否还继续退出？"), Text(), ui::Buttons::YesNo) != ui::Answer::Yes) {
    closing_ = false;
    return false;
  }
  // Quitting ends the daily schedule too: the operator decides, knowing it.
  SchedulerWindow* scheduler = scheduler_ ? scheduler_->Window() : nullptr;
  if (!runUnderWay && scheduler != nullptr && scheduler->Task().Active()) {
    static const Text kTitle = Gb("计划任务");
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
      const ui::Answer answer = ui::Ui().MessageBox(
          Gb("计划任务正在运行，退出后到了时间点将不会自动更新。\r\n\r\n"
             "是：退出软件并停止计划任务\r\n否：隐藏到托盘，计划任务继续运行\r\n取消：返回"),
          kTitle, ui::Buttons::YesNoCancel, true);
      if (answer == ui::Answer::No) hide();
      if (answer != ui::Answer::Yes) {
        closing_ = false;
        return false;
      }
    } else if (ui::Ui().MessageBox(Gb("计划任务正在运行，退出后到了时间点将不会自动更新。\r\n\r\n确定要退出并停止计划任务吗？"),
                                   kTitle, ui::Buttons::YesNo, true) != ui::Answer::Yes) {
      closing_ = false;
      return false;
    }
  }
  const bool ended = FinishClosing(runUnderWay, /*mayAsk=*/true);
  closing_ = false;
  return ended;
}

void MainWindow::CloseWithoutAsking(bool busyBelow) {
  // Also while the running question is open: that box is then on the stack.
  FinishClosing(busyBelow || closing_ || RunUnderWay(), /*mayAsk=*/false);
}

bool MainWindow::FinishClosing(bool runUnderWay, bool mayAsk) {
  // Saving lets events through; a request arriving then finds the work begun.
  if (finishing_) return false;
  finishing_ = true;
  const bool wasVisible = isVisible();
  hide();
  ui::Ui().HideWindow(Gb(ui::names::kLogWindow));
  // A save that fails is said, with the reason; the operator may retry,
  // end without saving, or stay.
  while (!SaveAllSettings()) {
    if (!mayAsk) {
      std::fprintf(stderr, "Tovrik·Pressmill: %s\n", GbToUtf8(SaveProblem()).c_str());
      break;
    }
    const ui::Answer answer = ui::Ui().MessageBox(
        Gb("设置未能全部保存！\r\n\r\n") + SaveProblem() +
            Gb("\r\n\r\n是：重试保存\r\n否：不保存，直接退出\r\n取消：不退出"),
        Gb("保存失败"), ui::Buttons::YesNoCancel, true);
    if (answer == ui::Answer::No) break;
    if (answer != ui::Answer::Yes) {
      if (wasVisible) show();
      finishing_ = false;
      return false;
    }
  }
  if (beforeExit_) beforeExit_();
  ui::Ui().Ask().HideTrayIcon();
  PruneSiteSections(ConfigStore::Main(), SiteList::Main());
  if (exit_) exit_(0, runUnderWay);
  finishing_ = false;
  return true;
}

void MainWindow::OnTrayEvent(ui::TrayEvent event) {
  switch (event) {
    case ui::TrayEvent::LeftButtonUp:
      if (isVisible()) {
        hide();
      } else {
        ui::Ui().BringToFront(MainName());
      }
      break;
    case ui::TrayEvent::RightButtonUp: {
      const Text question = Gb("确定要退出本软件《") + ProgramName() + Gb("》吗？");
      if (ui::Ui().MessageBox(question, Text(), ui::Buttons::OkCancel) == ui::Answer::Ok) CloseMainWindow();
      break;
    }
    case ui::TrayEvent::DoubleClick: break;
  }
}

void MainWindow::ChooseArticleDir() {
  using gui::main::kArticleDir;
  const Text chosen = Trim(ui::Ui().Ask().BrowseFolder(Gb("请选择一个文件夹"), gui::GetText(kArticleDir)));
  if (!chosen.empty()) gui::SetText(kArticleDir, chosen);
}

void MainWindow::OpenArticleDirParent() {
  Text folder = gui::GetText(gui::main::kArticleDir);
  // Cut at the last separator, found character by character (a GBK trail
  // byte can be 0x5C).
  const std::size_t back = RFindNoCase(folder, "\\");
  const std::size_t slash = RFindNoCase(folder, "/");
  std::size_t cut = std::string_view::npos;
  if (back != std::string_view::npos) cut = back;
  if (slash != std::string_view::npos && (cut == std::string_view::npos || slash > cut)) cut = slash;
  if (cut != std::string_view::npos) folder.resize(cut);
  ui::Ui().Ask().ShowInFileManager(folder, Text());
}

void MainWindow::ShowHelp() {
  ui::TextListRequest request;
  request.content = HelpText();
  request.title = Gb("疑点说明");
  request.owner = MainName();
  request.inputMode = false;
  ui::Ui().Ask().ShowTextList(request);
}

void MainWindow::GlobalSave() {
  using gui::main::kSaveAll;
  gui::SetText(kSaveAll, Gb("保存中.."));
  ui::Ui().ProcessEvents();
  const bool saved = SaveAllSettings();
  gui::SetText(kSaveAll, Gb("全局保存"));
  if (!saved) {
    ui::Ui().MessageBox(Gb("保存失败！\r\n\r\n") + SaveProblem(), Gb("保存失败"), ui::Buttons::Ok, true);
    return;
  }
  ui::Ui().MessageBox(Gb("已保存所有数据！"));
}

void MainWindow::OpenBatchTool() { OpenMainBatchTools(this, programDir_); }

void MainWindow::OpenStatistics() { OpenPublishStatistics(this, programDir_, SiteList::Main()); }

void MainWindow::OpenScheduler() {
  if (scheduler_) scheduler_->Open();
}

void MainWindow::EditList(ListButton which) {
  struct Spec {
    gui::main::Control control;
    bool inTag;  // the list lives in the control's tag, else in its text
    const char* title;
    const char* prompt;
  };
  static const Spec specs[] = {
      {gui::main::kKeywordGroup, true, "输入关键词列表（keywords）：",
       "一行一个关键词，在更新文章时将读取随机的几个关键词作为文章的关键词选项。留空无关键词"},
      {gui::main::kTagGroup, true, "输入标签列表（Tags）：",
       "一行一个标签，在更新文章时将读取随机的几个标签作为文章的标签选项。留空无标签"},
      {gui::main::kAuthors, false, "输入作者列表（Users）：",
       "一行一个作者，在更新文章时将读取随机的一个作者作为文章的作者选项"},
  };
  const Spec& spec = specs[static_cast<int>(which)];
  auto& ui = ui::Ui();
  const Text control = spec.control.Gb();
  ui::TextListRequest request;
  request.content = spec.inTag ? ui.GetTag(MainName(), control) : ui.GetText(MainName(), control);
  request.prompt = Gb(spec.prompt);
  request.title = Gb(spec.title);
  request.owner = MainName();
  const ui::TextListResult result = ui.Ask().ShowTextList(request);
  if (!result.confirmed) return;
  if (spec.inTag) {
    ui.SetTag(MainName(), control, result.text);
  } else {
    ui.SetText(MainName(), control, result.text);
  }
}

Text HelpText() {
  static const char* const kCrLf = "\r\n";
  const std::string blank = "\r\n\r\n";
  const std::string text =
      std::string("Tovrik·Pressmill 是 Tovrik 出品的 TWCMS 站群文章批量更新工具（已在 TWCMS 2.0 上测试通过）。") +
      kCrLf + "---------------------------------------" + kCrLf +
      "【后台选项】里的【自动缩略图】功能不属于cms本身选项，而是本软件功能，通过提取文章第一张图上传到网站再引用为缩略"
      "图；【远程图片本地化】是cms本身选项，启用该功能时，cms除了上传文章中所有图片到本站外，还会自动设置缩略图；所以这"
      "2个选项只开其一即可。" +
      blank +
      "全局保存：将所有站点配置写到文件。一般不用手动点击，软件正常关闭时自动执行，不过自己添加好所有站点点击一下可防不"
      "测。每个站点独立配置，改动后需点击修改按钮。" +
      blank +
      "域名：填写网站的域名，可以是顶级域名，带或不带www均可（如 www.example.com 或 "
      "example.com），也可以是二级域名（如 news.example.com），还可以是域名加子目录（如 example.com/cms）。" +
      kCrLf + "后台：就是你的后台登录目录，通常是“admin”，如果你更改了目录，请填入对应目录名。" + kCrLf +
      "编码：twcms的网站编码。" + blank + kCrLf +
      "同步循环更新：循环所有打勾的站点，每循环一次每个站点更新一篇。可以设置每循环一次后间隔多少秒再循环下一次（本模式"
      "将无视每个站点自身设置的每篇更新间隔秒）。" +
      blank +
      "先后独立更新：站点先后顺序更新，但可以设定同时更新的站点数量，每更新完一个站点会启动下一个站点补上，以保持设定的"
      "站点数量在同步更新，直到更新完全部站点。" +
      blank +
      "全局更新数量：如果打勾设置，则所有站点都执行这个全局更新数量，否则每个站点只执行自身的更新数量。更新数量设置为0"
      "时自动更新目录里的全部文章" +
      blank +
      "站点列表多选：按住Ctrl单击站点时自动打勾；选中起始站点，按住Shift键再选中终止站点可打勾区间所有站点（默认会清除"
      "区间之外的打勾，如果要保留原打勾，可以同时按住Ctrl键）" +
      blank + "--------------------------------------" + kCrLf +
      "在使用本软件更新文章时，可以在要更新的文章的文件名前面加上[#id#]来单独指定要更新到的分类id，如文件名“[#2#]"
      "我是谁.txt”，那么要更新的分类id就是“2”，文章标题就是“我是谁”。" +
      kCrLf + "（如果没有在文件名前单独指定分类ID，将使用分类列表里打勾的分类ID来更新）";
  return Gb(text);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_->按钮选择目录 && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    OpenArticleDirParent();
    return true;
  }
  // A label longer than the list is wide shows whole under the mouse.
  if (watched == form_->列表框->viewport() && event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (QListWidgetItem* item = form_->列表框->itemAt(help->pos())) {
      // A row's own tip (its state during a run) names the label first.
      QToolTip::showText(help->globalPos(), item->toolTip().isEmpty() ? item->text() : item->toolTip(),
                         form_->列表框->viewport());
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The window never just closes: either the program ends or it stays open.
  event->ignore();
  CloseMainWindow();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownBefore_) return;
  shownBefore_ = true;
  // After the window is up, as at its first activation.
  QMetaObject::invokeMethod(
      this, [this] { OnMainWindowFirstShown(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- pictures

QPixmap DrawStripPicture(StripPicture which, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  QPen outline(QColor(40, 40, 60), 2);
  switch (which) {
    case StripPicture::Help: {
      QRadialGradient g(26, 24, 34);
      g.setColorAt(0, QColor(120, 180, 255));
      g.setColorAt(1, QColor(20, 90, 200));
      p.setBrush(g);
      p.setPen(outline);
      p.drawEllipse(QRectF(6, 6, 52, 52));
      QFont f;
      f.setPixelSize(38);
      f.setBold(true);
      p.setFont(f);
      p.setPen(Qt::white);
      p.drawText(QRectF(6, 4, 52, 52), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    case StripPicture::Save: {
      p.setPen(outline);
      p.setBrush(QColor(40, 80, 160));
      QPainterPath body;
      body.moveTo(8, 8);
      body.lineTo(48, 8);
      body.lineTo(56, 16);
      body.lineTo(56, 56);
      body.lineTo(8, 56);
      body.closeSubpath();
      p.drawPath(body);
      p.setBrush(QColor(220, 225, 235));
      p.drawRect(QRectF(18, 8, 26, 16));
      p.setBrush(QColor(40, 80, 160));
      p.drawRect(QRectF(34, 11, 6, 10));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(14, 32, 36, 24));
      p.setPen(QPen(QColor(150, 160, 180), 2));
      for (int y : {40, 47}) p.drawLine(20, y, 44, y);
      break;
    }
    case StripPicture::Statistics: {
      p.setPen(outline);
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRectF(6, 6, 52, 52), 4, 4);
      const QColor colours[] = {QColor(60, 130, 220), QColor(240, 150, 40), QColor(60, 170, 90)};
      const int heights[] = {18, 34, 26};
      for (int i = 0; i < 3; ++i) {
        p.setBrush(colours[i]);
        p.drawRect(QRectF(14 + i * 13, 50 - heights[i], 10, heights[i]));
      }
      p.setPen(QPen(QColor(200, 40, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(12, 30), QPointF(26, 22), QPointF(38, 26), QPointF(52, 12)}));
      break;
    }
    case StripPicture::Batch: {
      p.setPen(outline);
      const QColor pages[] = {QColor(250, 200, 90), QColor(250, 220, 140), QColor(255, 245, 215)};
      for (int i = 0; i < 3; ++i) {
        p.setBrush(pages[i]);
        p.drawRoundedRect(QRectF(8 + i * 7, 6 + i * 7, 34, 42), 3, 3);
      }
      p.setPen(QPen(QColor(180, 140, 60), 2));
      for (int y : {30, 38, 46}) p.drawLine(28, y, 48, y);
      p.setPen(QPen(QColor(30, 150, 60), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(34, 52), QPointF(42, 59), QPointF(58, 40)}));
      break;
    }
    case StripPicture::Schedule: {
      p.setPen(outline);
      QRadialGradient g(28, 26, 34);
      g.setColorAt(0, Qt::white);
      g.setColorAt(1, QColor(200, 220, 240));
      p.setBrush(g);
      p.drawEllipse(QRectF(6, 6, 52, 52));
      p.setPen(QPen(QColor(60, 60, 80), 2));
      for (int i = 0; i < 12; ++i) {
        p.save();
        p.translate(32, 32);
        p.rotate(i * 30);
        p.drawLine(0, -22, 0, i % 3 == 0 ? -17 : -20);
        p.restore();
      }
      p.setPen(QPen(QColor(30, 30, 50), 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(32, 32, 32, 16);
      p.setPen(QPen(QColor(200, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(32, 32, 44, 38);
      break;
    }
    case StripPicture::Program: {
      QLinearGradient g(0, 0, 0, 64);
      g.setColorAt(0, QColor(60, 170, 90));
      g.setColorAt(1, QColor(20, 110, 60));
      p.setBrush(g);
      p.setPen(outline);
      p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
      p.setPen(QPen(Qt::white, 3));
      for (int i = 0; i < 3; ++i) p.drawLine(12, 18 + i * 10, 26, 18 + i * 10);
      QFont f;
      f.setPixelSize(40);
      f.setBold(true);
      p.setFont(f);
      p.drawText(QRectF(22, 8, 38, 50), Qt::AlignCenter, QStringLiteral("P"));
      break;
    }
  }
  return pixmap;
}

void MainWindow::DrawPictures() {
  setWindowIcon(QIcon(DrawStripPicture(StripPicture::Program, 64)));
  if (QCoreApplication::instance() != nullptr && QApplication::windowIcon().isNull())
    QApplication::setWindowIcon(windowIcon());

  QPalette strip = form_->图片框1->palette();
  QLinearGradient g(0, 0, 0, 90);
  g.setColorAt(0, QColor(255, 255, 255));
  g.setColorAt(1, QColor(214, 228, 246));
  strip.setBrush(QPalette::Window, g);
  form_->图片框1->setPalette(strip);
  form_->图片框1->setStyleSheet(
      QStringLiteral("QPushButton { border: none; background: transparent; color: #1a4fa0;"
                     " text-decoration: underline; }"
                     "QPushButton:hover { color: #d04010; }"
                     "QToolButton { border: none; background: transparent; border-radius: 6px; }"
                     "QToolButton:hover { background: rgba(30, 80, 160, 30); }"));

  QFont titleFont = form_->标签标题->font();
  titleFont.setPointSize(20);
  titleFont.setBold(true);
  form_->标签标题->setFont(titleFont);
  QPalette titlePalette = form_->标签标题->palette();
  titlePalette.setColor(QPalette::WindowText, QColor(30, 70, 140));
  form_->标签标题->setPalette(titlePalette);
  QPalette subPalette = form_->标签副标题->palette();
  subPalette.setColor(QPalette::WindowText, QColor(80, 90, 110));
  form_->标签副标题->setPalette(subPalette);

  const std::pair<QToolButton*, StripPicture> pictures[] = {
      {form_->图片疑点说明, StripPicture::Help},
      {form_->图片全局保存, StripPicture::Save},
      {form_->图片框统计, StripPicture::Statistics},
      {form_->图片框批处理, StripPicture::Batch},
      {form_->图片框计划, StripPicture::Schedule},
  };
  for (const auto& [button, picture] : pictures) {
    button->setIcon(QIcon(DrawStripPicture(picture, 64)));
    button->setIconSize(QSize(56, 56));
    button->setCursor(Qt::PointingHandCursor);
  }
  for (QPushButton* link :
       {form_->链接疑点说明, form_->链接全局保存, form_->超级链接框统计, form_->超级链接框批处理, form_->超级链接框计划})
    link->setCursor(Qt::PointingHandCursor);
}

}  // namespace pm
