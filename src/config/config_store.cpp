#include "config/config_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <chrono>
#include <cstring>

#include "platform/charset.h"
#include "platform/event_pump.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "platform/interactions.h"

namespace pm {
namespace {

constexpr std::string_view kCrLf = "\r\n";

const Text& LineBreakMarker() {
  static const Text marker = Gb("┊*┊");
  return marker;
}
const Text& TrueText() {
  static const Text t = Gb("真");
  return t;
}
const Text& FalseText() {
  static const Text f = Gb("假");
  return f;
}

// Character-aware replacement: a match never starts on a trail byte.
Text ReplaceAll(const Text& text, std::string_view from, std::string_view to) {
  std::size_t pos = FindChars(text, from);
  if (pos == std::string_view::npos) return text;
  Text out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (pos != std::string_view::npos) {
    out.append(text, start, pos - start);
    out.append(to);
    start = pos + from.size();
    pos = FindChars(text, from, start);
  }
  out.append(text, start, Text::npos);
  return out;
}

Text FormatNumber(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
  return Text(buffer, result.ptr);
}

// A leading decimal number (blanks and a sign allowed before it, anything
// after it ignored); anything else, infinities and NaN included, is 0.
double ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  auto digit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  if (!digit(i) && !(i < text.size() && text[i] == '.' && digit(i + 1))) return 0;
  double value = 0;
  auto result = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
  if (result.ec != std::errc()) return 0;
  return negative ? -value : value;
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// A header line as a hand edit may leave it: "[" + name + "]" followed by
// blanks only. The name ends at the last "]" before them.
bool IsHeaderWithTail(std::string_view line, std::size_t& close) {
  if (line.size() < 2 || line.front() != '[') return false;
  close = line.find_last_of(']');
  return close != std::string_view::npos && close > 0 && IsBlank(line.substr(close + 1));
}

// The path with every backslash that separates folders turned into "/" (a
// "\\" can be a GB18030 trail byte, so walk characters).
Text WithSlashes(Text path) {
  for (std::size_t i = 0; i < path.size(); i += CharLength(path, i)) {
    if (path[i] == '\\') path[i] = '/';
  }
  return path;
}

// The name on disk; empty for a path that is no valid GB18030 text.
std::string OsPath(const Text& gbPath) { return fs::NativePath(WithSlashes(gbPath)); }

std::pair<std::string, std::string> SplitDirectory(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Temporary names here and in fs::WriteFileAtomic: "." + name + ".tmp" + ...
std::string TempPrefix(const std::string& baseName) { return "." + baseName + ".tmp"; }

// Temporary files left by a process that was killed while replacing a file.
void RemoveStaleTemps(const std::string& directory, const std::string& prefix, std::string_view suffix) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
        name.find(suffix) != std::string_view::npos) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

}  // namespace

Text MainConfigFileName() { return Gb("Tovrik·Pressmill.ini"); }

Text MainConfigPath(const Text& programDirectory) {
  return fs::JoinPath(programDirectory, MainConfigFileName());
}

void ConfigStore::SectionData::IndexKeys() {
  keys.clear();
  for (Text& line : lines) {
    std::size_t eq = line.find('=');  // "=" is never a trail byte
    if (eq != Text::npos) keys.emplace(line.substr(0, eq), &line);
  }
}

ConfigStore::ConfigStore() = default;

ConfigStore::~ConfigStore() { Close(); }

ConfigStore& ConfigStore::Main() {
  static ConfigStore store;
  return store;
}

bool ConfigStore::Lock(fs::LockFile::Mode mode) {
  if (lock_.TryTake(pathUtf8_ + ".lock", mode)) return true;
  heldElsewhere_ = lock_.heldElsewhere();
  if (heldElsewhere_) {
    lastError_ = Gb("配置文件正被另一个 Tovrik·Pressmill 使用");
  } else if (lock_.error() != 0) {
    lastError_ = Text(std::strerror(lock_.error()));
  }
  return false;
}

bool ConfigStore::BindTo(const Text& path) {
  Close();
  path_ = WithSlashes(path);
  pathUtf8_ = OsPath(path_);
  const Text folder = fs::FolderOf(path_);
  directoryUtf8_ = folder.empty() ? "." : OsPath(folder);
  return !pathUtf8_.empty() && !directoryUtf8_.empty();
}

bool ConfigStore::ReadAndParse() {
  std::string bytes;
  errno = 0;
  const fs::ReadStatus read = fs::ReadFileStatus(path_, bytes);
  if (read == fs::ReadStatus::Failed) {
    unreadable_ = true;
    struct stat st {};
    if (errno != 0) {
      lastError_ = Text(std::strerror(errno));
    } else if (::stat(pathUtf8_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      lastError_ = Gb(S_ISDIR(st.st_mode) ? "这个位置是一个文件夹，不是文件" : "这个位置不是普通文件");
    } else {
      lastError_ = Gb("文件大于 1 GiB");
    }
  }
  ParseFile(bytes);
  return read != fs::ReadStatus::Failed;
}

bool ConfigStore::OpenReadOnly(const Text& path) {
  if (!BindTo(path)) return false;
  const bool locked = Lock(fs::LockFile::Mode::Shared);
  const bool readOk = ReadAndParse();
  if (!locked || !readOk) {
    lock_.Release();
    return false;
  }
  return true;
}

bool ConfigStore::Open(const Text& path) {
  if (!BindTo(path)) return false;

  // Lock first, then read: nothing can change the file between the two.
  Lock(fs::LockFile::Mode::Exclusive);

  const bool readOk = ReadAndParse();
  if (!lock_.held() || !readOk) {
    // Locked by another instance, or content we could not read: never write over it.
    lock_.Release();
    return false;
  }
  int fd = ::open(pathUtf8_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && ::access(directoryUtf8_.c_str(), W_OK) == 0;
  if (!ok) lastError_ = Text(std::strerror(errno));
  if (fd >= 0) ::close(fd);
  if (!ok) {
    lock_.Release();
    return false;
  }
  RemoveStaleTemps(directoryUtf8_, TempPrefix(SplitDirectory(pathUtf8_).second), ".tmp");
  RemoveStaleTemps(directoryUtf8_ + "/inibin", ".", ".ibn.tmp");
  if (DIR* dir = ::opendir((directoryUtf8_ + "/inibin").c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (std::string_view(entry->d_name).starts_with(kReplacedSideFilesPrefix))
        writer_.RemoveLater(directoryUtf8_ + "/inibin/" + entry->d_name);
    }
    ::closedir(dir);
  }
  writable_ = true;
  return true;
}

void ConfigStore::Close() {
  WaitForWriter(false);
  ++closings_;
  lastError_.clear();
  heldElsewhere_ = false;
  unreadable_ = false;
  if (batchDepth_ > 0) {
    batchDepth_ = 0;
    Commit(false);
  }
  lock_.Release();
  writable_ = false;
  dirty_ = false;
  path_.clear();
  pathUtf8_.clear();
  directoryUtf8_.clear();
  preamble_.clear();
  sections_.clear();
  sectionIndex_.clear();
  queue_.clear();
  pendingSideBytes_.clear();
  unwrittenSideBytes_.clear();
  sideFileCache_.clear();
  writer_.Drain();
}

void ConfigStore::ParseFile(const std::string& raw) {
  // A file saved by an editor with LF-only or CR-only line ends has no CR LF
  // at all: its lines are read as such (and written back with CR LF). A
  // file with CR LF keeps any lone CR or LF inside its values.
  std::string converted;
  if (raw.find(kCrLf) == std::string::npos && raw.find_first_of("\r\n") != std::string::npos) {
    converted.reserve(raw.size() + raw.size() / 16);
    for (char c : raw) {
      if (c == '\r' || c == '\n') {
        converted.append(kCrLf);
      } else {
        converted.push_back(c);
      }
    }
  }
  // Only when that gives sections: other bytes without CR LF load as they are.
  if (!converted.empty()) {
    Parse(converted);
    if (!sections_.empty()) return;
  }
  Parse(raw);
}

// Contents set in memory load exactly as given (what Contents() gives back
// loads to itself); only a file read from disk has its line ends mended.
void ConfigStore::Parse(const std::string& raw) {
  preamble_.clear();
  sections_.clear();
  const std::string& bytes = raw;
  if (!bytes.empty()) {
    std::string_view rest(bytes);
    SectionData* current = nullptr;
    for (;;) {
      std::size_t end = rest.find(kCrLf);
      std::string_view line = rest.substr(0, end);
      std::size_t close = 0;
      if (IsHeaderWithTail(line, close)) {
        sections_.push_back(std::make_unique<SectionData>());
        current = sections_.back().get();
        current->name.assign(line.substr(1, close - 1));
        current->headerTail.assign(line.substr(close + 1));
      } else if (current) {
        current->lines.emplace_back(line);
      } else {
        preamble_.emplace_back(line);
      }
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + kCrLf.size());
    }
  }
  for (auto& section : sections_) section->IndexKeys();
  IndexSections();
}

void ConfigStore::IndexSections() {
  sectionIndex_.clear();
  for (auto& section : sections_) sectionIndex_.emplace(section->name, section.get());
}

ConfigStore::SectionData* ConfigStore::FindSection(const Text& name) const {
  auto it = sectionIndex_.find(name);
  return it == sectionIndex_.end() ? nullptr : it->second;
}

Text ConfigStore::Contents() const {
  std::size_t size = 0, lines = preamble_.size();
  for (const Text& line : preamble_) size += line.size();
  for (const auto& section : sections_) {
    size += section->name.size() + section->headerTail.size() + 2;
    lines += 1 + section->lines.size();
    for (const Text& line : section->lines) size += line.size();
  }
  Text out;
  if (lines == 0) return out;
  out.reserve(size + (lines - 1) * kCrLf.size());
  bool first = true;
  auto add = [&](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    if (!first) out.append(kCrLf);
    first = false;
    out.append(a).append(b).append(c);
  };
  for (const Text& line : preamble_) add(line);
  for (const auto& section : sections_) {
    add("[", section->name, "]");
    out.append(section->headerTail);
    for (const Text& line : section->lines) add(line);
  }
  return out;
}

bool ConfigStore::SetContents(const std::string& bytes) {
  if (busy_) return false;
  if (bytes == Contents()) return true;
  Parse(bytes);
  dirty_ = true;
  return Commit();
}

Text ConfigStore::ReadRaw(const Text& section, const Text& key, const Text& defaultValue) const {
  const SectionData* found = FindSection(section);
  if (!found) return defaultValue;
  auto it = found->keys.find(key);
  if (it == found->keys.end()) return defaultValue;
  return it->second->substr(key.size() + 1);
}

int ConfigStore::WriteRaw(const Text& section, const Text& key, const Text& value) {
  return Enqueue(Operation{false, section, key, value});
}

int ConfigStore::DeleteSection(const Text& section, const Text& key) {
  return Enqueue(Operation{true, section, key, Text()});
}

int ConfigStore::Enqueue(Operation op) {
  queue_.push_back(std::move(op));
  if (busy_) return kConfigQueued;
  busy_ = true;
  int first = INT_MIN;
  std::uint64_t closings = closings_;
  while (!queue_.empty()) {
    // Handlers run here may call the store; their operations queue behind this one.
    PumpEvents();
    if (closings_ != closings) {
      // A handler closed (or reopened) the store: the queue went with it, and
      // what it holds now are the handler's own operations.
      closings = closings_;
      if (first == INT_MIN) first = kConfigFailed;
      continue;
    }
    Operation current = std::move(queue_.front());
    queue_.pop_front();
    int result = Carry(current);
    if (first == INT_MIN) first = result;
  }
  busy_ = false;
  if (!Commit() && first == kConfigDone) first = kConfigFailed;
  return first;
}

void ConfigStore::PumpEvents() {
  const Text section = section_;
  ProcessPendingEvents();
  section_ = section;
}

int ConfigStore::Carry(const Operation& op) { return op.remove ? CarryDelete(op) : CarryWrite(op); }

int ConfigStore::CarryWrite(const Operation& op) {
  // Such a key line would not read back as this key: it would hold another
  // key, span lines, or (starting with "[" and a value ending with "]") be a header.
  if (op.key.find('=') != Text::npos || op.key.find(kCrLf) != Text::npos ||
      (!op.key.empty() && op.key.front() == '[')) {
    return kConfigFailed;
  }
  SectionData* section = FindSection(op.section);
  if (!section) {
    // A name with a line break can never be found again as a header.
    if (op.section.find(kCrLf) != Text::npos) {
      static const Text message = Gb("配置模块出现意外，可能导致无法正常保存！详情请咨询Tovrik。");
      static const Text title = Gb("Tovrik：");
      Warn(message, title);
      return kConfigFailed;
    }
    sections_.push_back(std::make_unique<SectionData>());
    section = sections_.back().get();
    section->name = op.section;
    sectionIndex_.emplace(section->name, section);
    dirty_ = true;
  }
  auto it = section->keys.find(op.key);
  if (it != section->keys.end()) {
    Text& line = *it->second;
    std::size_t at = op.key.size() + 1;
    if (line.size() - at == op.value.size() && line.compare(at, Text::npos, op.value) == 0) {
      return kConfigDone;  // unchanged: no file I/O
    }
    line.replace(at, Text::npos, op.value);
  } else {
    section->lines.push_front(op.key + "=" + op.value);
    section->keys.emplace(op.key, &section->lines.front());
  }
  dirty_ = true;
  // A raw value with line breaks becomes several lines, as it will read back.
  if (op.value.find(kCrLf) != Text::npos) Parse(Contents());
  return kConfigDone;
}

int ConfigStore::CarryDelete(const Operation& op) {
  SectionData* section = FindSection(op.section);
  if (!section) return kConfigNoSection;
  if (op.key.empty()) {
    std::size_t index = 0;
    while (sections_[index].get() != section) ++index;
    // The bytes from the header's "[" to the end of the body go; the line
    // breaks around them stay, which leaves one empty line (or nothing, when
    // the section was all the text).
    if (!(preamble_.empty() && sections_.size() == 1)) {
      if (index > 0) {
        sections_[index - 1]->lines.emplace_back();
      } else {
        preamble_.emplace_back();
      }
    }
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(index));
    IndexSections();
  } else {
    auto it = section->keys.find(op.key);
    if (it == section->keys.end()) return kConfigNoKey;
    const Text* line = it->second;
    for (auto at = section->lines.begin(); at != section->lines.end(); ++at) {
      if (&*at == line) {
        section->lines.erase(at);
        break;
      }
    }
    section->IndexKeys();
  }
  dirty_ = true;
  return kConfigDone;
}

void ConfigStore::BeginUpdate() { ++batchDepth_; }

bool ConfigStore::EndUpdate() {
  if (batchDepth_ == 0) return true;
  if (--batchDepth_ > 0) return true;
  return Commit();
}

bool ConfigStore::Commit(bool processEvents) {
  if (batchDepth_ > 0) return true;
  // An update under way (of the save this handler interrupted) ends first:
  // one update at a time, in order.
  WaitForWriter(processEvents);
  if (pendingSideBytes_.empty() && unwrittenSideBytes_.empty() && !dirty_) return true;
  // Side files of an update that failed go with this one, so no later write
  // lets the settings file get ahead of them.
  for (auto& [path, bytes] : unwrittenSideBytes_) pendingSideBytes_.try_emplace(path, std::move(bytes));
  unwrittenSideBytes_.clear();
  if (dirty_ && !writable_) {
    if (lastError_.empty()) lastError_ = Gb("配置文件未能以写入方式打开");
    for (const auto& [path, bytes] : pendingSideBytes_) sideFileCache_.erase(path);
    unwrittenSideBytes_ = std::move(pendingSideBytes_);
    pendingSideBytes_.clear();
    return false;
  }
  CommitRequest request;
  request.folder = directoryUtf8_;
  request.settingsPath = pathUtf8_;
  request.writeSettings = dirty_;
  if (dirty_) request.settingsText = Contents();
  dirty_ = false;  // set again should the update fail
  request.sideFiles.reserve(pendingSideBytes_.size());
  for (const auto& [path, bytes] : pendingSideBytes_) request.sideFiles.push_back({path, bytes});
  inFlightSideBytes_ = std::move(pendingSideBytes_);
  pendingSideBytes_.clear();
  update_ = UpdateUnderWay{++updatesBegun_, closings_, request.writeSettings};
  updating_ = true;
  const std::uint64_t number = update_.number;
  writer_.Start(std::move(request));
  WaitForWriter(processEvents);
  const auto result = updateResults_.find(number);
  const bool ok = result != updateResults_.end() && result->second;
  if (result != updateResults_.end()) updateResults_.erase(result);
  return ok;
}

void ConfigStore::WaitForWriter(bool processEvents) {
  constexpr auto kEventsEvery = std::chrono::milliseconds(5);
  const bool pump = processEvents && PumpServesThisThread();
  while (updating_) {
    if (pump) {
      // The window's own work goes on while the writer works. A handler run
      // here may save too: its update waits for this one and takes its
      // result, so the loop looks again.
      PumpEvents();
      if (!updating_ || !writer_.WaitFor(kEventsEvery)) continue;
    } else {
      writer_.Wait();
    }
    TakeCommitResult();
  }
}

void ConfigStore::TakeCommitResult() {
  CommitResult result = writer_.TakeResult();
  const UpdateUnderWay update = update_;
  updating_ = false;
  std::unordered_map<std::string, std::string> sides = std::move(inFlightSideBytes_);
  inFlightSideBytes_.clear();
  const bool ok = result.renamed && (!update.settings || result.settingsWritten);
  updateResults_[update.number] = ok;
  if (update.closings != closings_) return;  // closed since: the state it belonged to went
  if (!ok) lastError_ = Text(std::strerror(result.error != 0 ? result.error : EIO));
  if (update.settings) {
    if (result.settingsWritten) {
      ++fileWrites_;
      lastError_.clear();
    } else {
      dirty_ = true;
    }
  }
  if (!result.renamed) {
    for (auto& [path, bytes] : sides) {
      sideFileCache_.erase(path);
      // A write since then decides the file's content.
      if (pendingSideBytes_.count(path) == 0) unwrittenSideBytes_.try_emplace(path, std::move(bytes));
    }
    return;
  }
  for (const auto& [path, identity] : result.sideIdentities) {
    auto cached = sideFileCache_.find(path);
    if (cached == sideFileCache_.end()) continue;
    // The renamed file holds the bytes of this update, unless none was
    // renamed or a write since has other bytes for it.
    const auto written = sides.find(path);
    if (identity.empty() || written == sides.end() || cached->second.bytes != written->second) {
      sideFileCache_.erase(cached);
    } else {
      cached->second.identity = identity;
    }
  }
}

void ConfigStore::Warn(const Text& text, const Text& title) { ui::MessageBox(text, title, ui::Buttons::Ok, true); }

Text ConfigStore::ReadText(const Text& key, const Text& defaultText) const {
  Text raw = ReadRaw(section_, key, ReplaceAll(defaultText, kCrLf, LineBreakMarker()));
  return ReplaceAll(raw, LineBreakMarker(), kCrLf);
}

bool ConfigStore::WriteText(const Text& key, const Text& text) {
  return WriteRaw(section_, key, ReplaceAll(text, kCrLf, LineBreakMarker())) == kConfigDone;
}

double ConfigStore::ReadNumber(const Text& key, double defaultNumber) const {
  return ParseNumber(ReadRaw(section_, key, FormatNumber(defaultNumber)));
}

bool ConfigStore::WriteNumber(const Text& key, double number) {
  return WriteRaw(section_, key, FormatNumber(number)) == kConfigDone;
}

bool ConfigStore::ReadBool(const Text& key, bool defaultValue) const {
  return ReadRaw(section_, key, defaultValue ? TrueText() : FalseText()) == TrueText();
}

bool ConfigStore::WriteBool(const Text& key, bool value) {
  return WriteRaw(section_, key, value ? TrueText() : FalseText()) == kConfigDone;
}

Text ConfigStore::SideFilePath(const Text& section, const Text& key) const {
  const Text folder = fs::FolderOf(path_);
  const Text name = "inibin/" + section + "-" + key + ".ibn";
  return folder.empty() ? name : fs::JoinPath(folder, name);
}

std::string ConfigStore::ReadBytes(const Text& key, const std::string& defaultBytes) const {
  std::string path = OsPath(SideFilePath(section_, key));
  if (auto pending = pendingSideBytes_.find(path); pending != pendingSideBytes_.end())
    return pending->second.empty() ? defaultBytes : pending->second;
  if (auto inFlight = inFlightSideBytes_.find(path); inFlight != inFlightSideBytes_.end())
    return inFlight->second.empty() ? defaultBytes : inFlight->second;
  if (auto unwritten = unwrittenSideBytes_.find(path); unwritten != unwrittenSideBytes_.end())
    return unwritten->second.empty() ? defaultBytes : unwritten->second;
  std::string bytes;
  if (fs::ReadFileStatus(SideFilePath(section_, key), bytes) != fs::ReadStatus::Ok) return defaultBytes;
  RememberSideFile(path, bytes);
  return bytes.empty() ? defaultBytes : bytes;
}

bool ConfigStore::WriteBytes(const Text& key, const std::string& bytes) {
  if (!writable_) return false;
  std::string path = OsPath(SideFilePath(section_, key));
  unwrittenSideBytes_.erase(path);  // this write decides the file's content now
  // Skipped only while the file still holds these bytes: it may have been
  // removed or replaced since the store last saw it.
  const std::string identity = FileIdentity(path);
  auto cached = sideFileCache_.find(path);
  const bool cacheStands = cached != sideFileCache_.end() && !identity.empty() && cached->second.identity == identity;
  if (cacheStands && cached->second.bytes == bytes) return true;
  if (!cacheStands && !identity.empty()) {
    std::string onDisk;
    if (fs::ReadFileStatus(SideFilePath(section_, key), onDisk) == fs::ReadStatus::Ok) {
      const bool same = onDisk == bytes;
      RememberSideFile(path, std::move(onDisk));
      if (same) return true;
    }
  }
  // Written with the settings file when the (outermost) batch ends, so a
  // kill leaves the old or the new content, a batch syncs once, and the side
  // file changes together with the settings file.
  pendingSideBytes_[path] = bytes;
  RememberSideFile(path, bytes);
  return batchDepth_ > 0 || Commit();
}

void ConfigStore::RememberSideFile(const std::string& path, std::string bytes) const {
  sideFileCache_[path] = CachedSideFile{std::move(bytes), FileIdentity(path)};
}

}  // namespace pm
