#pragma once
// The local article files of a site: listing a site's article folder under its
// file filter, reading one file to text whatever its encoding, deleting a
// published file. Every call works on its own handles and buffers, so site
// threads may call these at the same time.
#include "platform/byte_decoder.h"
#include "platform/text.h"

#include <string>
#include <vector>

namespace pm {

// How a run lists article folders: a left click on the start button chooses
// Pattern, a right click FindFile.
enum class ListingMethod {
  Pattern,   // one pattern: endings, or a wildcard found anywhere in the name
  FindFile,  // '|'-separated wildcards, each matched against the whole name
};

// One article file: its path as text, for titles, log lines and the publish
// record, and as the file system spells it, for reading and deleting. The two
// part ways for a name that is not UTF-8 on disk (GBK names of files copied
// from Windows): its text is the name read as GB18030, and the file is
// reached by its own bytes, never by the text turned back into a name.
struct ArticleFile {
  ArticleFile() = default;
  // The file a path in the program's text names (a UTF-8 name on disk).
  ArticleFile(Text programPath);
  Text path;
  std::string native;
  // Its name has bytes that are not GB18030 either: they read as U+FFFD in
  // `path`, which then names no file.
  bool nameDamaged = false;
};

// The regular files directly in `dir` (never in sub-folders) that pass
// `filter`, in the order the platform enumerates them, whatever the bytes of
// their names; the filter is applied to the names as text. Empty when the
// folder is missing, unreadable or not given.
//
// Pattern: an empty filter, "*" and "*.*" take every file; "*.ext" (no other
// '*', not "*.htm") takes names ending in ".ext", letter case ignored, with
// '?' an ordinary character; any other filter becomes a pattern
// (RegexFacility::WildcardToPattern) that must occur somewhere in the name,
// so "*.htm" takes ".html" too.
// FindFile: an empty filter counts as "*.*"; each '|'-separated wildcard is
// matched in turn ('*' any run, '?' one character) and its files appended,
// so a file that matches two wildcards is listed twice.
std::vector<ArticleFile> ListArticleFiles(const Text& dir, const Text& filter, ListingMethod method);

// The text of the file decoded by DecodeBytesToText under `mode` (in and
// out). A file that cannot be read gives empty text and leaves `mode` as it
// was.
Text ReadArticleText(const ArticleFile& file, int& mode);
// The same, leaving the file's bytes as they were read in `bytes`.
Text ReadArticleText(const ArticleFile& file, int& mode, std::string& bytes);
// The same; `outOfDescriptors` tells a file that could not be opened because
// the process or the system has no file descriptor left (the file may be
// fine: it must not be taken for missing).
Text ReadArticleText(const ArticleFile& file, int& mode, std::string& bytes, bool& outOfDescriptors);

bool ArticleFileExists(const ArticleFile& file);

// Deletes the file; a failure is ignored.
void DeleteArticleFile(const ArticleFile& file);

}  // namespace pm
