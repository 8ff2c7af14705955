/*
 * Turns a folder and a filter into a list of article files, and reads, checks and deletes such
 * files by their native path. A listing starts from the folder's entries, keeps those whose text
 * name passes the filter, and pairs each kept name with the native path it was listed with.
 * Reading decodes the raw bytes to text only when the read reports success. The calls share no
 * state, so they need no set order.
 */
#include "run/article_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "platform/regex_facility.h"

namespace pm {
namespace {

bool EndsWith(const Text& s, const Text& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

using Entries = std::vector<fs::FolderEntry>;

Entries PatternListing(const Text& dir, Text filter) {
  if (filter.empty()) filter = "*";
  Entries files = fs::ListFolder(dir);
  if (filter == "*.*" || filter == "*") return files;
  Entries kept;
  // The search for a second '*' starts at index 1, past the leading one: "*.txt" takes this branch
  // with the ending ".txt", while "*.t*" and "a*.txt" go to the regular expression below.
  if (filter.size() >= 2 && filter.compare(0, 2, "*.") == 0 && filter.find('*', 1) == Text::npos &&
      filter != "*.htm") {
    // The ending begins with '.', which is never part of a double-byte
    // character, so comparing the lowered tails compares whole characters.
    const Text ending = ToLowerAscii(filter.substr(1));
    for (fs::FolderEntry& file : files) {
      if (EndsWith(ToLowerAscii(file.name), ending)) kept.push_back(std::move(file));
    }
  } else {
    RegexFacility pattern;
    // A filter that does not compile lists no files, instead of falling back to all of them.
    if (!pattern.Create(RegexFacility::WildcardToPattern(filter), true, true, false)) return {};
    for (fs::FolderEntry& file : files) {
      if (pattern.Execute(file.name) != 0) kept.push_back(std::move(file));
    }
  }
  return kept;
}

Entries FindFileListing(const Text& dir, Text filter) {
  if (filter.empty()) filter = "*.*";
  const Entries files = fs::ListFolder(dir);
  Entries kept;
  // The wildcards form the outer loop, so the result is grouped by wildcard. Entries are copied,
  // not moved, because a later wildcard may match the same one.
  for (const Text& wildcard : Split(filter, "|")) {
    for (const fs::FolderEntry& file : files)
      if (fs::WildcardMatches(wildcard, file.name)) kept.push_back(file);
  }
  return kept;
}

}  // namespace

ArticleFile::ArticleFile(Text programPath) : path(std::move(programPath)), native(fs::NativePath(path)) {}

std::vector<ArticleFile> ListArticleFiles(const Text& dir, const Text& filter, ListingMethod method) {
  // No folder given means no files; it must not turn into the root folder.
  if (dir.empty()) return {};
  const Entries entries = method == ListingMethod::Pattern ? PatternListing(dir, filter) : FindFileListing(dir, filter);
  std::vector<ArticleFile> files;
  files.reserve(entries.size());
  for (const fs::FolderEntry& entry : entries) {
    ArticleFile file;
    file.path = fs::JoinPath(dir, entry.name);
    file.native = entry.nativePath;
    file.nameDamaged = entry.decoding == fs::NameDecoding::Damaged;
    files.push_back(std::move(file));
  }
  return files;
}

Text ReadArticleText(const ArticleFile& file, int& mode) {
  std::string bytes;
  return ReadArticleText(file, mode, bytes);
}

Text ReadArticleText(const ArticleFile& file, int& mode, std::string& bytes) {
  bool outOfDescriptors = false;
  return ReadArticleText(file, mode, bytes, outOfDescriptors);
}

Text ReadArticleText(const ArticleFile& file, int& mode, std::string& bytes, bool& outOfDescriptors) {
  outOfDescriptors = false;
  const fs::ReadStatus status = fs::ReadNativeFileStatus(file.native, bytes);
  if (status == fs::ReadStatus::Failed) {
    // The failure may have come from anywhere on the way (the name's
    // conversion loads tables too): ask the system once more.
    const int probe = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // errno is looked at only after a failed probe, and before another call can change it; EMFILE
    // is the process limit, ENFILE the system's.
    outOfDescriptors = probe < 0 && (errno == EMFILE || errno == ENFILE);
    if (probe >= 0) ::close(probe);
  }
  if (status != fs::ReadStatus::Ok) return Text();
  return DecodeBytesToText(bytes, mode);
}

bool ArticleFileExists(const ArticleFile& file) { return fs::NativeExists(file.native); }

void DeleteArticleFile(const ArticleFile& file) { fs::DeleteNativeFile(file.native); }

}  // namespace pm
