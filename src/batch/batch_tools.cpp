/*
 * Runs the batch window's deletions, category creation, site import and category reading as long
 * loops on the window's thread. A click first goes through StartOrStop, which either lets the
 * operation begin or turns the click into a stop request. The loops process window events between
 * steps, so such a click re-enters this code while the operation is still on the stack, and the
 * stop flag carries the request back to it. Deletion, creation and reading walk their sites
 * through ForEachSiteInScope and work on what the site form then shows. A process-wide register,
 * running count and ending flag serve the program's end.
 */
#include "batch/batch_tools.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "batch/site_import_line.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/gbtext.h"
#include "platform/interactions.h"
#include "platform/window_names.h"
#include "text/text_numbers.h"
#include "twcms/maintenance.h"
#include "twcms/site_edits.h"

namespace pm {

namespace {

Text Num(std::int64_t n) { return std::to_string(n); }

// Which of the job's sites a caption is about, after its domain: "（2 / 30）".
Text SiteOfTotal(int count, int total) { return Gb("（") + Num(count) + " / " + Num(total) + Gb("）"); }

// The text-list dialog in input mode, owned by the main window; false when cancelled.
bool InputTextList(const Text& title, const Text& prompt, Text& text, int areaWidth) {
  // `text` goes in as the dialog's first content and is replaced only on confirmation, so after a
  // cancel the caller still holds what it passed.
  ui::TextListRequest request;
  request.content = text;
  request.prompt = prompt;
  request.title = title;
  request.owner = Gb(ui::names::kMainWindow);
  request.areaWidth = areaWidth;
  const ui::TextListResult result = ui::Ask().ShowTextList(request);
  if (result.confirmed) text = result.text;
  return result.confirmed;
}

// The text-list dialog showing a result: information mode, no owner, no prompt.
void ShowTextList(const Text& title, const Text& text) {
  ui::TextListRequest request;
  request.content = text;
  request.title = title;
  request.inputMode = false;
  ui::Ask().ShowTextList(request);
}

// The result line of a site that could not log in, saying why when known.
Text LoginFailedLine(const AdminSession& session) {
  if (IsSealedPasswordText(session.password)) return Gb(" 登录失败：") + SealedPasswordMessage() + "\r\n";
  return Gb(" 登录失败\r\n");
}

// A range box's id: ASCII or full-width digits, blanks around them, nothing
// else (no sign, separator or exponent); nullopt otherwise.
std::optional<std::int64_t> PlainId(const Text& text) {
  std::size_t i = 0, end = text.size();
  while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  std::int64_t value = 0;
  int digits = 0;
  while (i < end) {
    int digit = -1;
    if (text[i] >= '0' && text[i] <= '9') {
      digit = text[i] - '0';
      i += 1;
    } else if (i + 1 < end && static_cast<unsigned char>(text[i]) == 0xA3 &&
               static_cast<unsigned char>(text[i + 1]) >= 0xB0 && static_cast<unsigned char>(text[i + 1]) <= 0xB9) {
      digit = static_cast<unsigned char>(text[i + 1]) - 0xB0;  // full-width ０..９ in GB18030
      i += 2;
    } else {
      return std::nullopt;
    }
    // At most 15 digits, leading zeros included, keep the value below 10^15. The differences and
    // the "+ 1" that RunDeletion computes from two such ids therefore cannot overflow 64 bits.
    if (++digits > 15) return std::nullopt;
    value = value * 10 + digit;
  }
  // Reached with no digit when the box was empty or held blanks alone; that must not pass as id 0.
  if (digits == 0) return std::nullopt;
  return value;
}

// True for a host name (letters, digits, "-", "_", ".", or non-ASCII
// letters of an international name) with a dot or "localhost", possibly with
// a port and a folder after it.
bool LooksLikeHost(const Text& domain) {
  Text host = domain.substr(0, domain.find('/'));
  if (const std::size_t colon = host.rfind(':'); colon != Text::npos) {
    const Text port = host.substr(colon + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != Text::npos) return false;
    host.resize(colon);
  }
  if (host.empty() || host.front() == '.' || host.back() == '.' || host.front() == '-') return false;
  for (const char c : host) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass untested, which lets the multi-byte letters of international names
    // through; the ASCII rules apply to the rest.
    if (u < 0x80 && !std::isalnum(u) && c != '.' && c != '-' && c != '_') return false;
  }
  return host.find('.') != Text::npos || host == "localhost";
}

// Why the site form cannot become an imported site; empty when it can.
Text ImportRefusal(BatchSiteHost& host) {
  // Reads the form back through a session, so the values judged are those a login would use,
  // including boxes the import line left alone. The first failing check gives the reason.
  const AdminSession form = host.SessionFromSiteForm();
  if (form.domain.empty()) return Gb("缺少域名");
  if (!LooksLikeHost(form.domain)) return Gb("“") + form.domain + Gb("”不是域名（例如 www.example.com）");
  if (form.userName.empty() || form.password.empty()) return Gb("缺少用户名或密码");
  // Must be spelled as SiteLabel spells it, "domain(user)", or the comparison below finds no
  // duplicates.
  const Text label = form.domain + "(" + form.userName + ")";
  for (int position = 1; position <= host.SiteCount(); ++position)
    if (SiteLabel(host.Site(position)) == label) return Gb("列表中已有相同的‘域名(用户名)’：") + label;
  return Text();
}

const Text& Stopping() {
  static const Text text = Gb("正在停止中..");
  return text;
}

}  // namespace

