// Configuration store: saving, re-saving and loading a list of 1000 sites with
// the 41 keys (and the category side file) of a site section.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "platform/event_pump.h"
#include "platform/qt_event_pump.h"
#include "platform/text.h"
#include "support/temp_program_dir.h"

namespace {

using pm::ConfigStore;
using pm::EventPump;
using pm::Gb;
using pm::QtEventPump;
using pm::SetEventPump;
using pm::Text;

// Decides which ConfigStore call handles a key and which member of Value carries its data: text
// for Plain and Bytes, number for Number, flag for Bool. A new kind needs a case in SiteValues,
// SaveSites and LoadSites alike.
enum class Kind { Plain, Number, Bool, Bytes };

struct Key {
  Text name;
  Kind kind;
};

// The keys of a site section in writing order.
const std::vector<Key>& SiteKeys() {
  // Built on the first call and kept for the process, so the Gb conversions of the names are not
  // repeated inside the timed loops.
  static const std::vector<Key> keys = [] {
    const std::pair<const char*, Kind> table[] = {
        {"启用", Kind::Bool},           {"用户", Kind::Plain},          {"密码", Kind::Plain},
        {"域名", Kind::Plain},          {"编码", Kind::Number},         {"后台", Kind::Plain},
        {"HTTPS", Kind::Bool},          {"关键词数据", Kind::Plain},    {"关键词数1", Kind::Number},
        {"关键词数2", Kind::Number},    {"关键词方式", Kind::Number},   {"标签数据", Kind::Plain},
        {"标签数1", Kind::Number},      {"标签数2", Kind::Number},      {"标签方式", Kind::Number},
        {"作者数据", Kind::Plain},      {"来源", Kind::Plain},          {"浏览数1", Kind::Number},
        {"浏览数2", Kind::Number},      {"推荐", Kind::Bool},           {"热点", Kind::Bool},
        {"精选", Kind::Bool},           {"幻灯", Kind::Bool},           {"随机", Kind::Bool},
        {"头条", Kind::Bool},           {"远程图片本地化", Kind::Bool}, {"自动缩略图", Kind::Bool},
        {"文件名", Kind::Number},       {"字母数1", Kind::Number},      {"字母数2", Kind::Number},
        {"分类数据", Kind::Bytes},      {"分类ID", Kind::Plain},        {"分类选择项", Kind::Number},
        {"文章目录", Kind::Plain},      {"文件编码", Kind::Number},     {"文件过滤", Kind::Plain},
        {"更新数量", Kind::Number},     {"每篇间隔1", Kind::Number},    {"每篇间隔2", Kind::Number},
        {"删除已更新文章", Kind::Bool}, {"首行标题", Kind::Bool},       {"段落标签", Kind::Bool},
    };
    std::vector<Key> out;
    for (const auto& [name, kind] : table) out.push_back({Gb(name), kind});
    return out;
  }();
  return keys;
}

// Only the member that matches the key's kind is filled; the others keep their defaults and are
// not written.
struct Value {
  Text text;
  double number = 0;
  bool flag = false;
};

// Values as an operator's site list holds them; `generation` changes every one.
std::vector<Value> SiteValues(int site, int generation) {
  const std::string n = std::to_string(site), g = std::to_string(generation);
  std::vector<Value> values;
  int index = 0;
  // The values come out in the order of SiteKeys(), one per key; SaveSites pairs them by position
  // alone.
  for (const Key& key : SiteKeys()) {
    Value v;
    switch (key.kind) {
      // Flips with each generation: site 1, index 0 gives true for generation 1 (sum 2) and false
      // for generation 2 (sum 3).
      case Kind::Bool: v.flag = (site + index + generation) % 2 == 0; break;
      // Stays from 0 to below 200, with a half added at every fifth index so that fractions are
      // stored too. Site 1, index 10, generation 1: 7 + 30 + 1 = 38, plus 0.5 makes 38.5;
      // generation 2 makes 39.5.
      case Kind::Number: v.number = (site * 7 + index * 3 + generation) % 200 + (index % 5 == 0 ? 0.5 : 0); break;
      case Kind::Bytes: {
        // A serialised category tree: ids, names, check states.
        for (int c = 0; c < 12; ++c) {
          // Adding '\0' as a char puts a real zero byte into the string, so the value's length
          // must come from size(), not from a terminator. For c = 0 and generation 1 the record is
          // "1", the zero byte, the name followed by "01", and the closing \x01.
          v.text += std::to_string(c + 1) + '\0' + Gb("栏目分类名称") + std::to_string(c) + g + '\x01';
        }
        break;
      }
      // The user name and the domain depend on the site number alone, so they are the same in both
      // generations; the other branches work the generation in.
      case Kind::Plain: {
        const std::string& name = key.name;
        if (name == Gb("用户")) v.text = Gb("网站编辑") + n;
        else if (name == Gb("密码")) v.text = "pmseal1:Zk9xT2dHc3lOa0R6cW1XcF9yVmJ1eDNhYmNkZWY" + n + g;
        else if (name == Gb("域名")) v.text = "www.jiaju-zhuangxiu" + n + ".com";
        else if (name == Gb("后台")) v.text = generation % 2 ? "admin" : "manage" + g;
        else if (name == Gb("关键词数据"))
          v.text = Gb("装修设计\r\n家居装饰\r\n室内设计效果图\r\n小户型装修\r\n客厅装修") + g;
        else if (name == Gb("标签数据")) v.text = Gb("装修\r\n家居\r\n设计\r\n风格") + g;
        else if (name == Gb("作者数据")) v.text = Gb("小编\r\n张伟\r\n李娜\r\n王芳") + g;
        else if (name == Gb("来源")) v.text = "https://www.jiaju-zhuangxiu" + n + ".com/news/" + g;
        else if (name == Gb("分类ID")) v.text = "3,5,12," + g;
        else if (name == Gb("文章目录")) v.text = Gb("/home/operator/文章/站点") + n + "/" + g;
        else if (name == Gb("文件过滤")) v.text = generation % 2 ? "*.txt" : "*.txt|*.htm";
        else v.text = g;
        break;
      }
    }
    values.push_back(std::move(v));
    ++index;
  }
  return values;
}

// Two parallel lists: values[s] belongs to sections[s], and values[s][k] to SiteKeys()[k].
struct SiteList {
  std::vector<Text> sections;
  std::vector<std::vector<Value>> values;
};

// Sections are numbered from 1, as LoadSites counts them when it rebuilds their names.
SiteList MakeSites(int count, int generation) {
  SiteList list;
  for (int site = 1; site <= count; ++site) {
    list.sections.push_back(Gb("站点序号_") + std::to_string(site));
    list.values.push_back(SiteValues(site, generation));
  }
  return list;
}

// The batch spans all the writes and ends as the function returns, so its end falls within the
// caller's timing. SetSection holds for the writes after it, so it must come before a site's keys.
void SaveSites(ConfigStore& store, const SiteList& list) {
  ConfigStore::Batch batch(store);
  store.SetSection(Gb("站点配置"));
  // LoadSites takes the number of sections to read from this key.
  store.WriteNumber(Gb("站点数"), static_cast<double>(list.sections.size()));
  store.WriteNumber(Gb("现行项"), 0);
  const auto& keys = SiteKeys();
  for (std::size_t s = 0; s < list.sections.size(); ++s) {
    store.SetSection(list.sections[s]);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const Value& v = list.values[s][k];
      switch (keys[k].kind) {
        case Kind::Plain: store.WriteText(keys[k].name, v.text); break;
        case Kind::Number: store.WriteNumber(keys[k].name, v.number); break;
        case Kind::Bool: store.WriteBool(keys[k].name, v.flag); break;
        case Kind::Bytes: store.WriteBytes(keys[k].name, v.text); break;
      }
    }
  }
}

