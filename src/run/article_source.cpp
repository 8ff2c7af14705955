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

TextList PatternListing(const Text& dir, Text filter) {
  if (filter.empty()) filter = "*";
  const TextList names = fs::ListFiles(dir);
  TextList kept;
  if (filter == "*.*" || filter == "*") {
    kept = names;
  } else if (filter.size() >= 2 && filter.compare(0, 2, "*.") == 0 && filter.find('*', 1) == Text::npos &&
             filter != "*.htm") {
    // The ending begins with '.', which is never part of a double-byte
    // character, so comparing the lowered tails compares whole characters.
    const Text ending = ToLowerAscii(filter.substr(1));
    for (const Text& name : names) {
      if (EndsWith(ToLowerAscii(name), ending)) kept.push_back(name);
    }
  } else {
    RegexFacility pattern;
    if (!pattern.Create(RegexFacility::WildcardToPattern(filter), true, true, false)) return {};
    for (const Text& name : names) {
      if (pattern.Execute(name) != 0) kept.push_back(name);
    }
  }
  return kept;
}

TextList FindFileListing(const Text& dir, Text filter) {
  if (filter.empty()) filter = "*.*";
  TextList kept;
  for (const Text& wildcard : Split(filter, "|")) {
    for (Text& name : fs::FindFiles(dir, wildcard)) kept.push_back(std::move(name));
  }
  return kept;
}

}  // namespace

TextList ListArticleFiles(const Text& dir, const Text& filter, ListingMethod method) {
  // No folder given means no files; it must not turn into the root folder.
  if (dir.empty()) return {};
  TextList names = method == ListingMethod::Pattern ? PatternListing(dir, filter) : FindFileListing(dir, filter);
  for (Text& name : names) name = fs::JoinPath(dir, name);
  return names;
}

Text ReadArticleText(const Text& path, int& mode) {
  std::string bytes;
  return ReadArticleText(path, mode, bytes);
}

Text ReadArticleText(const Text& path, int& mode, std::string& bytes) {
  bool outOfDescriptors = false;
  return ReadArticleText(path, mode, bytes, outOfDescriptors);
}

Text ReadArticleText(const Text& path, int& mode, std::string& bytes, bool& outOfDescriptors) {
  outOfDescriptors = false;
  const fs::ReadStatus status = fs::ReadFileStatus(path, bytes);
  if (status == fs::ReadStatus::Failed) {
    // The failure may have come from anywhere on the way (the name's
    // conversion loads tables too): ask the system once more.
    const int probe = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    outOfDescriptors = probe < 0 && (errno == EMFILE || errno == ENFILE);
    if (probe >= 0) ::close(probe);
  }
  if (status != fs::ReadStatus::Ok) return Text();
  return DecodeBytesToText(bytes, mode);
}

void DeleteArticleFile(const Text& path) { fs::DeleteFile(path); }

}  // namespace pm