// What differs between the two deletions.
struct BatchTools::Deletion {
  BatchButton button;
  // Pointers to members, not values: the description can be built once, while RunDeletion applies
  // it to the options read at the click.
  Text BatchOptions::*startBox;
  Text BatchOptions::*endBox;
  Text questionEnd;
  Text loggingIn;       // after the domain
  Text failuresLabel;   // in the progress caption and the result line
  Text successesLabel;  // of the result line
  bool (*remove)(AdminSession&, std::int64_t);
};

namespace {

// Holds plain pointers without owning them. The constructor enters an object and the destructor
// removes it, so EndAll does not reach a window that is gone.
std::set<BatchTools*>& Instances() {
  static std::set<BatchTools*> instances;
  return instances;
}
int& RunningCount() {
  static int count = 0;
  return count;
}
// EndAll sets this and nothing sets it back; from then on operations end without their closing
// dialogs.
bool& EndingFlag() {
  static bool ending = false;
  return ending;
}

}  // namespace

BatchTools::BatchTools(BatchSiteHost& host, BatchToolView& view, Text programDir)
    : host_(host), view_(view), programDir_(std::move(programDir)) {
  Instances().insert(this);
}

BatchTools::~BatchTools() { Instances().erase(this); }

// Counting by object lifetime keeps the number right on early returns as well. The counter has no
// lock, since operations run on the window's thread.
BatchTools::Running::Running() { ++RunningCount(); }
BatchTools::Running::~Running() { --RunningCount(); }

bool BatchTools::AnyRunning() { return RunningCount() > 0; }

void BatchTools::EndAll() {
  // Set before the stop flags, so an operation that sees its stop also finds Ending() true when it
  // decides about its closing dialogs.
  EndingFlag() = true;
  for (BatchTools* tools : Instances()) tools->stop_.Set();
}

bool BatchTools::Ending() { return EndingFlag(); }

const Text& BatchTools::IdleCaption(BatchButton button) {
  // Indexed by the enumerator's value: the order must match BatchButton, and a new button needs an
  // entry here and a place in idle_.
  static const Text captions[] = {Gb("批量删除文章"), Gb("批量删除分类"), Gb("批量创建分类"), Gb("批量导入站点"),
                                  Gb("批量读取已有站点的分类列表")};
  return captions[static_cast<int>(button)];
}

bool BatchTools::StartOrStop(BatchButton button) {
  // An idle button changes nothing here; the operation marks itself busy with its first progress
  // caption. Otherwise the click came in through the running operation's event processing, and
  // returning false unwinds to that loop, which then finds the flag set.
  if (idle_[static_cast<std::size_t>(button)]) return true;
  Show(button, Stopping());
  stop_.Set();
  return false;
}

