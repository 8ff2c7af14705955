#pragma once
// Helpers shared by the admin-client tests.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QWidget>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/http_engine.h"
#include "platform/charset.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "support/fake_twcms.h"
#include "support/temp_program_dir.h"
#include "twcms/admin_session.h"
#include "twcms/run_log_sink.h"

namespace pm::test {

// A stand-in main window carrying 组合框访问方式, so that the requests'
// CurrentAccessMethod() reads the method a test chooses.
class AccessMethodWindow {
 public:
  explicit AccessMethodWindow(int index) {
    window_.setObjectName(QString::fromUtf8(ui::names::kMainWindow));
    auto* combo = new QComboBox(&window_);
    combo->setObjectName(QString::fromUtf8("组合框访问方式"));
    combo->addItems({QString::fromUtf8("访问方式1"), QString::fromUtf8("访问方式2")});
    combo->setCurrentIndex(index);
    ui::Ui().RegisterWindow(&window_);
  }

 private:
  QWidget window_;
};

class RecordingLog : public RunLogSink {
 public:
  void LogLine(int sitePosition, const Text& message) override {
    std::lock_guard lock(mutex_);
    lines.emplace_back(sitePosition, GbToUtf8(message));
  }
  std::vector<std::pair<int, std::string>> lines;  // position, UTF-8 message

 private:
  std::mutex mutex_;
};

// A session for the fake site with its own credentials.
inline AdminSession SessionFor(const FakeTwcms& site) {
  AdminSession s;
  s.domain = site.Domain();
  s.adminDir = site.options().adminDir;
  s.siteEncoding = site.options().charset == FakeCharset::Gbk ? kSiteGbk : kSiteUtf8;
  s.userName = Utf8ToGb(site.options().user);
  s.password = Utf8ToGb(site.options().password);
  return s;
}

inline std::string MethodName(const ::testing::TestParamInfo<int>& info) {
  return info.param == 0 ? "Method1" : "Method2";
}

}  // namespace pm::test
