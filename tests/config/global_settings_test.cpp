// The run-wide settings: the one reader from stored texts to typed values,
// and their place in the configuration file.
#include "config/global_settings.h"

#include <gtest/gtest.h>

#include "config/config_store.h"
#include "config/config_test_support.h"
#include "platform/gbtext.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

TEST(GlobalSettingsTest, TheReaderTakesTypedTextsLeniently) {
  struct Case {
    const char* sitesAtOnce;
    int sites;
    const char* interval;
    double seconds;
    const char* quota;
    int quotaValue;
  } const cases[] = {
      {"5", 5, "0.01", 0.01, "0", 0},
      {"  12abc", 12, " 1.5 ", 1.5, "30 篇", 30},
      {"0", 1, "-2", 0, "-3", -3},  // no room would never start a site; no negative wait
      {"", 1, "", 0, "", 0},
      {"x", 1, "+0.25", 0.25, "7", 7},
      {"-4", 1, "abc", 0, "+7", 7},
      // Out of any range a user could mean: the defaults, as for a damaged value.
      {"5000", 5, "1e30", 0.01, "99999999999", 0},
  };
  for (const Case& c : cases) {
    StoredGlobalSettings stored;
    stored.sitesAtOnce = c.sitesAtOnce;
    stored.loopInterval = c.interval;
    stored.globalQuota = c.quota;
    const GlobalSettings g = TypedGlobalSettings(stored);
    EXPECT_EQ(g.sitesAtOnce, c.sites) << c.sitesAtOnce;
    EXPECT_DOUBLE_EQ(g.loopIntervalSeconds, c.seconds) << c.interval;
    EXPECT_EQ(g.globalQuota, c.quotaValue) << c.quota;
  }
  // The access method is the combo box's item index: only 1 is the second.
  for (const auto& [index, method] : {std::pair{0, AccessMethod::Direct}, std::pair{1, AccessMethod::ViaProxy},
                                      std::pair{-1, AccessMethod::Direct}, std::pair{2, AccessMethod::Direct}}) {
    StoredGlobalSettings stored;
    stored.accessMethod = index;
    EXPECT_EQ(TypedGlobalSettings(stored).accessMethod, method) << index;
  }
  // The defaults of both forms agree.
  const GlobalSettings fromDefaults = TypedGlobalSettings(StoredGlobalSettings{});
  const GlobalSettings defaults;
  EXPECT_EQ(fromDefaults.sitesAtOnce, defaults.sitesAtOnce);
  EXPECT_DOUBLE_EQ(fromDefaults.loopIntervalSeconds, defaults.loopIntervalSeconds);
  EXPECT_EQ(fromDefaults.synchronousLoop, defaults.synchronousLoop);
}

TEST(GlobalSettingsTest, SavedSettingsLoadBackAndMissingKeysKeepTheDefaults) {
  test::TempProgramDir dir;
  const Text path = MainConfigPath(dir.Path());
  StoredGlobalSettings s;
  s.synchronousLoop = true;
  s.independent = false;
  s.loopInterval = "2.5";
  s.sitesAtOnce = Gb("7个");
  s.globalQuotaOn = true;
  s.globalQuota = "40";
  s.accessMethod = 1;
  s.shutdownWhenDone = true;
  s.retryOnFailure = true;
  s.importPath = Gb("/srv/导入.ini");
  s.exportPath = Gb("/srv/导出.ini");
  {
    ConfigStore store;
    ASSERT_TRUE(store.Open(path));
    SaveGlobalSettings(store, s);
  }
  ConfigStore store;
  ASSERT_TRUE(store.Open(path));
  EXPECT_EQ(LoadGlobalSettings(store), s);
  EXPECT_EQ(store.ReadRaw(Gb("基本配置"), Gb("同时站点数"), Text()), Gb("7个"));
  EXPECT_EQ(store.ReadRaw(Gb("基本配置"), Gb("选择框完成关机"), Text()), Gb("真"));

  // A file without the section: every value from the defaults given.
  test::TempProgramDir empty;
  ConfigStore fresh;
  ASSERT_TRUE(fresh.Open(MainConfigPath(empty.Path())));
  EXPECT_EQ(LoadGlobalSettings(fresh, s), s);
  EXPECT_EQ(LoadGlobalSettings(fresh), StoredGlobalSettings{});
}

}  // namespace
}  // namespace pm