// Reads every key back; returns a checksum so nothing is optimised away.
std::size_t LoadSites(ConfigStore& store) {
  store.SetSection(Gb("站点配置"));
  const int count = static_cast<int>(store.ReadNumber(Gb("站点数"), 0));
  std::size_t sum = 0;
  for (int site = 1; site <= count; ++site) {
    store.SetSection(Gb("站点序号_") + std::to_string(site));
    for (const Key& key : SiteKeys()) {
      switch (key.kind) {
        case Kind::Plain: sum += store.ReadText(key.name, Text()).size(); break;
        // The cast drops the half: 38.5 adds 38. It relies on the numbers being non-negative,
        // which SiteValues ensures.
        case Kind::Number: sum += static_cast<std::size_t>(store.ReadNumber(key.name, 0)); break;
        case Kind::Bool: sum += store.ReadBool(key.name, false); break;
        case Kind::Bytes: sum += store.ReadBytes(key.name, std::string()).size(); break;
      }
    }
  }
  return sum;
}

// A temporary program directory for the store; the program's event pump,
// installed by the benchmark main, processes events during writes.
class BenchEnvironment {
 public:
  Text ConfigPath() const { return dir_.Path() + "/config.ini"; }
  void Clear() const {
    dir_.Remove("config.ini");
    dir_.Remove("inibin");
  }
  bool Ok() const { return dir_.Ok(); }

