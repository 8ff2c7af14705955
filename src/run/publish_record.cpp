#include "run/publish_record.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "run/run_log.h"

namespace pm {
namespace {

constexpr std::size_t kHashBytes = 16;
constexpr std::size_t kFields = 7;
// Far below the 255 bytes a file name may take, even as UTF-8 (a GB18030
// character of two bytes becomes three).
constexpr std::size_t kMaxNameBytes = 120;

Text Hex(const unsigned char* bytes, std::size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  Text out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

bool IsHash(std::string_view text) {
  if (text.size() != kHashBytes * 2) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// A field as one piece of a line: no TAB, CR or LF (walked by characters, as
// none of those bytes is ever part of a double-byte character anyway).
Text Field(const Text& text) {
  Text out = text;
  for (char& c : out)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return out;
}

// The seven fields of a whole line; false for a damaged one.
using Fields = std::array<std::string_view, kFields>;
bool SplitLine(std::string_view line, Fields& fields) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < kFields; ++i) {
    const std::size_t tab = line.find('\t', start);
    if ((tab == std::string_view::npos) != (i + 1 == kFields)) return false;
    fields[i] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    start = tab + 1;
  }
  std::int64_t size = 0;
  int category = 0;
  return IsHash(fields[3]) && ReadNumber(fields[2], size) && ReadNumber(fields[6], category);
}

// Calls `take` with the fields of every whole line that is not damaged; true
// when the bytes end in a torn line.
template <typename Take>
bool EachWholeLine(const std::string& bytes, Take take) {
  std::size_t start = 0;
  Fields fields;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) return true;  // no line end: torn by a crash
    std::string_view line(bytes.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (SplitLine(line, fields)) take(fields);
    start = end + 1;
  }
  return false;
}

int HexDigit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

Text LostLine(const Text& hash, std::int64_t lostAtMs) {
  return "@" + hash + '\t' + std::to_string(lostAtMs) + "\r\n";
}

}  // namespace

std::size_t PublishRecord::KeyHash::operator()(const Key& key) const { return key.first ^ (key.second * 31); }

PublishRecord::Key PublishRecord::KeyOf(std::string_view hash) {
  Key key{0, 0};
  if (!IsHash(hash)) return key;
  for (std::size_t i = 0; i < 16; ++i) key.first = key.first << 4 | static_cast<std::uint64_t>(HexDigit(hash[i]));
  for (std::size_t i = 16; i < 32; ++i) key.second = key.second << 4 | static_cast<std::uint64_t>(HexDigit(hash[i]));
  return key;
}

bool PublishRecord::Holds(const Text& hash) const { return IsHash(hash) && hashes_.count(KeyOf(hash)) > 0; }

Text ContentHash(std::string_view bytes) {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  unsigned char hash[kHashBytes];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
  return Hex(hash, sizeof hash);
}

Text PublishRecordFolder(const Text& programDir) {
  static const Text kFolder = Gb("发布记录");
  return fs::JoinPath(programDir, kFolder);
}

Text PublishRecordFileName(const Text& siteLabel) {
  Text name;
  bool changed = false;
  for (std::size_t pos = 0; pos < siteLabel.size();) {
    const std::size_t len = CharLength(siteLabel, pos);
    if (name.size() + len > kMaxNameBytes) {
      changed = true;
      break;
    }
    if (len == 1) {
      const unsigned char c = static_cast<unsigned char>(siteLabel[pos]);
      const bool refused = c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                           c == '"' || c == '<' || c == '>' || c == '|' || (c == '.' && name.empty());
      if (refused) {
        name += '_';
        changed = true;
      } else {
        name += static_cast<char>(c);
      }
    } else {
      name.append(siteLabel, pos, len);
    }
    pos += len;
  }
  // A name the file system cannot take (a lead byte without its trail) is
  // made of the hash alone.
  if (fs::NativePath(name).empty()) {
    name.clear();
    changed = true;
  }
  if (name.empty() || changed) name += "_" + ContentHash(siteLabel).substr(0, 8);
  return name + ".txt";
}

std::vector<PublishRecordLine> ReadPublishRecord(const Text& path) {
  std::vector<PublishRecordLine> lines;
  std::string bytes;
  if (!fs::ReadFile(path, bytes)) return lines;
  EachWholeLine(bytes, [&](const Fields& f) {
    PublishRecordLine line;
    line.time = Text(f[0]);
    line.path = Text(f[1]);
    ReadNumber(f[2], line.size);
    line.hash = Text(f[3]);
    line.title = Text(f[4]);
    line.alias = Text(f[5]);
    ReadNumber(f[6], line.categoryId);
    lines.push_back(std::move(line));
  });
  return lines;
}

void PublishRecord::ReadLines(const Text& path) {
  std::string bytes;
  if (!fs::ReadFile(path, bytes)) return;
  hashes_.reserve(hashes_.size() + bytes.size() / 96);
  const bool torn = EachWholeLine(bytes, [&](const Fields& f) { hashes_.insert(KeyOf(f[3])); });
  if (path == path_) needsLineBreak_ = torn;
}

