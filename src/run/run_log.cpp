#include "run/run_log.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "platform/window_thread.h"

namespace pm {
namespace {

void AppendTwoDigits(Text& out, int value) {
  if (value >= 0 && value < 10) out += '0';
  out += std::to_string(value);
}

}  // namespace

Text FormatTimestamp(int kind, const Text& text, const LocalTime& time) {
  Text pattern;
  switch (kind) {
    case -1: pattern = text; break;
    case 0: pattern = "#1-#2-#3 #4:#5:#6"; break;
    case 1: pattern = "#1-#2-#3"; break;
    case 2: pattern = "#4:#5:#6"; break;
    default: break;
  }
  if (kind != -1 && !text.empty()) {
    Text replaced;
    for (char c : pattern) {
      if (c == ':') replaced += text;
      else replaced += c;
    }
    pattern = std::move(replaced);
  }
  const int parts[] = {time.year, time.month, time.day, time.hour, time.minute, time.second};
  Text out;
  out.reserve(pattern.size() + 8);
  // Walk characters: a GBK trail byte may be '#' (0x23 is below the trail
  // range, but digits after a lead byte are not markers either).
  for (std::size_t pos = 0; pos < pattern.size();) {
    const std::size_t len = CharLength(pattern, pos);
    if (len == 1 && pattern[pos] == '#' && pos + 1 < pattern.size() && pattern[pos + 1] >= '1' &&
        pattern[pos + 1] <= '6') {
      AppendTwoDigits(out, parts[pattern[pos + 1] - '1']);
      pos += 2;
      continue;
    }
    out.append(pattern, pos, len);
    pos += len;
  }
  return out;
}

Text FormatTimestamp(int kind, const Text& text) { return FormatTimestamp(kind, text, LocalNow()); }

RunLog::RunLog(Text programDir) : programDir_(std::move(programDir)) {}

RunLog::~RunLog() { CloseRunLog(); }

void RunLog::SetSiteLabels(TextList labels) {
  std::lock_guard hold(lock_);
  labels_ = std::move(labels);
}

void RunLog::OpenRunLog(const LocalTime& start) {
  static const Text kFolder = Gb("日志");
  const Text folder = fs::JoinPath(programDir_, kFolder);
  std::lock_guard hold(lock_);
  const Text name = FormatTimestamp(0, "-", start) + fileNameSuffix_ + ".txt";
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  path_ = fs::JoinPath(folder, name);
  if (fs::MakeDirs(folder)) {
    const std::string native = fs::NativePath(path_);
    if (!native.empty()) file_ = std::fopen(native.c_str(), "wb");
  }
  // Queued like the rows, so no row of the last run can land after the clear.
  if (rows_ != nullptr) {
    PostToWindowThread([rows = rows_, name] {
      rows->ShowLogFile(name);
      rows->Clear();
    });
  }
}

void RunLog::SetFileNameSuffix(Text suffix) {
  std::lock_guard hold(lock_);
  fileNameSuffix_ = std::move(suffix);
}

void RunLog::OpenWithoutFile() {
  std::lock_guard hold(lock_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  path_.clear();
  if (rows_ != nullptr) PostToWindowThread([rows = rows_] { rows->Clear(); });
}

void RunLog::SetRows(RunLogRows* rows) {
  std::lock_guard hold(lock_);
  rows_ = rows;
}

void RunLog::CloseRunLog() {
  std::lock_guard hold(lock_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

Text RunLog::LogFilePath() const {
  std::lock_guard hold(lock_);
  return path_;
}

Text RunLog::LabelOf(int sitePosition) const {
  static const Text kGlobal = Gb("全局");
  if (sitePosition == 0) return kGlobal;
  if (sitePosition >= 1 && static_cast<std::size_t>(sitePosition) <= labels_.size())
    return labels_[static_cast<std::size_t>(sitePosition) - 1];
  return {};
}

void RunLog::LogLine(int sitePosition, const Text& message) {
  const bool onWindowThread = PumpServesThisThread();
  std::unique_lock hold(lock_, std::defer_lock);
  if (!onWindowThread) {
    // A worker sleeps until the line before is written (its writer never
    // waits for anything under the lock), and is woken as soon as it is.
    hold.lock();
  } else {
    // The window keeps answering while another thread writes its line.
    while (!hold.try_lock()) {
      ProcessPendingEvents();
      TheClock().Sleep(1);
    }
  }
  const LocalTime now = LocalNow();
  const Text time = FormatTimestamp(2, {}, now);
  Text label = LabelOf(sitePosition);
  if (file_ != nullptr || echo_) {
    Text line;
    if (message.empty()) {
      line.assign(35, '-');
    } else {
      line.reserve(time.size() + label.size() + message.size() + 4);
      line += time;
      line += '\t';
      line += label;
      line += '\t';
      line += message;
    }
    line += "\r\n";
    if (file_ != nullptr) {
      std::fwrite(line.data(), 1, line.size(), file_);
      std::fflush(file_);  // the file is complete even when the run is cut short
    }
    if (echo_) echo_(line);
  }
  // Rows are queued under the lock, so they keep the order of the file lines
  // whichever thread writes them; the window's thread adds them.
  if (rows_ != nullptr)
    PostToWindowThread([rows = rows_, cells = TextList{time, std::move(label), message}] { rows->Add(cells); });
  hold.unlock();
  if (onWindowThread) ProcessPendingEvents();
}

void RunLog::SetEcho(std::function<void(const Text& line)> echo) {
  std::lock_guard hold(lock_);
  echo_ = std::move(echo);
}

}  // namespace pm
