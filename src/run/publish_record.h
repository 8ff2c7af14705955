#pragma once
// The publish record of a site: one line for every article that went out to
// the site, kept across runs in "发布记录/" of the program directory, one
// file per site named after its label. It lets a later run skip the files a
// site already has and so resume a run that died.
//
// A line is GB18030 text, fields separated by TAB, ended by CR LF:
//   time, file path, size in bytes, content hash, title, alias, category id
// TABs, CRs and LFs inside a field are written as spaces. A line is in the
// file before the call returns, so a line exists for every post that
// succeeded before the program died; a helper thread flushes it to disk while
// the next post goes out (WaitForFlushes at the end of a run waits for the
// last). A post that did not succeed never gets one.
// A crash during the write can leave a torn last line: reading ignores every
// line that is not whole, and the next append starts on a new line.
//
// Beside the record, "<record file>.pending" gets a note (content hash TAB
// title) appended before each post is sent, and a withdrawal ("-" and the
// hash) when the site refused the post, which then stored nothing. A post
// whose answer was lost, or a run that died after the site stored a post but
// before its line was written, leaves its note open, and the next look at
// that content (this run's next pass or a later run) asks the site before
// posting it again. When the answer was lost, "@", the hash, TAB and the
// wall time of the loss in milliseconds since 1970 follow the note, so a
// later run knows how long the site may still store that post (readers that
// know no such line pass over it, as its first field is no hash). Opening
// the record drops the notes whose content it holds.
//
// One PublishRecord belongs to the thread that runs its site.
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace pm {

struct PublishRecordLine {
  Text time;  // "YYYY-MM-DD hh:mm:ss"
  Text path;
  std::int64_t size = 0;
  Text hash;  // ContentHash of the file's bytes
  Text title;
  Text alias;
  int categoryId = 0;
  bool operator==(const PublishRecordLine&) const = default;
};

// The hash of an article file's bytes: 32 lower-case hex digits.
Text ContentHash(std::string_view bytes);

// "发布记录" in `programDir`.
Text PublishRecordFolder(const Text& programDir);

// The record file's name for a site label: the label with every character
// that a file name must not hold (path separators, the characters some file
// systems refuse, control bytes) and leading dots made "_", cut to a length
// every file system takes; a name that had to change gets a hash of the whole
// label, so two labels never share a file. Always a plain name ending ".txt".
Text PublishRecordFileName(const Text& siteLabel);

// The whole lines of a record file in their order; torn or damaged lines and
// a missing file give nothing.
std::vector<PublishRecordLine> ReadPublishRecord(const Text& path);

class PublishRecord {
 public:
  // Reads the site's record (if any) so Holds answers for it. `readOnly`
  // (a preview) leaves the files as they are; Append and MarkSending must
  // not be called then. A record kept under `formerName` (the name records
  // had before) is read as well and never written.
  void Open(const Text& programDir, const Text& siteName, bool readOnly = false, const Text& formerName = {});
  bool IsOpen() const { return !path_.empty(); }
  const Text& path() const { return path_; }

  bool Holds(const Text& hash) const;

  // Before a post goes out: notes its content and title as on their way.
  // False when the note could not be written (see LastError).
  bool MarkSending(const Text& hash, const Text& title);
  // The site refused the post: its note is withdrawn. False when the
  // withdrawal could not be written.
  bool Withdraw(const Text& hash);
  // The title under which a post of this content may have gone out (its
  // answer lost, or the run that sent it died) without a line; empty when
  // there is none.
  Text MaybeSent(const Text& hash) const;
  // The answer of the noted post of this content was lost now (the
  // installed clock's wall time). False when that could not be written.
  bool MarkLost(const Text& hash);
  // When the answer of the noted post of this content was lost (wall
  // milliseconds); 0 when it was not, or no time was kept (a run that died
  // while the post was out, a note of an older program).
  std::int64_t LostAt(const Text& hash) const;

  // Appends the line (time filled in when empty); its flush to disk follows on
  // the helper thread. False when it could not be written; the hash counts as
  // held either way, as the post it stands for went out.
  bool Append(PublishRecordLine line);

  // What the last failed write met: the file and the system's reason.
  const Text& LastError() const { return lastError_; }

 private:
  Text folder_;
  Text path_;
  // Hashes as two numbers: no allocation per line of a long record.
  using Key = std::pair<std::uint64_t, std::uint64_t>;
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  static Key KeyOf(std::string_view hash);
  std::unordered_set<Key, KeyHash> hashes_;
  Text lastError_;
  void ReadLines(const Text& path);
  bool needsLineBreak_ = false;  // the file ends in a torn line
  // Posts that may be on their way: noted, neither recorded nor withdrawn.
  struct Sent {
    Text hash, title;
    std::int64_t lostAtMs = 0;
  };
  std::vector<Sent> sent_;
  Sent* FindSent(std::string_view hash);
  Text PendingPath() const;
  // Appends to a file in the record's folder, made at the first append.
  bool AppendToFile(const Text& path, const Text& text, bool flush);
  bool folderMade_ = false;
};

}  // namespace pm
