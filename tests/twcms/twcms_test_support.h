#pragma once
// Helpers shared by the admin-client tests.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/http_engine.h"
#include "platform/charset.h"
#include "support/fake_twcms.h"
#include "support/temp_program_dir.h"
#include "twcms/admin_session.h"
#include "twcms/run_log_sink.h"

namespace pm::test {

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

// A session for the fake site with its own credentials, sending every request
// by the access method of that 组合框访问方式 index (0: method 1, 1: method 2).
inline AdminSession SessionFor(const FakeTwcms& site, int methodIndex) {
  AdminSession s;
  s.accessMethod = FixedAccessMethod(AccessMethodFromIndex(methodIndex));
  s.domain = site.Domain();
  s.adminDir = site.options().adminDir;
  s.siteEncoding = site.options().charset == FakeCharset::Gbk ? kSiteGbk : kSiteUtf8;
  s.userName = Utf8ToGb(site.options().user);
  s.password = Utf8ToGb(site.options().password);
  return s;
}

inline std::string MethodName(const ::testing::TestParamInfo<int>& info) {
  return info.param == 0 ? "Direct" : "ViaProxy";
}

}  // namespace pm::test