void BatchTools::Show(BatchButton button, const Text& caption) {
  // Idleness is derived from the caption's text, so the stopping caption keeps the button busy and
  // a second click is again a stop request. An operation has to show the exact idle caption at its
  // end, or its button will not start anything again.
  idle_[static_cast<std::size_t>(button)] = caption == IdleCaption(button);
  view_.ShowCaption(button, caption);
}

void BatchTools::SetBusy(bool busy) {
  host_.SetSiteGroupEnabled(!busy);
  view_.SetScopeEnabled(!busy);
}

int BatchTools::SitesInScope(BatchScope scope) {
  // With no row selected the count is 0, in line with the walk below, where no row then matches.
  if (scope == BatchScope::Selected) return host_.SelectedRow() >= 0 ? 1 : 0;
  if (scope == BatchScope::All) return host_.SiteCount();
  int ticked = 0;
  for (int row = 0; row < host_.SiteCount(); ++row) ticked += host_.SiteTicked(row);
  return ticked;
}

void BatchTools::ForEachSiteInScope(BatchScope scope, const std::function<void(int row)>& visit) {
  // The site count, the ticks and the selection are read anew for each row, because the event
  // processing in between may change them.
  for (int row = 0; row < host_.SiteCount(); ++row) {
    ProcessPendingEvents();
    if (stop_.IsSet()) break;
    if (scope == BatchScope::Selected) {
      // The selected site is not shown again, so the visit works on the form as it stands,
      // including edits not yet stored. For the other scopes ShowSite replaces the form with the
      // saved configuration.
      if (row != host_.SelectedRow()) continue;
    } else {
      if (scope == BatchScope::Ticked && !host_.SiteTicked(row)) continue;
      host_.ShowSite(row);
    }
    visit(row);
  }
}

void BatchTools::RunDeletion(const Deletion& kind) {
  const BatchButton button = kind.button;
  if (!StartOrStop(button)) return;
  // One copy for the whole run; the two references below point into it and stay valid until the
  // function returns.
  const BatchOptions options = view_.Options();
  const Text& fromText = options.*kind.startBox;
  const Text& toText = options.*kind.endBox;
  // Only plain whole numbers: "1,000" or "1e3" must not quietly become 1.
  const std::optional<std::int64_t> from = PlainId(fromText), to = PlainId(toText);
  if (!from || !to) {
    ui::MessageBox(
        Gb("起始ID和终止ID只能填写整数（例如 1000），不能含逗号、小数点、空格以外的其他字符。当前为：") + fromText +
            Gb(" 到 ") + toText + Gb("\r\n\r\n没有删除任何内容。"),
        Text(), ui::Buttons::Ok, true);
    return;
  }
  const std::int64_t first = *from, last = *to;
  const BatchScope scope = options.scope;
  TextList labels;
  // The sites are collected before the question so that the operator confirms them by name, or by
  // number when there are more than ten. The same list gives the total for the progress captions.
  for (int row = 0; row < host_.SiteCount(); ++row) {
    const bool inScope = scope == BatchScope::Selected ? row == host_.SelectedRow()
                         : scope == BatchScope::Ticked ? host_.SiteTicked(row)
                                                       : true;
    if (inScope) labels.push_back(SiteLabel(host_.Site(row + 1)));
  }
  Text sites;
  if (labels.empty()) {
    sites = Gb("（没有要处理的网站）");
  } else if (labels.size() > 10) {
    sites = Num(static_cast<std::int64_t>(labels.size())) + Gb(" 个网站");
  } else {
    for (const Text& label : labels) sites += (sites.empty() ? Text() : Gb("、")) + label;
  }
  // Both ends count and the range may run downwards: from 20 to 11 is 20 - 11 + 1 = 10 ids.
  const Text question = Gb("确定要删除 ID 从 ") + Num(first) + Gb(" 到 ") + Num(last) + kind.questionEnd +
                        Gb("\r\n\r\n共 ") + Num((first < last ? last - first : first - last) + 1) +
                        Gb(" 个 ID，网站：") + sites;
  if (ui::MessageBox(question, Text(), ui::Buttons::OkCancelDefaultCancel) != ui::Answer::Ok) return;

  // Cleared after the confirmation, because a stop from an earlier run would otherwise end the
  // walk before its first site.
  stop_.Clear();
  const Running running;
  SetBusy(true);
  Text result;
  const int total = static_cast<int>(labels.size());
  int count = 0;
  ForEachSiteInScope(scope, [&](int) {
    std::int64_t successes = 0, failures = 0;
    AdminSession session = host_.SessionFromSiteForm();
    const Text site = session.domain + SiteOfTotal(++count, total);
    Show(button, site + kind.loggingIn);
    if (!Login(session, programDir_)) {
      result += session.domain + LoginFailedLine(session);
      // Leaves the visit, not the operation: the walk goes on to the next site, and this one gets
      // neither requests nor a cache rebuild.
      return;
    }
    // The numbers the operator confirmed, whatever the boxes say meanwhile.
    const std::int64_t step = first < last ? 1 : -1;
    // The end is tested after the request, so both ends are deleted and equal ids give one pass:
    // from 3 to 1 the step is -1 and the ids are 3, 2, 1. The stop flag is tested before each
    // request, so one already sent is still counted.
    for (std::int64_t id = first; !stop_.IsSet(); id += step) {
      if (kind.remove(session, id)) {
        ++successes;
      } else {
        ++failures;
      }
      Show(button, site + Gb("\r\n 成功 ") + Num(successes) + kind.failuresLabel + Num(failures));
      ProcessPendingEvents();
      if (id == last) break;
    }
    result += session.domain + kind.successesLabel + Num(successes) + kind.failuresLabel + Num(failures) + "\r\n";
    // Also runs after a stop, since part of the range may already be deleted on the site.
    RebuildAndClearCache(session);
  });
  Show(button, IdleCaption(button));
  SetBusy(false);
  if (!Ending()) ShowTextList(Gb("全部删除完成！"), result);
}

