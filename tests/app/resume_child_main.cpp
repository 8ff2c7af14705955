// A publishing run in a process of its own, for the test that kills runs at
// random moments: the sites named on the command line, "跳过已发布文章" on,
// run once as the start button would.
//   pm_resume_child <program dir> <synchronous 0|1> (<domain> <article dir>)...
#include <QApplication>
#include <memory>
#include <string>

#include "gui/main_window/main_window.h"
#include "config/site_config.h"
#include "platform/charset.h"
#include "platform/event_pump.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/qt_event_pump.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "run/run_controller.h"
#include "support/scripted_interactions.h"
#include "gui/main_window/global_settings_form.h"
#include "gui/main_window/run_view.h"

int main(int argc, char** argv) {
  if (argc < 3 || (argc - 3) % 2 != 0) return 3;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  pm::ui::InstallQtToolkit();
  pm::QtEventPump pump;
  pm::SetEventPump(&pump);
  {
    pm::test::ScopedScriptedInteractions scripted;
    pm::MainWindow window;
    const pm::Text w = pm::Gb(pm::ui::names::kMainWindow);
    pm::SiteList sites;
    for (int i = 3; i + 1 < argc; i += 2) {
      pm::SiteConfig site;
      site.enabled = true;
      site.domain = argv[i];
      site.userName = "admin";
      site.password = "admin888";
      site.adminDirectory = "admin";
      site.articleDirectory = pm::Utf8ToGb(argv[i + 1]);
      site.fileFilter = "*.txt";
      site.keywordMethod = pm::kMethodEmpty;
      site.tagMethod = pm::kMethodEmpty;
      site.chosenCategoryIds = "1";
      site.viewCountMin = 50;
      site.viewCountMax = 150;
      site.skipPublished = true;
      sites.Append(site);
      const int row = pm::ui::Ui().AddRow(w, pm::Gb("列表框"), pm::SiteLabel(site));
      pm::ui::Ui().SetRowChecked(w, pm::Gb("列表框"), row, true);
    }
    pm::ui::Ui().SetChecked(w, pm::Gb(std::string(argv[2]) == "1" ? "单选框同步循环" : "单选框先后独立"), true);
    pm::RunController run(sites, pm::Utf8ToGb(argv[1]), pm::RunHooks{{}, {}, pm::WindowGlobalSettings});
    run.SetView(pm::MainWindowRunView());
    run.SetListingMethod(pm::ListingMethod::Pattern);
    run.StartOrStopRun(false);
  }
  pm::SetEventPump(nullptr);
  return 0;
}
