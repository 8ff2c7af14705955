#pragma once
// The configuration store: a sectioned key=value text file (GB18030, CR LF)
// read once into memory and kept in step with every write.
//
// File format: a section starts with a header line "[" + name + "]"; a key
// line is key + "=" + value and belongs to the nearest header above it. No
// byte-order mark, no CR LF after the last line, nothing trimmed or escaped.
// A new section goes to the end of the file, a new key directly after its
// section's header (so keys stand in the reverse order of their first
// writing). A file written elsewhere loads as it is and is written back byte
// for byte except where a write changes it.
//
// Durability: the whole text is kept in memory and the file is replaced
// atomically (temporary file, fsync, rename), so a crash or a kill leaves the
// state before or after a write, never a torn file. A write that changes
// nothing costs no file I/O. Writes made between BeginUpdate and the matching
// EndUpdate (or during the life of a Batch) reach the file together when the
// outermost batch ends; all other writes have reached the file when the call
// returns. The file work itself runs on a writer thread
// (config_file_writer.h) while the calling thread processes its events, so a
// long replacement does not hold up the window.
//
// Exclusion: while bound, the store holds an exclusive flock on the lock file
// path + ".lock" (removed again on Close by the last holder); a read-only
// store holds a shared one. A second instance of the program
// cannot take it: its Open returns false and its writes reach only its own
// memory, so it never clobbers the file. The lock is advisory: it keeps out
// programs that take the same lock (another instance of this one), not an
// editor that writes the file regardless; such an edit is overwritten by this
// store's next write.
//
// Re-entrancy: every raw write and deletion goes through a first-in first-out
// queue. While an operation is being carried out the store lets the window
// process pending events; a handler that calls the store then has its write
// queued, gets 3 back at once, and the write is carried out right after the
// current one, before the outer call returns. The current section a handler
// sets is its own: the interrupted caller goes on in the section it set.
// While a file update is under way the memory already holds its writes: a
// handler's writes then change the memory at once, and its file update
// waits for the one under way and carries everything written since.
//
// Only the window's thread uses a store.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "config/config_file_writer.h"
#include "platform/filesystem.h"
#include "platform/text.h"

namespace pm {

// Results of WriteRaw and DeleteSection.
enum ConfigResult : int {
  kConfigDone = 0,
  kConfigNoSection = 1,
  kConfigNoKey = 2,
  kConfigQueued = 3,
  kConfigFailed = -1,
};

// The name of the main configuration file, beside the program.
Text MainConfigFileName();                          // "Tovrik·Pressmill.ini"
Text MainConfigPath(const Text& programDirectory);  // directory + "/" + name

class ConfigStore {
 public:
  ConfigStore();
  ~ConfigStore();
  ConfigStore(const ConfigStore&) = delete;
  ConfigStore& operator=(const ConfigStore&) = delete;

  // The instance bound to the main configuration file for the whole run.
  static ConfigStore& Main();

  // Binds to `path` (GB18030; "/" or "\" separate folders): reads the whole
  // file (missing: empty), creates it when missing and takes the lock. False
  // when the file cannot be read, created or locked; the text read so far is
  // kept and writes then reach only the memory.
  bool Open(const Text& path);
  // Binds to `path` for reading only, beside other readers: reads the whole
  // file (missing: empty) under a shared lock on the same lock file, so any
  // number of read-only stores (shards of one run) hold it at once while a
  // writing store (Open) can take it from none of them, nor they from it.
  // Writes then reach only the memory. False when the file cannot be read
  // or a writing store holds it.
  bool OpenReadOnly(const Text& path);
  // Releases the file and the lock and empties the text (the destructor does
  // the same). An open batch is ended first; the old side files the store
  // replaced are removed before it returns.
  void Close();
  // True when writes reach the file.
  bool Writable() const { return writable_; }
  // The bound path, each separating "\\" written as "/".
  const Text& Path() const { return path_; }

  // The section of all typed reads and writes. No file access.
  void SetSection(const Text& name) { section_ = name; }
  const Text& Section() const { return section_; }

  // True when a section of that name is present.
  bool HasSection(const Text& name) const { return FindSection(name) != nullptr; }

  // Raw values. A present key with an empty value reads as empty.
  Text ReadRaw(const Text& section, const Text& key, const Text& defaultValue) const;
  // 0 done, 3 queued behind an operation in progress, -1 failed (a key with
  // "=" or a line break or starting with "[", a section name with a line
  // break, or the file could not be written; the memory has the value then).
  int WriteRaw(const Text& section, const Text& key, const Text& value);
  // An empty key removes the whole section. 0 done, 1 no such section, 2 no
  // such key, 3 queued, -1 the file could not be written.
  int DeleteSection(const Text& section, const Text& key = Text());

  // Typed values in the current section. Writes return true when written,
  // false when failed or queued.
  Text ReadText(const Text& key, const Text& defaultText) const;
  bool WriteText(const Text& key, const Text& text);
  double ReadNumber(const Text& key, double defaultNumber) const;
  bool WriteNumber(const Text& key, double number);
  bool ReadBool(const Text& key, bool defaultValue) const;
  bool WriteBool(const Text& key, bool value);
  // Byte blocks live in side files "inibin/<section>-<key>.ibn" beside the
  // bound file. A missing or empty side file reads as the default.
  std::string ReadBytes(const Text& key, const std::string& defaultBytes) const;
  bool WriteBytes(const Text& key, const std::string& bytes);
  // The side file of a byte-block value (GB18030 path).
  Text SideFilePath(const Text& section, const Text& key) const;

