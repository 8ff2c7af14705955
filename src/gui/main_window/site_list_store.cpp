/*
 * Moves the site list and the global settings between the config store, the records in memory and
 * the rows of the main window. Loading appends records, adds a row for each and refreshes the
 * caption; saving hands the records to the file writers together with the selected row. Rows count
 * from 0 and records from 1, so row r belongs to `Config(r + 1)`. The save problem and the
 * out-of-range notes live in function statics, where later calls pick them up for the operator's
 * messages.
 */
#include "gui/main_window/site_list_store.h"

#include "config/global_settings.h"
#include "config/password_seal.h"
#include "config/site_list_file.h"
#include "config/value_bounds.h"
#include "gui/main_window/global_settings_form.h"
#include "gui/main_window/main_window_controls.h"
#include "gui/main_window/site_list_editing.h"
#include "gui/main_window/site_list_filter.h"
#include "gui/window_placement.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"

namespace pm {
namespace {

// The values the last load brought into range, one line each.
TextList& OutOfRangeNotes() {
  static TextList notes;
  return notes;
}

struct Names {
  Text window = gui::WindowName<gui::main::Window>();
  Text list = gui::main::kSiteList.Gb();
  Text group = gui::main::kSiteGroup.Gb();
};

// Built on first use and kept until the program ends, so the references handed out by
// `MainWindowName` and `SiteListBoxName` stay valid.
const Names& N() {
  static const Names names;
  return names;
}

Text& SaveProblemText() {
  static Text text;
  return text;
}

// The selected row of `列表框`, stored as "现行项".
int CurrentRow() { return ui::Ui().SelectedRow(N().window, N().list); }

}  // namespace

const Text& MainWindowName() { return N().window; }

// Returns a reference to shared text that the next `SaveSiteListAfterEdit` or `SaveAllSettings`
// clears first; copy it to keep it across another save.
const Text& SaveProblem() { return SaveProblemText(); }

Text UnopenedPasswordsWarning() {
  TextList labels;
  // A password still in sealed form in a loaded record is one that could not be opened.
  for (const SiteRecord& record : SiteList::Main())
    if (PasswordSeal::IsSealed(record.config.password)) labels.push_back(SiteLabel(record.config));
  if (labels.empty()) return Text();
  PasswordSeal& seal = PasswordSeal::ForUser();
  // With a usable key at hand the key itself is not the problem, so the reason is that these
  // passwords belong to another key; otherwise the seal's own problem is told.
  const Text why = seal.State() == PasswordSeal::KeyState::Ok ? seal.ForeignKeyReason() : seal.Problem();
  return Gb("以下站点保存的密码无法解密，这些站点不会登录（加密的文字不会被当作密码发送）：\r\n") +
         NameSites(labels) + Gb("\r\n\r\n原因：") + why +
         Gb("\r\n\r\n处理办法：把原来的密钥文件放回原处（属于当前用户，权限 0600）后重新启动本软件；"
            "或者在站点表单中重新输入这些站点的密码并点击“修改”。");
}
const Text& SiteListBoxName() { return N().list; }

void UpdateSiteListCaption() {
  static const Text head = Gb("网站列表(");
  static const Text tail = Gb(") - 每个站点独立配置，任何参数改动请点击[修改]按钮来保存当前配置到该站点");
  auto& ui = ui::Ui();
  // Counts the rows of the control, not the records, so callers change the rows first.
  Text count = std::to_string(ui.RowCount(N().window, N().list));
  // While the filter box hides rows: the rows shown of all, "网站列表(3/30)".
  if (const SiteListFilter* filter = MainSiteListFilter(); filter != nullptr && filter->Active())
    count = std::to_string(filter->Shown()) + "/" + count;
  ui.SetText(N().window, N().group, head + count + tail);
}

bool SaveSiteList(ConfigStore& store, const SiteList& list, PasswordSeal* seal, TextList* passwordsLeftOut) {
  // The stored selection is the main window's, even when `list` is another list.
  return WriteSiteList(store, list, seal, CurrentRow(), passwordsLeftOut, /*changedOnly=*/false);
}

bool SaveSiteListAfterEdit(TextList* passwordsLeftOut) {
  ConfigStore& store = ConfigStore::Main();
  SaveProblemText().clear();
  // A store without a path counts as saved; `passwordsLeftOut` is then not touched.
  if (store.Path().empty()) return true;
  TextList leftOut;
  const bool written = WriteSiteList(store, SiteList::Main(), &PasswordSeal::ForUser(), CurrentRow(), &leftOut, true);
  if (!written) {
    SaveProblemText() = Gb("配置文件未能写入：") + store.Path() + "\r\n" + Gb("原因：") +
                        (store.LastError().empty() ? Gb("未知") : store.LastError());
  } else if (!leftOut.empty()) {
    SaveProblemText() = Gb("以下站点的密码无法加密保存，未写入配置文件：") + NameSites(leftOut) + "\r\n" +
                        PasswordSeal::ForUser().Problem();
  }
  // Must be worked out before `leftOut` is moved from below.
  const bool saved = written && leftOut.empty();
  if (passwordsLeftOut != nullptr) *passwordsLeftOut = std::move(leftOut);
  return saved;
}

// A message box of hundreds of lines would not fit the screen.
Text OutOfRangeWarning() { return OutOfRangeMessage(OutOfRangeNotes(), 20); }

int LoadSiteList(ConfigStore& store, SiteList& list, PasswordSeal* seal, int* skippedDuplicates) {
  const int before = list.Count();
  const int current = ReadSiteList(store, list, seal, skippedDuplicates, &OutOfRangeNotes());
  auto& ui = ui::Ui();
  SiteRowsChangedInCode inCode;
  // Only the appended records get rows: with 5 sites before and 2 read, p runs over 6 and 7. The
  // guard above keeps the ticks set here from being written back as operator changes.
  for (int p = before + 1; p <= list.Count(); ++p) {
    const SiteConfig& site = list.Config(p);
    const int row = ui.AddRow(N().window, N().list, SiteLabel(site));
    ui.SetRowChecked(N().window, N().list, row, site.enabled);
  }
  UpdateSiteListCaption();
  return current;
}

bool SaveAllSettings() {
  SaveProblemText().clear();
  return SaveSettingsFile(ConfigStore::Main(), GlobalSettingsInWindow(), SiteList::Main(), CurrentRow(),
                          SaveProblemText(), RememberWindowPlaces);
}

int LoadAllSettings() {
  ConfigStore& store = ConfigStore::Main();
  TextList globalNotes;
  ShowGlobalSettings(LoadGlobalSettings(store, GlobalSettingsInWindow(),
                                        [&](const Text& line) { globalNotes.push_back(line); }));

  const int current = LoadSiteList(store, SiteList::Main(), &PasswordSeal::ForUser());
  TextList& notes = OutOfRangeNotes();
  // The global notes go in front once the sites are read, so the warning lists them first.
  notes.insert(notes.begin(), globalNotes.begin(), globalNotes.end());
  // The selection handler does not run here, so the form is not filled by this call.
  SelectSiteRow(current);
  return ui::Ui().SelectedRow(N().window, N().list);
}

void PersistSiteEnabled(int row) {
  SiteList& list = SiteList::Main();
  if (row < 0 || row >= list.Count()) return;
  // The flag is taken from the row's present tick, so the row must be changed before this is
  // called.
  WriteSiteEnabled(ConfigStore::Main(), list, row, ui::Ui().RowChecked(N().window, N().list, row), CurrentRow());
}

}  // namespace pm