void BatchTools::DeleteArticles() {
  // Built once, at the first click; it holds no choice of the operator, just texts, member
  // pointers and the function that deletes one id.
  static const Deletion kind{BatchButton::DeleteArticles,
                             &BatchOptions::articleFrom,
                             &BatchOptions::articleTo,
                             Gb(" 的文章吗？"),
                             Gb(" 登录中..."),
                             Gb(" ;失败 "),
                             Gb(" 已删除成功 "),
                             &DeleteArticle};
  RunDeletion(kind);
}

void BatchTools::DeleteCategories() {
  static const Deletion kind{BatchButton::DeleteCategories,
                             &BatchOptions::categoryFrom,
                             &BatchOptions::categoryTo,
                             Gb(" 的分类吗？"),
                             Gb("\r\n登录中..."),
                             Gb("；失败 "),
                             Gb(" 删除成功 "),
                             &DeleteCategory};
  RunDeletion(kind);
}

void BatchTools::ApplyCategoryModeRule() { view_.SetCategoryCountEnabled(view_.Options().categoryMode == 1); }

void BatchTools::CreateCategoriesFromList() {
  // Asked before the dialog opens, so that a click during a running creation stops it instead of
  // asking for another list.
  if (!StartOrStop(BatchButton::CreateCategories)) return;
  Text list = view_.CategoryListText();
  if (!InputTextList(Gb("创建分类"), CategoryListPrompt(), list, 0)) return;
  view_.SetCategoryListText(list);
  // The parent id is read after the dialog has closed and then applies to every line of the list.
  CreateCategories(JobsFromList(list, view_.Options().parentId));
}

void BatchTools::CreateCategoriesFromFiles() {
  if (!StartOrStop(BatchButton::CreateCategories)) return;
  const TextList files = ui::Ask().OpenFiles(Gb("选择多个文件，文件名为父id，文件内容为要创建的分类列表"),
                                                  Gb("*.txt|*.txt|所有文件|*.*"), Text());
  if (files.empty()) return;
  CreateCategories(JobsFromFiles(files));
}

