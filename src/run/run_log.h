#pragma once
// The run log: every message of a publishing run goes, as one unit, to a line
// of the run's log file under "日志/" in the program directory and, when the
// log has rows to show it in (the log window's list), to a row of time, site
// and message.
#include <cstdio>
#include <functional>
#include <mutex>

#include "platform/clock.h"
#include "platform/text.h"
#include "twcms/run_log_sink.h"

namespace pm {

// The date and time as text. Kind 0 "#1-#2-#3 #4:#5:#6" (full), 1 "#1-#2-#3"
// (date), 2 "#4:#5:#6" (time of day); for these a non-empty `text` replaces
// every ":" of the pattern. Kind -1 takes `text` as the pattern. "#1" to "#6"
// are year, month, day, hour, minute, second, each at least two digits; any
// other kind gives the empty pattern.
Text FormatTimestamp(int kind, const Text& text, const LocalTime& time);
Text FormatTimestamp(int kind, const Text& text = {});  // now

// Where the log's lines show as rows besides the file (the log window's
// list). Called on the window's thread, in the order of the file lines; it
// outlives the log and every row the log queued for it.
class RunLogRows {
 public:
  virtual ~RunLogRows() = default;
  // A new run: the rows of the last one go.
  virtual void Clear() = 0;
  // The run's log file by its name (in the log folder), for locating it.
  virtual void ShowLogFile(const Text& fileName) = 0;
  // One line: time, site label, message.
  virtual void Add(const TextList& cells) = 0;
};

class RunLog final : public RunLogSink {
 public:
  // `programDir` holds the "日志" folder.
  explicit RunLog(Text programDir);
  ~RunLog() override;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // The labels of the run's sites: position p (1-based) shows labels[p-1];
  // 0 shows "全局", any other position an empty label.
  void SetSiteLabels(TextList labels);

  // Creates (or empties) "日志/<start time with - for :>.txt", shows its
  // name to the rows and clears them. A folder or file that
  // cannot be made leaves the lines going to the list only.
  void OpenRunLog(const LocalTime& start);
  void OpenRunLog() { OpenRunLog(LocalNow()); }
  // Added after the start time in the log file's name (a shard's
  // "-shard-K-of-N", so shards started in the same second keep their own files).
  void SetFileNameSuffix(Text suffix);
  // For a run that leaves nothing on disk (a preview): the rows are cleared
  // and the lines go to them alone.
  void OpenWithoutFile();
  void CloseRunLog();

  // One line: "time TAB label TAB message CR LF" to the file at once, and the
  // same as a row; an empty message is a separator (35 hyphens in the
  // file, an empty message cell in the list). Any thread; lines of different
  // threads never interleave, and rows appear in the order of the file lines.
  void LogLine(int sitePosition, const Text& message) override;

  // Hands every line to `echo` as it goes to the file (GB18030, "\r\n" at the
  // end), also while no file is open; called on the logging thread with the
  // log's lock held, so the lines keep the file's order. Set it before a run
  // starts (the program without a window copies the log to standard output).
  void SetEcho(std::function<void(const Text& line)> echo);

  // Where the lines show as rows; none (the default): in the file alone.
  // Set it before a run starts.
  void SetRows(RunLogRows* rows);

  // The current or last run's log file ("" before the first run).
  Text LogFilePath() const;

 private:
  Text LabelOf(int sitePosition) const;  // with lock_ held

  const Text programDir_;
  mutable std::mutex lock_;
  TextList labels_;
  Text path_;
  Text fileNameSuffix_;
  std::FILE* file_ = nullptr;
  std::function<void(const Text&)> echo_;
  RunLogRows* rows_ = nullptr;
};

}  // namespace pm