  // Grouping: writes between BeginUpdate and the matching EndUpdate reach the
  // file in one replacement at the outermost EndUpdate, which processes
  // events while the files are written. EndUpdate returns false when that
  // file write failed. Batches nest.
  void BeginUpdate();
  bool EndUpdate();

  // Runs the installed event pump (platform/event_pump.h); handlers run inside
  // it may call the store. A handler sets its own section; the interrupted
  // caller keeps the one it set.
  void PumpEvents();
  class Batch {
   public:
    explicit Batch(ConfigStore& store) : store_(store) { store_.BeginUpdate(); }
    ~Batch() { store_.EndUpdate(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    ConfigStore& store_;
  };

  // The whole text as the file holds it (or would, when not writable).
  Text Contents() const;
  // Replaces the whole text, as if the file held `bytes`, and writes it (one
  // file update). False when the file could not be written or an operation is
  // in progress (then nothing changes).
  bool SetContents(const std::string& bytes);
  // Why the last file write failed, or why Open could not bind the file
  // (system text); empty after a write that succeeded.
  const Text& LastError() const { return lastError_; }
  // True when the last Open failed because another process holds the lock.
  bool HeldElsewhere() const { return heldElsewhere_; }
  // True when the last Open found a file it could not read (it is never
  // written over then).
  bool Unreadable() const { return unreadable_; }
  // Number of replacements of the configuration file made by this instance.
  std::uint64_t FileWrites() const { return fileWrites_; }

 private:
  struct SectionData {
    Text name;
    Text headerTail;                       // what a hand edit left after the header's "]"
    std::deque<Text> lines;                // body lines after the header
    std::unordered_map<Text, Text*> keys;  // first key line of each key
    void IndexKeys();
  };
  struct Operation {
    bool remove = false;
    Text section, key, value;
  };

  void Parse(const std::string& raw);
  // Parse for bytes read from a file: LF-only or CR-only line ends read as lines.
  void ParseFile(const std::string& raw);
  // Closes and binds the store to `path`; false when the path cannot be used.
  bool BindTo(const Text& path);
  // Reads the bound file and parses it; false when it could not be read (the
  // reason kept in lastError_). A missing file reads as empty.
  bool ReadAndParse();
  void IndexSections();
  SectionData* FindSection(const Text& name) const;
  int Carry(const Operation& op);
  int CarryWrite(const Operation& op);
  int CarryDelete(const Operation& op);
  int Enqueue(Operation op);
  // Writes the text and the side files written since to the files unless a
  // batch is open; false on failure. Processes events while it waits,
  // unless told not to (Close).
  bool Commit(bool processEvents = true);
  // Waits until no file update is under way, then takes its result.
  void WaitForWriter(bool processEvents);
  // Takes the result of the file update that ended into the store's state.
  void TakeCommitResult();
  void Warn(const Text& text, const Text& title);

  Text path_;
  std::string pathUtf8_;
  std::string directoryUtf8_;
  Text section_;
  std::vector<Text> preamble_;  // lines before the first header
  std::vector<std::unique_ptr<SectionData>> sections_;
  std::unordered_map<Text, SectionData*> sectionIndex_;  // first section of each name
  std::deque<Operation> queue_;
  bool busy_ = false;
  bool writable_ = false;
  bool dirty_ = false;  // memory ahead of the file
  int batchDepth_ = 0;
  // Takes the lock file ("<file>.lock") in `mode`; false when held
  // elsewhere or not made (heldElsewhere_, lastError_ say which).
  bool Lock(fs::LockFile::Mode mode);
  fs::LockFile lock_;
  std::uint64_t fileWrites_ = 0;
  Text lastError_;
  bool heldElsewhere_ = false;
  bool unreadable_ = false;
  // Side files written and not yet handed to the writer (path -> bytes).
  std::unordered_map<std::string, std::string> pendingSideBytes_;
  // Side files of the file update under way.
  std::unordered_map<std::string, std::string> inFlightSideBytes_;
  // path -> bytes of an update that failed; written with the next one
  std::unordered_map<std::string, std::string> unwrittenSideBytes_;
  // What a side file held when last read or written, and the file's identity
  // (inode, size, change time) then: it stands for the file only while that
  // identity is unchanged.
  struct CachedSideFile {
    std::string bytes;
    std::string identity;
  };
  mutable std::unordered_map<std::string, CachedSideFile> sideFileCache_;  // path -> content
  void RememberSideFile(const std::string& path, std::string bytes) const;
  // The file update under way (at most one).
  struct UpdateUnderWay {
    std::uint64_t number = 0;
    std::uint64_t closings = 0;  // closings_ when it began
    bool settings = false;       // it replaces the settings file
  };
  bool updating_ = false;
  UpdateUnderWay update_;
  std::uint64_t updatesBegun_ = 0;
  std::unordered_map<std::uint64_t, bool> updateResults_;  // update number -> succeeded, until its caller takes it
  ConfigFileWriter writer_;
  // Bumped by every Close, so a write interrupted by a handler that closed
  // (or reopened) the store sees that its queue went.
  std::uint64_t closings_ = 0;
};

}  // namespace pm