void BatchTools::CreateCategories(const std::vector<CategoryJob>& jobs) {
  const BatchButton button = BatchButton::CreateCategories;
  stop_.Clear();
  const Running running;
  SetBusy(true);
  // Scope, mode and type are fixed here for the whole run; the range of categories per site is
  // read again at each site.
  const BatchOptions options = view_.Options();
  const int mode = options.categoryMode == 1 ? 1 : 0;
  const int type = options.categoryType == 1 ? 1 : 0;
  // Lives across all sites, so with different categories per site the dealing continues where the
  // last site ended. With 5 jobs and a quota of 3, the first site gets indexes 0, 1, 2 and the
  // second 3, 4, 0.
  JobDealer dealer(static_cast<int>(jobs.size()), mode);
  Text summary, failureReport;
  const int total = SitesInScope(options.scope);
  int count = 0;
  ForEachSiteInScope(options.scope, [&](int) {
    int successes = 0, failures = 0;
    Text failed;
    AdminSession session = host_.SessionFromSiteForm();
    const Text site = session.domain + SiteOfTotal(++count, total);
    Show(button, site + Gb("\r\n登录中..."));
    // Comes before any job is dealt, so a site that cannot log in uses up none and the next site
    // receives them.
    if (!Login(session, programDir_)) {
      summary += session.domain + LoginFailedLine(session);
      return;
    }
    Random::Reseed();
    // The range as it stands now: the operator may change it between sites.
    const BatchOptions now = view_.Options();
    const int quota = Random::Between(now.fewestCategories, now.mostCategories);
    // Bounded by the number of jobs, which keeps a site from getting one twice: 5 jobs with a
    // quota of 8 create at most 5 categories.
    for (int k = 0; k < static_cast<int>(jobs.size()); ++k) {
      ProcessPendingEvents();
      if (stop_.IsSet()) break;
      const int index = dealer.Next(k, quota);
      if (index < 0) break;
      const CategoryJob& job = jobs[static_cast<std::size_t>(index)];
      const CategoryFields fields = FieldsOfLine(job.line, type, job.parentId);
      if (CreateCategory(session, fields)) {
        ++successes;
      } else {
        ++failures;
        // Keeps the line as it was given, not the derived fields, so the report can serve as input
        // for another try.
        failed += job.line + "\r\n";
      }
      Show(button, site + Gb("\r\n成功 ") + Num(successes) + Gb(" 个；失败 ") + Num(failures) + Gb(" 个；") + fields.name);
    }
    if (!failed.empty())
      failureReport += Gb("站点 ") + session.domain + Gb(" 创建失败的分类数据：\r\n") + failed + "\r\n\r\n";
    summary += session.domain + Gb(" 成功 ") + Num(successes) + Gb(" 个；失败 ") + Num(failures) + Gb(" 个") + "\r\n";
    RebuildAndClearCache(session);
  });
  SetBusy(false);
  Show(button, IdleCaption(button));
  if (Ending()) return;
  ShowTextList(Gb("全部创建完成！"), summary);
  if (!failureReport.empty()) ShowTextList(Gb("失败的分类："), failureReport);
}

