/*
 * Turns the state of a run into a JSON file beside its log, and corrects the files of runs that
 * died. WriteRunSummary derives the path and passes the text from RunSummaryJson to an atomic
 * write. The state, host and pid stored there are what MarkCrashedRunSummaries later reads to tell
 * whether the writer still lives, so those keys must keep the same names on both sides.
 */
#include "run/run_summary.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "platform/charset.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "run/run_log.h"
#include "run/run_state.h"

namespace pm {
namespace {

QString Q(const Text& gb) { return QString::fromStdString(GbToUtf8(gb)); }

QString HostName() {
  // The zeroed buffer and the one byte held back from gethostname keep the name zero-terminated
  // even when it is cut short.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return QString::fromUtf8(name);
}

bool ProcessAlive(qint64 pid) {
  // kill() takes 0 and negative numbers as process groups, so they must not reach it. A summary
  // without a numeric pid reads as 0 and ends here too.
  if (pid <= 0) return false;
  if (pid == ::getpid()) return false;  // this process runs one run at a time: a "running" one of its own is over
  // Signal 0 delivers nothing and only tests that the process exists. EPERM means that it exists
  // but belongs to another user, so it counts as alive.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

Text RunSummaryPath(const Text& logFilePath) {
  if (logFilePath.empty()) return {};
  Text path = logFilePath;
  // Only a final ".txt" in lower case is cut: "a.txt" gives "a.json", but "a.log" gives
  // "a.log.json".
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".txt") == 0) path.resize(path.size() - 4);
  return path + ".json";
}

std::string RunSummaryJson(RunContext& context, const Text& logFilePath, const RunSummaryOrigin& origin,
                           const Text& start, bool ended, bool stopped) {
  const QString logName = Q(fs::FileNameOf(logFilePath));
  QJsonArray sites;
  int published = 0, failed = 0, skipped = 0;
  for (int p = 1; p <= context.SiteCount(); ++p) {
    SiteRun& site = context.Run(p);
    if (!site.site.enabled) continue;
    int planned = context.Quota(site.site);
    // A quota of 0 or less means no limit, so the listed files count as planned: quota 0 with 12
    // files gives 12, while quota 20 with 12 files stays 20. Until such a site has listed its
    // files, the number is 0.
    if (planned <= 0) planned = site.fileCount;
    QJsonArray failures;
    for (const Text& reason : site.failures) failures.append(Q(reason));
    QJsonObject entry;
    entry.insert(QStringLiteral("label"), Q(SiteLabel(site.site)));
    entry.insert(QStringLiteral("planned"), planned);
    entry.insert(QStringLiteral("posted"), site.successCount);
    entry.insert(QStringLiteral("skipped"), site.skippedCount);
    entry.insert(QStringLiteral("failed"), site.failedCount);
    entry.insert(QStringLiteral("failures"), failures);
    entry.insert(QStringLiteral("log"), logName);
    sites.append(entry);
    published += site.successCount;
    failed += site.failedCount;
    skipped += site.skippedCount;
  }
  QJsonObject root;
  // `ended` is tested first, so `stopped` has no effect while the run is written as running.
  root.insert(QStringLiteral("state"),
              !ended ? QStringLiteral("running") : stopped ? QStringLiteral("stopped") : QStringLiteral("finished"));
  root.insert(QStringLiteral("start"), Q(start));
  root.insert(QStringLiteral("end"), ended ? QJsonValue(Q(FormatTimestamp(0))) : QJsonValue(QJsonValue::Null));
  root.insert(QStringLiteral("mode"), origin.synchronous ? QStringLiteral("synchronous") : QStringLiteral("independent"));
  root.insert(QStringLiteral("trigger"), origin.scheduled ? QStringLiteral("scheduled") : QStringLiteral("button"));
  root.insert(QStringLiteral("headless"), origin.headless);
  root.insert(QStringLiteral("log"), logName);
  root.insert(QStringLiteral("published"), published);
  root.insert(QStringLiteral("failed"), failed);
  root.insert(QStringLiteral("skipped"), skipped);
  root.insert(QStringLiteral("host"), HostName());
  root.insert(QStringLiteral("pid"), static_cast<qint64>(::getpid()));
  root.insert(QStringLiteral("sites"), sites);
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

bool WriteRunSummary(RunContext& context, const Text& logFilePath, const RunSummaryOrigin& origin, const Text& start,
                     bool ended, bool stopped) {
  const Text path = RunSummaryPath(logFilePath);
  // Without a log path there is nowhere to write, so this returns before the JSON is built.
  if (path.empty()) return false;
  return fs::WriteFileAtomic(path, RunSummaryJson(context, logFilePath, origin, start, ended, stopped));
}

int MarkCrashedRunSummaries(const Text& programDir) {
  static const Text kFolder = Gb("日志");
  constexpr std::size_t kNewest = 50;
  const Text folder = fs::JoinPath(programDir, kFolder);
  TextList names;
  for (const Text& name : fs::ListFiles(folder))
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) names.push_back(name);
  // Named after their start time: the newest sort last.
  std::sort(names.begin(), names.end());
  // The cut comes before the states are read: of 60 names the 10 oldest go, whatever they say. The
  // size test keeps `end() - kNewest` inside the list.
  if (names.size() > kNewest) names.erase(names.begin(), names.end() - kNewest);
  const QString host = HostName();
  int marked = 0;
  for (const Text& name : names) {
    const Text path = fs::JoinPath(folder, name);
    std::string bytes;
    // A file that cannot be read, or below holds no JSON object, is passed over unchanged and does
    // not end the loop.
    if (!fs::ReadFile(path, bytes)) continue;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes));
    if (!doc.isObject()) continue;
    QJsonObject root = doc.object();
    if (root.value(QStringLiteral("state")).toString() != QStringLiteral("running")) continue;
    if (root.value(QStringLiteral("host")).toString() != host) continue;  // another machine's, on a shared folder
    // Must follow the host test, since a pid means something only on the machine that gave it out.
    if (ProcessAlive(root.value(QStringLiteral("pid")).toInteger())) continue;
    // insert() replaces the value of an existing key, and the other keys stay, so the counts last
    // written survive the marking.
    root.insert(QStringLiteral("state"), QStringLiteral("crashed"));
    root.insert(QStringLiteral("noticed"), Q(FormatTimestamp(0)));
    // Counted only when the write succeeds; after a failed one the file still says "running" and a
    // later call can try again.
    if (fs::WriteFileAtomic(path, QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString())) ++marked;
  }
  return marked;
}

}  // namespace pm
