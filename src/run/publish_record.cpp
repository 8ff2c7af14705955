#include "run/publish_record.h"

#include <sodium.h>

#include <charconv>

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

bool ParseLine(std::string_view line, PublishRecordLine& out) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (fields.size() != kFields || !IsHash(fields[3])) return false;
  if (!ReadNumber(fields[2], out.size) || !ReadNumber(fields[6], out.categoryId)) return false;
  out.time = Text(fields[0]);
  out.path = Text(fields[1]);
  out.hash = Text(fields[3]);
  out.title = Text(fields[4]);
  out.alias = Text(fields[5]);
  return true;
}

// Calls `take` for every whole line; true when the bytes end in a torn one.
template <typename Take>
bool EachWholeLine(const std::string& bytes, Take take) {
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) return true;  // no line end: torn by a crash
    std::string_view line(bytes.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    PublishRecordLine parsed;
    if (ParseLine(line, parsed)) take(std::move(parsed));
    start = end + 1;
  }
  return false;
}

}  // namespace

Text ContentHash(std::string_view bytes) {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  unsigned char hash[kHashBytes];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                     0);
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
  if (name.empty() || changed)
    name += "_" + ContentHash(siteLabel).substr(0, 8);
  return name + ".txt";
}

std::vector<PublishRecordLine> ReadPublishRecord(const Text& path) {
  std::vector<PublishRecordLine> lines;
  std::string bytes;
  if (!fs::ReadFile(path, bytes)) return lines;
  EachWholeLine(bytes, [&](PublishRecordLine line) { lines.push_back(std::move(line)); });
  return lines;
}

void PublishRecord::Open(const Text& programDir, const Text& siteLabel) {
  folder_ = PublishRecordFolder(programDir);
  path_ = fs::JoinPath(folder_, PublishRecordFileName(siteLabel));
  hashes_.clear();
  std::string bytes;
  needsLineBreak_ = false;
  sent_.clear();
  if (fs::ReadFile(path_, bytes))
    needsLineBreak_ = EachWholeLine(bytes, [&](PublishRecordLine line) { hashes_.insert(std::move(line.hash)); });
  std::string notes;
  if (!fs::ReadFile(PendingPath(), notes)) return;
  std::size_t start = 0;
  for (std::size_t end; (end = notes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string_view note = std::string_view(notes).substr(start, end - start);
    const std::size_t tab = note.find('\t');
    if (tab == std::string_view::npos || !IsHash(note.substr(0, tab)) || Holds(Text(note.substr(0, tab)))) continue;
    sent_.emplace_back(Text(note.substr(0, tab)), Text(note.substr(tab + 1)));
  }
}

Text PublishRecord::PendingPath() const { return path_ + ".pending"; }

void PublishRecord::MarkSending(const Text& hash, const Text& title) {
  if (path_.empty() || !fs::MakeDirs(folder_)) return;
  // Notes of dead runs stay until their content is recorded.
  Text notes;
  for (const auto& [sentHash, sentTitle] : sent_)
    if (!Holds(sentHash) && sentHash != hash) notes += sentHash + '\t' + sentTitle + "\r\n";
  notes += hash + '\t' + Field(title) + "\r\n";
  fs::WriteFileAtomic(PendingPath(), notes);
}

Text PublishRecord::MaybeSent(const Text& hash) const {
  if (Holds(hash)) return {};
  for (const auto& [sentHash, sentTitle] : sent_)
    if (sentHash == hash) return sentTitle;
  return {};
}

bool PublishRecord::Append(PublishRecordLine line) {
  hashes_.insert(line.hash);
  if (path_.empty()) return false;
  if (line.time.empty()) line.time = FormatTimestamp(0);
  Text text;
  // A torn line left by a crash ends here, so it stays apart from this one.
  if (needsLineBreak_) text += "\r\n";
  text += Field(line.time) + '\t' + Field(line.path) + '\t' + std::to_string(line.size) + '\t' + line.hash + '\t' +
          Field(line.title) + '\t' + Field(line.alias) + '\t' + std::to_string(line.categoryId) + "\r\n";
  if (!fs::MakeDirs(folder_)) return false;
  const bool written = fs::AppendFileDurably(path_, text);
  if (written) needsLineBreak_ = false;
  return written;
}

}  // namespace pm