void BatchTools::ImportSites() {
  const BatchButton button = BatchButton::ImportSites;
  if (!StartOrStop(button)) return;
  // Cleared before the dialog, so a stop set while it is open survives and the line loop is not
  // entered.
  stop_.Clear();
  Text text = view_.SiteListText();
  if (!InputTextList(Gb("批量导入站点"), SiteImportPrompt(), text, 700)) return;
  view_.SetSiteListText(text);
  const Running running;

  int imported = 0;
  Text failures;
  TextList lines = Split(text, "\r\n");
  // A line break at the very end opens no further line.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  for (std::size_t n = 0; n < lines.size() && !stop_.IsSet(); ++n) {
    // One count everywhere: the sites imported so far, as the closing message
    // says, and the line under way of all.
    Show(button, Gb("已导入 ") + Num(imported) + Gb(" 个站点，正在导入第 ") + Num(static_cast<std::int64_t>(n + 1)) +
                     " / " + Num(static_cast<std::int64_t>(lines.size())) + Gb(" 行"));
    ProcessPendingEvents();
    if (stop_.IsSet()) break;  // a stop click seen here spares the line
    const SiteImportLine line = ParseSiteImportLine(lines[n]);
    using L = SiteImportLine;
    // The domain is written even when empty, so a line without one is refused instead of reusing
    // the previous domain. An empty user, password, encoding or admin directory leaves its box
    // alone, and the line takes over what stands there.
    host_.SetFormDomain(line[L::kDomain]);
    if (!line[L::kUser].empty()) host_.SetFormUser(line[L::kUser]);
    if (!line[L::kPassword].empty()) host_.SetFormPassword(line[L::kPassword]);
    if (!line[L::kEncoding].empty()) host_.SetFormEncoding(IntegerOf(line[L::kEncoding]));
    if (!line[L::kAdminDir].empty()) host_.SetFormAdminDir(line[L::kAdminDir]);
    const Text reason = ImportRefusal(host_);
    // A refused line is not added; position 0 sends it to the failure list with its reason, and
    // the import goes on with the next line.
    const int position = reason.empty() ? host_.AddSiteFromForm() : 0;
    if (position <= 0) {
      failures += lines[n] + Gb("    （") + (reason.empty() ? Gb("无法添加") : reason) + Gb("）\r\n");
      continue;
    }
    ++imported;
    // The order matters: the line's values go into the record, ShowSite loads the record into the
    // form, and StoreFormIntoSite writes the form back. Without the reload, the store would write
    // back a form that lacks what was just applied. Positions count from 1 and rows from 0, hence
    // the "- 1".
    ApplySiteImportLine(line, host_.Site(position));
    host_.ShowSite(position - 1);
    if (view_.Options().readCategoryList) {
      host_.ReadCategoryList();
      if (view_.Options().selectAllCategories) host_.SetAllCategoryChecks();
    }
    host_.StoreFormIntoSite(position);
  }
  host_.UpdateSiteListCaption();
  if (Ending()) return;
  ui::MessageBox(Gb("导入完成：导入了 ") + Num(imported) + Gb(" 个站点，现在总共有 ") + Num(host_.SiteCount()) +
                      Gb(" 个站点"));
  if (!failures.empty()) ShowTextList(Gb("这是导入失败的站点信息："), failures);
  Show(button, IdleCaption(button));
}

void BatchTools::ReadCategoryLists() {
  const BatchButton button = BatchButton::ReadCategoryLists;
  if (!StartOrStop(button)) return;
  // Read once before the question, so the scope confirmed is the scope walked even if the radios
  // change meanwhile.
  const BatchScope scope = Scope();
  const Text scopeName = Gb(scope == BatchScope::Selected ? "当前网站"
                            : scope == BatchScope::Ticked ? "勾选网站"
                                                          : "全部网站");
  if (ui::MessageBox(Gb("确定要读取") + scopeName + Gb("的分类列表？"), Text(), ui::Buttons::OkCancel) !=
      ui::Answer::Ok)
    return;
  stop_.Clear();
  const Running running;
  int count = 0;
  const int total = SitesInScope(scope);
  TextList failed;
  ForEachSiteInScope(scope, [&](int row) {
    ++count;
    Show(button, Gb("正在读取第 ") + Num(count) + " / " + Num(total) + Gb(" 个站点"));
    // For the ticked and all scopes the walk has just shown this row, so the item count is that of
    // its own saved tree. A skipped site still counts in the caption. The option is read at each
    // site and may be switched during the run.
    if (view_.Options().skipReadSites && host_.CategoryTreeItemCount() > 0) return;
    // A site whose login or page failed keeps its stored tree and ticks.
    if (!host_.ReadCategoryList()) {
      failed.push_back(SiteLabel(host_.Site(row + 1)));
      return;
    }
    // Ticks come before the store, because it is the store that carries the tree and its ticks
    // from the form into the site's record.
    if (view_.Options().selectAllCategories) host_.SetAllCategoryChecks();
    host_.StoreFormIntoSite(row + 1);
  });
  Text done = Gb("批量读取完成！已经自动写入对应站点配置（无需手动点击【修改】按钮）");
  if (!failed.empty()) {
    done += Gb("\r\n\r\n以下 ") + Num(static_cast<std::int64_t>(failed.size())) +
            Gb(" 个站点登录或读取失败，分类列表保持原样：\r\n");
    for (const Text& label : failed) done += label + "\r\n";
  }
  if (!Ending()) ui::MessageBox(done);
  Show(button, IdleCaption(button));
}

}  // namespace pm
