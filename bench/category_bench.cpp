// Reading a site's category list into the category tree: the whole reading
// (login, the article-adding page, the walk with the event pump running
// before every option, the tree filled) against a fake site that answers at
// once, with a real tree on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "gui/main_window/category_tree_hooks.h"
#include "gui/main_window/category_reader.h"
#include "platform/charset.h"
#include "platform/qt_event_pump.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "support/fake_twcms.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

class TreeEnvironment {
 public:
  TreeEnvironment() {
    window_ = std::make_unique<QWidget>();
    window_->setObjectName(QString::fromUtf8(ui::names::kMainWindow));
    window_->resize(300, 300);
    auto* tree = new QTreeWidget(window_.get());
    tree->setObjectName(QString::fromUtf8("树型框"));
    tree->setHeaderHidden(true);
    tree->setGeometry(0, 30, 263, 236);
    auto* button = new QPushButton(QString::fromUtf8("读取分类列表"), window_.get());
    button->setObjectName(QString::fromUtf8("按钮读取分类列表"));
    ui::Ui().RegisterWindow(window_.get());
    ConnectCategoryTree(window_.get(), {});
    window_->show();
  }
  ~TreeEnvironment() {
    window_.reset();
  }
  bool Ok() const { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr && dir_.Ok(); }
  Text Dir() const { return dir_.Path(); }

 private:
  test::TempProgramDir dir_{"pm-category-bench"};
  std::unique_ptr<QWidget> window_;
};

// A ragged tree of `count` categories: channels at the top, three levels of
// categories under them, a few names with references in them.
void Seed(test::FakeTwcms& site, int count) {
  int channel = 0, level1 = 0, level2 = 0;
  for (int i = 0; i < count; ++i) {
    const std::string name = "分类" + std::to_string(i) + (i % 10 == 0 ? "&新" : "");
    switch (i % 20) {
      case 0: channel = site.AddCategory("频道" + std::to_string(i), 0, true); break;
      case 1:
      case 7:
      case 13: level1 = site.AddCategory(name, channel); break;
      case 2:
      case 5:
      case 8:
      case 14: level2 = site.AddCategory(name, level1); break;
      default: site.AddCategory(name, level2);
    }
  }
}

void BM_ReadCategoryList(benchmark::State& state) {
  TreeEnvironment env;
  if (!env.Ok()) {
    state.SkipWithError("needs a widget application and a temporary folder");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  test::FakeTwcms site;
  Seed(site, count);
  site.Start();
  auto session = [&site] {
    AdminSession s;
    s.domain = site.Domain();
    s.userName = "admin";
    s.password = "admin888";
    return s;
  };
  for (auto _ : state) ReadCategoryListUsing(true, env.Dir(), session);
  if (ui::Ui().TreeItemCount(Gb(ui::names::kMainWindow), Gb("树型框")) != count)
    state.SkipWithError("the tree does not hold every category");
  state.counters["categories"] = count;
}
BENCHMARK(BM_ReadCategoryList)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pm
