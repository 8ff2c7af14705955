// The publish record: lines that survive runs, torn lines after a crash, file
// names that stay inside the record folder, notes of posts on their way.
#include "run/publish_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>

#include "platform/charset.h"
#include "platform/filesystem.h"
#include "support/temp_program_dir.h"
#include "support/test_clock.h"

namespace pm {

void PrintTo(const PublishRecordLine& l, std::ostream* os) {
  *os << "{" << GbToUtf8(l.time) << "|" << GbToUtf8(l.path) << "|" << l.size << "|" << l.hash << "|"
      << GbToUtf8(l.title) << "|" << GbToUtf8(l.alias) << "|" << l.categoryId << "}";
}

namespace {

class PublishRecordTest : public ::testing::Test {
 protected:
  PublishRecordLine Line(const std::string& utf8Title, const std::string& content) {
    return PublishRecordLine{"2026-12-22 05:00:00",
                             Utf8ToGb(dir_.Path() + "/文章/" + utf8Title + ".txt"),
                             static_cast<std::int64_t>(content.size()),
                             ContentHash(content),
                             Utf8ToGb(utf8Title),
                             "wz",
                             12};
  }
  Text Label() const { return Gb("127.0.0.1:8080(管理员)"); }
  Text RecordPath() const { return fs::JoinPath(PublishRecordFolder(dir_.Path()), PublishRecordFileName(Label())); }