void PublishRecord::Open(const Text& programDir, const Text& siteName, bool readOnly, const Text& formerName) {
  folder_ = PublishRecordFolder(programDir);
  folderMade_ = false;
  path_ = fs::JoinPath(folder_, PublishRecordFileName(siteName));
  hashes_.clear();
  lastError_.clear();
  needsLineBreak_ = false;
  sent_.clear();
  ReadLines(path_);
  const Text former = formerName.empty() ? Text() : fs::JoinPath(folder_, PublishRecordFileName(formerName));
  if (!former.empty() && former != path_) ReadLines(former);

  auto readNotes = [&](const Text& path, std::string& notes) {
    if (!fs::ReadFile(path, notes)) return;
    std::size_t start = 0;
    for (std::size_t end; (end = notes.find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::string_view note = std::string_view(notes).substr(start, end - start);
      if (note.size() == 1 + kHashBytes * 2 && note[0] == '-') {  // a withdrawal
        const std::string_view hash = note.substr(1);
        std::erase_if(sent_, [&](const Sent& s) { return s.hash == hash; });
        continue;
      }
      const std::size_t tab = note.find('\t');
      if (tab == std::string_view::npos) continue;
      if (note[0] == '@') {  // the time its answer was lost
        std::int64_t lostAt = 0;
        Sent* sent = FindSent(note.substr(1, tab - 1));
        if (sent != nullptr && ReadNumber(note.substr(tab + 1), lostAt) && lostAt > 0) sent->lostAtMs = lostAt;
        continue;
      }
      if (!IsHash(note.substr(0, tab)) || Holds(Text(note.substr(0, tab)))) continue;
      // A note written again (the post went once more) starts without a loss.
      std::erase_if(sent_, [&](const Sent& s) { return s.hash == note.substr(0, tab); });
      sent_.push_back(Sent{Text(note.substr(0, tab)), Text(note.substr(tab + 1))});
    }
  };
  std::string formerNotes, notes;
  if (!former.empty() && former != path_) readNotes(former + ".pending", formerNotes);
  readNotes(PendingPath(), notes);
  if (notes.empty() && formerNotes.empty()) return;
  // Only the notes still open are kept; the file starts afresh with them.
  Text open;
  for (const Sent& sent : sent_) {
    open += sent.hash + '\t' + sent.title + "\r\n";
    if (sent.lostAtMs > 0) open += LostLine(sent.hash, sent.lostAtMs);
  }
  if (!readOnly && open.size() != notes.size()) fs::WriteFileAtomic(PendingPath(), open);
}

PublishRecord::Sent* PublishRecord::FindSent(std::string_view hash) {
  for (Sent& sent : sent_)
    if (sent.hash == hash) return &sent;
  return nullptr;
}

Text PublishRecord::PendingPath() const { return path_ + ".pending"; }

bool PublishRecord::AppendToFile(const Text& path, const Text& text, bool flush) {
  auto append = [&] {
    if (!folderMade_) folderMade_ = fs::MakeDirs(folder_);
    return folderMade_ && (flush ? fs::AppendFileThenFlush(path, text) : fs::AppendFile(path, text));
  };
  errno = 0;
  if (append()) return true;
  // The folder may have gone since it was made.
  if (folderMade_) {
    folderMade_ = false;
    errno = 0;
    if (append()) return true;
  }
  const int error = errno;
  // The system's words come in the locale's encoding, UTF-8 on this platform.
  Text reason = error != 0 ? Text(std::strerror(error)) : Text(fs::IsDirectory(folder_) ? "not a file" : "not a folder");
  if (IsValidUtf8(reason)) reason = Utf8ToGb(reason);
  lastError_ = (folderMade_ ? path : folder_) + ": " + reason;
  return false;
}

bool PublishRecord::MarkSending(const Text& hash, const Text& title) {
  if (path_.empty()) return false;
  // Appended, never rewritten during a run, so no earlier note can be lost;
  // not flushed to disk: the note guards against the death of the process in
  // the moment between a post stored and its line written (the line itself
  // is flushed).
  if (!AppendToFile(PendingPath(), hash + '\t' + Field(title) + "\r\n", /*flush=*/false)) return false;
  std::erase_if(sent_, [&](const Sent& s) { return s.hash == hash; });
  sent_.push_back(Sent{hash, Field(title)});
  return true;
}

bool PublishRecord::Withdraw(const Text& hash) {
  if (path_.empty()) return false;
  std::erase_if(sent_, [&](const Sent& s) { return s.hash == hash; });
  return AppendToFile(PendingPath(), "-" + hash + "\r\n", /*flush=*/false);
}

bool PublishRecord::MarkLost(const Text& hash) {
  if (path_.empty() || !IsHash(hash)) return false;
  const std::int64_t now = std::max<std::int64_t>(TheClock().WallMs(), 1);
  if (!AppendToFile(PendingPath(), LostLine(hash, now), /*flush=*/false)) return false;
  if (Sent* sent = FindSent(hash)) sent->lostAtMs = now;
  return true;
}

Text PublishRecord::MaybeSent(const Text& hash) const {
  if (Holds(hash)) return {};
  for (const Sent& sent : sent_)
    if (sent.hash == hash) return sent.title;
  return {};
}

std::int64_t PublishRecord::LostAt(const Text& hash) const {
  if (Holds(hash)) return 0;
  for (const Sent& sent : sent_)
    if (sent.hash == hash) return sent.lostAtMs;
  return 0;
}

bool PublishRecord::Append(PublishRecordLine line) {
  hashes_.insert(KeyOf(line.hash));
  if (path_.empty()) return false;
  if (line.time.empty()) line.time = FormatTimestamp(0);
  Text text;
  // A torn line left by a crash ends here, so it stays apart from this one.
  if (needsLineBreak_) text += "\r\n";
  text += Field(line.time) + '\t' + Field(line.path) + '\t' + std::to_string(line.size) + '\t' + line.hash + '\t' +
          Field(line.title) + '\t' + Field(line.alias) + '\t' + std::to_string(line.categoryId) + "\r\n";
  const bool written = AppendToFile(path_, text, /*flush=*/true);
  if (written) needsLineBreak_ = false;
  return written;
}

}  // namespace pm
