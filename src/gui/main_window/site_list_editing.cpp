#include "gui/main_window/site_list_editing.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "gui/main_window/main_window_controls.h"
#include "gui/main_window/run_buttons.h"
#include "gui/main_window/site_form.h"
#include "gui/main_window/site_list_store.h"
#include "config/config_store.h"
#include "config/password_seal.h"
#include "platform/clock.h"
#include "platform/qt/toolkit.h"
#include "run/run_controller.h"

namespace pm {
namespace {

int& InCodeDepth() {
  static int depth = 0;
  return depth;
}

int& RangeAnchor() {
  static int anchor = 0;
  return anchor;
}

const Text& W() { return MainWindowName(); }
const Text& L() { return SiteListBoxName(); }

// A key counts as held when the second of two readings says so.
bool Held(bool (ui::Interactions::*query)()) {
  ui::Interactions& ask = ui::Ui().Ask();
  (ask.*query)();
  return (ask.*query)();
}

void SetRow(int row, const SiteConfig& site) {
  ui::Ui().SetRowText(W(), L(), row, SiteLabel(site));
  ui::Ui().SetRowChecked(W(), L(), row, site.enabled);
}

// A password typed while the key file is missing and other passwords are
// sealed (a folder copied without its key) cannot be stored: no key is made
// behind the operator's back. Asked at each such edit; a new key is made on 确定.
bool MakeNewKeyWhenAsked(const TextList& passwordsLeftOut) {
  PasswordSeal& seal = PasswordSeal::ForUser();
  if (passwordsLeftOut.empty() || seal.State() != PasswordSeal::KeyState::Missing) return false;
  const ui::Answer answer = ui::Ui().MessageBox(
      seal.Problem() + Gb("\r\n\r\n刚输入的密码（") + NameSites(passwordsLeftOut) +
          Gb("）需要密钥才能加密保存。要新建一个密钥吗？"
             "\r\n\r\n确定：新建密钥并保存。其他站点原来加密的密码仍然无法解密，请逐个重新输入；"
             "以后找到原来的密钥文件也不要再放回（会替换新密钥，用新密钥保存的密码就无法解密了）。"
             "\r\n取消：不新建，这些密码不保存（可以先把原来的密钥文件放回原处，再重新启动本软件）。"),
      Gb("密钥文件不存在"), ui::Buttons::OkCancelDefaultCancel, true);
  return answer == ui::Answer::Ok && seal.MakeNewKey();
}

// Writes the list after an edit; a failure is told once, not at every edit
// that follows it.
void KeepEditSaved() {
  static bool failing = false;
  TextList leftOut;
  bool saved = SaveSiteListAfterEdit(&leftOut);
  if (!saved && MakeNewKeyWhenAsked(leftOut)) saved = SaveSiteListAfterEdit();
  if (!saved && !failing)
    ui::Ui().MessageBox(Gb("站点列表未能保存！\r\n\r\n") + SaveProblem(), Gb("保存失败"), ui::Buttons::Ok, true);
  failing = !saved;
}

}  // namespace

SiteRowsChangedInCode::SiteRowsChangedInCode() { ++InCodeDepth(); }
SiteRowsChangedInCode::~SiteRowsChangedInCode() { --InCodeDepth(); }
bool SiteRowsChangingInCode() { return InCodeDepth() > 0; }

void ResetRangeAnchor() { RangeAnchor() = 0; }

bool RunUnderWay() {
  const RunPhase phase = ShownRunPhase();
  return phase == RunPhase::Running || phase == RunPhase::Stopping;
}

void SelectSiteRow(int row) {
  SiteRowsChangedInCode inCode;
  ui::Ui().SetSelectedRow(W(), L(), row);
}

int StoreFormIntoSite(bool modify, int row, bool rowGiven, bool quiet) {
  auto& ui = ui::Ui();
  SiteList& list = SiteList::Main();
  if (!rowGiven) row = ui.SelectedRow(W(), L());
  std::optional<SiteConfig> site = ReadSiteForm(SiteFormRequest{modify, row, quiet});
  if (!site) return -1;

  SiteRowsChangedInCode inCode;
  if (!modify) {
    site->enabled = true;
    const int added = ui.AddRow(W(), L(), SiteLabel(*site));
    ui.SetSelectedRow(W(), L(), added);
    ui.SetRowChecked(W(), L(), added, true);
    list.Append(*site);
    UpdateSiteListCaption();
    KeepEditSaved();
  } else {
    if (row >= list.Count()) return -1;  // a row the list does not hold
    site->enabled = ui.RowChecked(W(), L(), row);
    ui.SetRowText(W(), L(), row, SiteLabel(*site));
    list.Replace(row + 1, *site);
    KeepEditSaved();
    if (!quiet && !rowGiven) {
      static const Text changed = Gb("已改"), caption = Gb("修改");
      gui::SetText(gui::main::kModify, changed);
      SleepMs(1000, nullptr, true);
      gui::SetText(gui::main::kModify, caption);
    }
  }
  UpdateSiteListCaption();
  return ui.SelectedRow(W(), L());
}

void DeleteSite() {
  auto& ui = ui::Ui();
  const int row = ui.SelectedRow(W(), L());
  if (row < 0) {
    ui.MessageBox(Gb("请先选定一个站点配置再删除！"));
    return;
  }
  // A deleted site takes its settings and its category tree with it: ask,
  // naming it, as for clearing the whole list.
  if (row < SiteList::Main().Count()) {
    const Text question =
        Gb("确实要删除站点“") + SiteLabel(SiteList::Main().Config(row + 1)) + Gb("”的配置吗？");
    if (ui.MessageBox(question, Text(), ui::Buttons::OkCancel) != ui::Answer::Ok) return;
  }
  {
    SiteRowsChangedInCode inCode;
    ui.DeleteRow(W(), L(), row);
    SiteList::Main().Remove(row + 1);
    const int rows = ui.RowCount(W(), L());
    ui.SetSelectedRow(W(), L(), rows == 0 ? -1 : std::min(row, rows - 1));
  }
  // The window stays live while the list is saved: the caption counts the
  // rows it shows.
  UpdateSiteListCaption();
  KeepEditSaved();
  OnSiteSelected();
}

void ClearSites() {
  auto& ui = ui::Ui();
  if (ui.MessageBox(Gb("确实要清空所有站点配置吗？"), Text(), ui::Buttons::OkCancel) != ui::Answer::Ok) return;
  {
    SiteRowsChangedInCode inCode;
    ui.ClearRows(W(), L());
    SiteList::Main().Clear();
  }
  UpdateSiteListCaption();
  KeepEditSaved();
  ResetRangeAnchor();
}

void MoveSite(MoveDirection direction) {
  auto& ui = ui::Ui();
  SiteList& list = SiteList::Main();
  const int row = ui.SelectedRow(W(), L());
  if (row < 0 || row >= list.Count()) {
    ui.MessageBox(Gb(direction == MoveDirection::Up ? "请选中一个网站配置再向上移动" : "请选中一个网站配置再向下移动"));
    return;
  }
  const int other = direction == MoveDirection::Up ? row - 1 : row + 1;
  if (other < 0 || other >= list.Count()) return;
  SiteRowsChangedInCode inCode;
  list.Swap(row + 1, other + 1);
  SetRow(row, list.Config(row + 1));
  SetRow(other, list.Config(other + 1));
  ui.SetSelectedRow(W(), L(), other);
  KeepEditSaved();
}

namespace {

// Ticks or unticks the rows of `changes` (row, ticked), then writes their
// flags to the settings file in one replacement of it. The rows change before
// anything is written: a write lets the window process its events, and the
// list is then laid out once, not once per row.
void TickRows(const std::vector<std::pair<int, bool>>& changes) {
  if (changes.empty()) return;
  auto& ui = ui::Ui();
  {
    SiteRowsChangedInCode inCode;
    for (const auto& [row, ticked] : changes) ui.SetRowChecked(W(), L(), row, ticked);
  }
  ConfigStore::Batch batch(ConfigStore::Main());
  for (const auto& change : changes) PersistSiteEnabled(change.first);
}

}  // namespace

void SetAllEnabled(EnableMode mode) {
  auto& ui = ui::Ui();
  const int rows = ui.RowCount(W(), L());
  std::vector<std::pair<int, bool>> changes;
  for (int row = 0; row < rows; ++row) {
    const bool was = ui.RowChecked(W(), L(), row);
    const bool checked = mode == EnableMode::Invert ? !was : mode == EnableMode::All;
    if (checked != was) changes.emplace_back(row, checked);
  }
  TickRows(changes);
}

void OnSiteCheckChanged(int row) {
  SiteList& list = SiteList::Main();
  if (row < 0 || row >= list.Count()) return;
  if (!RunUnderWay()) {
    PersistSiteEnabled(row);
    return;
  }
  SiteRowsChangedInCode inCode;
  ui::Ui().SetRowChecked(W(), L(), row, list.Config(row + 1).enabled);
}

void OnSiteSelected() {
  auto& ui = ui::Ui();
  SiteList& list = SiteList::Main();
  const int row = ui.SelectedRow(W(), L());
  if (row < 0 || row >= list.Count()) {
    UpdateOptionEnabling();
    return;
  }
  if (ui.RowChecked(W(), L(), row) && !ui.RowGreyed(W(), L(), row)) {
    gui::SetEnabled(gui::main::kStopSelected, true);
  }
  ShowSiteInForm(list.Config(row + 1));
  if (RunUnderWay()) return;

  const bool shift = Held(&ui::Interactions::ShiftDown);
  const bool ctrl = Held(&ui::Interactions::CtrlDown);
  if (shift) {
    const int rows = ui.RowCount(W(), L());
    const int from = std::max(std::min(RangeAnchor(), row), 0);
    const int to = std::min(std::max(RangeAnchor(), row), rows - 1);
    // Shift alone ticks the range only, Ctrl with it adds the range.
    std::vector<std::pair<int, bool>> changes;
    for (int r = 0; r < rows; ++r) {
      const bool inRange = r >= from && r <= to;
      const bool was = ui.RowChecked(W(), L(), r);
      if (inRange && !was) changes.emplace_back(r, true);
      if (!inRange && was && !ctrl) changes.emplace_back(r, false);
    }
    TickRows(changes);
  } else if (ctrl) {
    TickRows({{row, true}});
  }
  RangeAnchor() = row;
}

}  // namespace pm