  test::TempProgramDir dir_;
};

TEST_F(PublishRecordTest, LinesComeBackAsWrittenAcrossOpens) {
  PublishRecordLine first = Line("第一篇", "正文一"), second = Line("第二篇", "正文二");
  second.title = Utf8ToGb("第二\t篇");
  {
    PublishRecord record;
    record.Open(dir_.Path(), Label());
    EXPECT_FALSE(record.Holds(first.hash));
    ASSERT_TRUE(record.Append(first));
    ASSERT_TRUE(record.Append(second));
    EXPECT_TRUE(record.Holds(second.hash));
  }
  PublishRecord again;
  again.Open(dir_.Path(), Label());
  EXPECT_TRUE(again.Holds(first.hash));
  EXPECT_TRUE(again.Holds(second.hash));
  EXPECT_FALSE(again.Holds(ContentHash("正文三")));

  second.title = Utf8ToGb("第二 篇");  // a TAB in a field is written as a space
  EXPECT_EQ(ReadPublishRecord(RecordPath()), (std::vector<PublishRecordLine>{first, second}));
  // Readable GB18030 text, one CR LF line per post.
  std::string bytes;
  ASSERT_TRUE(fs::ReadFile(RecordPath(), bytes));
  EXPECT_EQ(GbToUtf8(bytes).substr(0, 20), "2026-12-22 05:00:00\t");
  EXPECT_EQ(bytes.substr(bytes.size() - 5), "\t12\r\n");
}

// The folder is made once per record; one removed during a run comes back.
TEST_F(PublishRecordTest, FolderRemovedBetweenAppendsIsMadeAgain) {
  const PublishRecordLine first = Line("第一篇", "正文一"), second = Line("第二篇", "正文二");
  PublishRecord record;
  record.Open(dir_.Path(), Label());
  ASSERT_TRUE(record.Append(first));
  std::filesystem::remove_all(fs::NativePath(PublishRecordFolder(dir_.Path())));
  record.MarkSending(second.hash, second.title);
  ASSERT_TRUE(record.Append(second));
  EXPECT_EQ(ReadPublishRecord(RecordPath()), (std::vector<PublishRecordLine>{second}));
  std::string notes;
  EXPECT_TRUE(fs::ReadFile(RecordPath() + ".pending", notes));
}

TEST_F(PublishRecordTest, TornLastLineIsIgnoredAndTheNextLineStartsAfreshAfterIt) {
  const PublishRecordLine whole = Line("完整", "整篇"), next = Line("下一篇", "下一篇正文");
  const std::string line = "2026-12-22 05:00:01\t/a/b.txt\t10\t" + ContentHash("被截断") + "\t截断\twz\t1";
  ASSERT_TRUE(fs::MakeDirs(PublishRecordFolder(dir_.Path())));
  {
    PublishRecord record;
    record.Open(dir_.Path(), Label());
    ASSERT_TRUE(record.Append(whole));
  }
  // Cut at every length of the last line: never a held hash, never a lost one.
  for (std::size_t cut = 1; cut < line.size(); cut += 7) {
    std::string bytes;
    ASSERT_TRUE(fs::ReadFile(RecordPath(), bytes));
    const std::string kept = bytes.substr(0, bytes.find("\r\n") + 2);
    ASSERT_TRUE(fs::WriteFile(RecordPath(), kept + line.substr(0, cut)));
    PublishRecord record;
    record.Open(dir_.Path(), Label());
    EXPECT_TRUE(record.Holds(whole.hash)) << cut;
    EXPECT_FALSE(record.Holds(ContentHash("被截断"))) << cut;
    ASSERT_TRUE(record.Append(next));
    const auto lines = ReadPublishRecord(RecordPath());
    ASSERT_GE(lines.size(), 2u) << cut;
    EXPECT_EQ(lines.front(), whole);
    EXPECT_EQ(lines.back(), next) << cut;
  }
  // Damaged lines in the middle are skipped too.
  ASSERT_TRUE(fs::WriteFile(RecordPath(), "garbage\r\n\t\t\t\t\t\t\r\n"));
  EXPECT_TRUE(ReadPublishRecord(RecordPath()).empty());
  EXPECT_TRUE(ReadPublishRecord(Gb("/no/such/record.txt")).empty());
}

TEST_F(PublishRecordTest, FileNamesStayPlainNamesAndKeepLabelsApart) {
  struct Case {
    std::string label;
    std::string name;  // empty: the label changed, only the shape is checked
  };
  const Case cases[] = {
      {"www.example.com(admin)", "www.example.com(admin).txt"},
      {"站点.中国(编辑)", "站点.中国(编辑).txt"},
      {"../../etc/passwd(x)", ""},
      {"a/b\\c(x)", ""},
      {"..", ""},
      {"", ""},
      {"127.0.0.1:8080(admin)", ""},
      {std::string(300, 'a'), ""},
  };
  std::set<Text> names;
  for (const Case& c : cases) {
    const Text label = Utf8ToGb(c.label);
    const Text name = PublishRecordFileName(label);
    SCOPED_TRACE(c.label);
    names.insert(name);
    if (!c.name.empty()) {
      EXPECT_EQ(name, Utf8ToGb(c.name));
    }
    EXPECT_EQ(name.find('/'), Text::npos);
    EXPECT_EQ(name.find(':'), Text::npos);
    EXPECT_NE(name.front(), '.');
    EXPECT_LE(fs::NativePath(name).size(), 200u);
    EXPECT_EQ(fs::FileNameOf(fs::JoinPath(Gb("/dir"), name)), name);
  }
  EXPECT_EQ(names.size(), std::size(cases));
  // Labels that differ only in a replaced character get files of their own.
  EXPECT_NE(PublishRecordFileName("a:b(x)"), PublishRecordFileName("a_b(x)"));
  EXPECT_NE(PublishRecordFileName("a:b(x)"), PublishRecordFileName("a*b(x)"));
  // A GB18030 trail byte that is '\' or '|' belongs to its character.
  const Text gbWithBackslashTrail = std::string("\x81\x5c") + "(x)";
  EXPECT_EQ(PublishRecordFileName(gbWithBackslashTrail), gbWithBackslashTrail + ".txt");
}

TEST_F(PublishRecordTest, NoteOfAPostOnItsWayOutlivesTheRunUntilRecorded) {
  const Text a = ContentHash("甲"), b = ContentHash("乙");
  {
    PublishRecord died;
    died.Open(dir_.Path(), Label());
    died.MarkSending(a, Gb("甲文"));
  }  // died before the answer
  {
    PublishRecord next;
    next.Open(dir_.Path(), Label());
    EXPECT_EQ(next.MaybeSent(a), Gb("甲文"));
    EXPECT_EQ(next.MaybeSent(b), "");
    next.MarkSending(b, Gb("乙文"));  // another post first; it dies too
  }
  PublishRecord third;
  third.Open(dir_.Path(), Label());
  EXPECT_EQ(third.MaybeSent(a), Gb("甲文"));
  EXPECT_EQ(third.MaybeSent(b), Gb("乙文"));
  ASSERT_TRUE(third.Append(PublishRecordLine{{}, "/x/a.txt", 2, a, Gb("甲文"), "", 1}));
  EXPECT_EQ(third.MaybeSent(a), "");  // recorded: nothing is on its way any more
  third.MarkSending(ContentHash("丙"), Gb("丙文"));
  PublishRecord fourth;
  fourth.Open(dir_.Path(), Label());
  EXPECT_EQ(fourth.MaybeSent(a), "");
  EXPECT_EQ(fourth.MaybeSent(b), Gb("乙文"));
}

// A refused post's note is withdrawn for this record and later opens; a
// note written in this run is seen at once, as the next pass needs it.
TEST_F(PublishRecordTest, WithdrawnNotesStayWithdrawnAndNewNotesAreSeenAtOnce) {
  const Text a = ContentHash("甲"), b = ContentHash("乙");
  {
    PublishRecord run;
    run.Open(dir_.Path(), Label());
    ASSERT_TRUE(run.MarkSending(a, Gb("甲文")));
    EXPECT_EQ(run.MaybeSent(a), Gb("甲文"));
    ASSERT_TRUE(run.MarkSending(b, Gb("乙文")));
    ASSERT_TRUE(run.Withdraw(a));
    EXPECT_EQ(run.MaybeSent(a), "");
  }
  PublishRecord next;
  next.Open(dir_.Path(), Label());
  EXPECT_EQ(next.MaybeSent(a), "");
  EXPECT_EQ(next.MaybeSent(b), Gb("乙文"));
}

// The time a post's answer was lost outlives the run with its note (also
// when the file is tidied at the next open), and a new post of the same
// content starts without one.
TEST_F(PublishRecordTest, TimeOfALostAnswerIsKeptWithItsNoteAcrossOpens) {
  test::TestClock clock;
  const Text a = ContentHash("甲"), b = ContentHash("乙"), c = ContentHash("丙");
  std::int64_t lostAt = 0;
  {
    PublishRecord run;
    run.Open(dir_.Path(), Label());
    ASSERT_TRUE(run.MarkSending(a, Gb("甲文")));
    ASSERT_TRUE(run.MarkSending(b, Gb("乙文")));
    ASSERT_TRUE(run.MarkSending(c, Gb("丙文")));
    lostAt = clock.WallMs();
    ASSERT_TRUE(run.MarkLost(a));
    EXPECT_EQ(run.LostAt(a), lostAt);
    EXPECT_EQ(run.LostAt(b), 0);
    ASSERT_TRUE(run.Withdraw(c));  // tidied away at the next open
  }
  clock.Advance(5000);
  {
    PublishRecord next;
    next.Open(dir_.Path(), Label());
    EXPECT_EQ(next.MaybeSent(a), Gb("甲文"));
    EXPECT_EQ(next.LostAt(a), lostAt);
    EXPECT_EQ(next.LostAt(b), 0);  // a run that died with the post out keeps no time
    EXPECT_EQ(next.MaybeSent(c), "");
  }
  {
    PublishRecord third;
    third.Open(dir_.Path(), Label());
    EXPECT_EQ(third.LostAt(a), lostAt);
    ASSERT_TRUE(third.MarkSending(a, Gb("甲文")));  // posted once more
    EXPECT_EQ(third.LostAt(a), 0);
  }
  PublishRecord fourth;
  fourth.Open(dir_.Path(), Label());
  EXPECT_EQ(fourth.MaybeSent(a), Gb("甲文"));
  EXPECT_EQ(fourth.LostAt(a), 0);
}

// Records written under an entry's former name are read (never written):
// what went out before the names changed is still held.
TEST_F(PublishRecordTest, RecordUnderTheFormerNameIsStillRead) {
  const PublishRecordLine earlier = Line("第一篇", "正文一");
  const Text pending = ContentHash("乙");
  {
    PublishRecord former;
    former.Open(dir_.Path(), Label());
    ASSERT_TRUE(former.Append(earlier));
    ASSERT_TRUE(former.MarkSending(pending, Gb("乙文")));
  }
  const Text name = Gb("127.0.0.1:8080 admin http 管理员");
  PublishRecord record;
  record.Open(dir_.Path(), name, false, Label());
  EXPECT_TRUE(record.Holds(earlier.hash));
  EXPECT_EQ(record.MaybeSent(pending), Gb("乙文"));
  ASSERT_TRUE(record.Append(Line("第二篇", "正文二")));
  EXPECT_EQ(ReadPublishRecord(RecordPath()), (std::vector<PublishRecordLine>{earlier}));
  EXPECT_NE(record.path(), RecordPath());
}

// A folder that cannot be made fails the note and the line, and says why.
TEST_F(PublishRecordTest, RecordFolderThatIsAFileFailsWithItsReason) {
  dir_.Write("发布记录", "not a folder");
  PublishRecord record;
  record.Open(dir_.Path(), Label());
  EXPECT_FALSE(record.MarkSending(ContentHash("甲"), Gb("甲文")));
  EXPECT_FALSE(record.Append(Line("第一篇", "正文一")));
  EXPECT_NE(record.LastError().find(PublishRecordFolder(dir_.Path())), std::string::npos) << record.LastError();
  EXPECT_GT(record.LastError().size(), PublishRecordFolder(dir_.Path()).size() + 2);  // and the system's reason
}

}  // namespace
}  // namespace pm