 private:
  pm::test::TempProgramDir dir_{"pm-config-bench"};
};

// A store bound to a fresh, empty configuration file; null (and the
// benchmark marked failed) when the file cannot be opened.
std::unique_ptr<ConfigStore> OpenEmptyStore(BenchEnvironment& env, benchmark::State& state) {
  // Clearing comes before opening, so the store starts without the values of an earlier iteration.
  env.Clear();
  auto store = std::make_unique<ConfigStore>();
  if (!env.Ok() || !store->Open(env.ConfigPath())) {
    state.SkipWithError("cannot open the configuration file");
    return nullptr;
  }
  return store;
}

void BM_ConfigSaveSites(benchmark::State& state) {
  BenchEnvironment env;
  const SiteList sites = MakeSites(static_cast<int>(state.range(0)), 1);
  for (auto _ : state) {
    state.PauseTiming();
    auto store = OpenEmptyStore(env, state);
    // OpenEmptyStore has already marked the run as failed; the loop only has to be left.
    if (!store) break;
    state.ResumeTiming();
    SaveSites(*store, sites);
    state.PauseTiming();
    // Destroyed while the clock is stopped, so closing is not counted, and before the next
    // iteration clears the files under it.
    store.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ConfigSaveSites)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ConfigResaveChanged(benchmark::State& state) {
  BenchEnvironment env;
  const int count = static_cast<int>(state.range(0));
  // Same sections and keys in both lists, so the second save replaces existing entries instead of
  // adding new ones.
  const SiteList first = MakeSites(count, 1), second = MakeSites(count, 2);
  for (auto _ : state) {
    state.PauseTiming();
    auto store = OpenEmptyStore(env, state);
    if (!store) break;
    // The first save only fills the store and is not timed; the timed one goes through the same
    // open store.
    SaveSites(*store, first);
    state.ResumeTiming();
    SaveSites(*store, second);
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ConfigResaveChanged)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ConfigLoadSites(benchmark::State& state) {
  BenchEnvironment env;
  env.Clear();
  {
    // The inner scope ends this store before the loop, so the loads read what it left in the file,
    // not its memory.
    ConfigStore store;
    if (!env.Ok() || !store.Open(env.ConfigPath())) {
      state.SkipWithError("cannot open the configuration file");
      return;
    }
    SaveSites(store, MakeSites(static_cast<int>(state.range(0)), 1));
  }
  for (auto _ : state) {
    // A new store for each iteration, so the time covers opening the file, reading every key and
    // destroying the store.
    ConfigStore store;
    store.Open(env.ConfigPath());
    benchmark::DoNotOptimize(LoadSites(store));
  }
}
BENCHMARK(BM_ConfigLoadSites)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
