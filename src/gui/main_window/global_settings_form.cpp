/*
 * Carries the global settings between the main window's controls and a StoredGlobalSettings
 * record, in both directions. Values typed as text stay text in the record; TypedGlobalSettings
 * converts them for callers that need typed values. A new setting has to be added to both the
 * reading and the showing function, or it is lost on the way.
 */
#include "gui/main_window/global_settings_form.h"

#include "config/site_config.h"
#include "gui/main_window/main_window_controls.h"
#include "gui/main_window/site_transfer.h"
#include "platform/qt/toolkit.h"

namespace pm {

using namespace gui::main;

StoredGlobalSettings GlobalSettingsInWindow() {
  StoredGlobalSettings s;
  // The lambda fills the local record by reference, so the call must not return before the lambda
  // has run.
  ui::Ui().RunOnWindowThread([&s] {
    s.synchronousLoop = gui::GetChecked(kSynchronousLoop);
    s.independent = gui::GetChecked(kIndependentLoop);
    s.loopInterval = gui::GetText(kLoopInterval);
    s.sitesAtOnce = gui::GetText(kSitesAtOnce);
    s.globalQuotaOn = gui::GetChecked(kQuotaOn);
    s.globalQuota = gui::GetText(kQuota);
    s.accessMethod = gui::GetCurrentIndex(kAccessMethod);
    s.shutdownWhenDone = gui::GetChecked(kShutdownWhenDone);
    s.retryOnFailure = gui::GetChecked(kRetryFailures);
    s.importPath = ImportDialogPath();
    s.exportPath = ExportDialogPath();
  });
  return s;
}

void ShowGlobalSettings(const StoredGlobalSettings& s) {
  gui::SetChecked(kSynchronousLoop, s.synchronousLoop);
  gui::SetText(kLoopInterval, s.loopInterval);
  gui::SetChecked(kIndependentLoop, s.independent);
  gui::SetText(kSitesAtOnce, s.sitesAtOnce);
  gui::SetChecked(kQuotaOn, s.globalQuotaOn);
  gui::SetText(kQuota, s.globalQuota);
  gui::SetCurrentIndex(kAccessMethod, s.accessMethod);
  // The quota field can be edited only while its switch is on, so its state is set along with the
  // values.
  gui::SetEnabled(kQuota, s.globalQuotaOn);
  gui::SetChecked(kShutdownWhenDone, s.shutdownWhenDone);
  gui::SetChecked(kRetryFailures, s.retryOnFailure);
  // The dialog paths are no controls: these functions return references, which are assigned
  // directly.
  ImportDialogPath() = s.importPath;
  ExportDialogPath() = s.exportPath;
}

GlobalSettings WindowGlobalSettings() { return TypedGlobalSettings(GlobalSettingsInWindow()); }

AccessMethod WindowAccessMethod() { return AccessMethodFromIndex(gui::GetCurrentIndex(kAccessMethod)); }

}  // namespace pm
