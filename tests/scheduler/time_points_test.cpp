// Time texts, the time-points file and which point a tick finds due.
#include "scheduler/time_points.h"

#include <gtest/gtest.h>

#include "platform/charset.h"
#include "scheduler/due_points.h"
#include "support/temp_program_dir.h"

namespace pm {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TimePoint and not move into the unnamed one below. The text is converted to UTF-8 to keep
// failure messages readable.
void PrintTo(const TimePoint& p, std::ostream* os) {
  *os << "{\"" << GbToUtf8(p.text) << "\", " << p.value << ", " << (p.ticked ? "ticked" : "unticked") << "}";
}

namespace {

constexpr int H = 3600, M = 60;

// Hours and minutes are required and seconds optional, each with one or two digits and within the
// range of a clock. Blanks around the text are dropped, but anything else left over makes it
// unreadable. "8:3:5" is 8 * 3600 + 3 * 60 + 5 = 28985.
TEST(TimeOfDay, AcceptsOneOrTwoDigitFieldsWithOptionalSeconds) {
  struct Case {
    const char* text;
    int second;  // -1: unreadable
  };
  const Case cases[] = {
      {"12:12:12", 12 * H + 12 * M + 12},
      {"8:30", 8 * H + 30 * M},
      {"08:30:00", 8 * H + 30 * M},
      {"8:3:5", 8 * H + 3 * M + 5},
      {"0:0", 0},
      {"23:59:59", 23 * H + 59 * M + 59},
      {" 7:05 ", 7 * H + 5 * M},
      {"\t7:05:01", 7 * H + 5 * M + 1},
      {"24:00", -1},
      {"12:60", -1},
      {"12:00:60", -1},
      {"8", -1},
      {"8:", -1},
      {"8:30:", -1},
      {":30", -1},
      {"008:30", -1},
      {"8:030", -1},
      {"8:30:00:00", -1},
      {"8.30", -1},
      {"8:30 PM", -1},
      {"-1:30", -1},
      {"", -1},
      {"八点半", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<int> got = ReadTimeOfDay(Gb(c.text));
    if (c.second < 0) {
      EXPECT_FALSE(got.has_value());
    } else {
      // This has to be an ASSERT: reading an empty optional on the next line would be undefined
      // behaviour.
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.second);
    }
  }
}

// The text is stored as it stands, even when it is no time of day, so that what the user typed
// survives writing and reading. The last line ends in CRLF as well, and an empty list gives an
// empty file.
TEST(TimePointsFile, WritesEveryLineWithCrLf) {
  const TimePointList points = {{"08:30:00", 0, true}, {Gb("晚班"), 7, false}};
  EXPECT_EQ(FormatTimePoints(points), Gb("08:30:00||0||真\r\n晚班||7||假\r\n"));
  EXPECT_EQ(FormatTimePoints({}), "");
  EXPECT_EQ(ParseTimePoints(FormatTimePoints(points)), points);
}

// Reading is lenient: no line with content is dropped, and missing or bad fields fall back to the
// value 0 and to ticked. A number too large for the value becomes 0 as a whole, neither clamped
// nor cut to its leading digits, and "12x" likewise gives 0, not 12. Fields after the third are
// ignored.
TEST(TimePointsFile, ReadingRules) {
  struct Case {
    const char* name;
    const char* content;
    TimePointList expected;  // texts in UTF-8, converted below
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"no separators: a ticked point", "08:00:00\r\n", {{"08:00:00", 0, true}}},
      {"only exactly 假 unticks",
       "a||1||假\r\nb||2||真\r\nc||3||否\r\nd||4||\r\n",
       {{"a", 1, false}, {"b", 2, true}, {"c", 3, true}, {"d", 4, true}}},
      {"missing and extra fields", "a||5\r\nb||6||假||x||y\r\n", {{"a", 5, true}, {"b", 6, false}}},
      {"value that is no number",
       "a||x||真\r\nb||12x||真\r\nc||-3||真\r\nd||99999999999||真\r\n",
       {{"a", 0, true}, {"b", 0, true}, {"c", -3, true}, {"d", 0, true}}},
      {"empty lines skipped, last line unterminated", "\r\n\r\na||0||真\r\n\r\nb", {{"a", 0, true}, {"b", 0, true}}},
      {"bare LF breaks lines too", "a||0||假\nb||0||真\n", {{"a", 0, false}, {"b", 0, true}}},
      {"empty text kept", "||0||真\r\n", {{"", 0, true}}},
      // 東 ends in the byte "|": with the "|" after it there are two such bytes
      // in a row, yet no separator.
      {"separator found by characters", "東|8:30||1||假\r\n", {{"東|8:30", 1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimePointList expected = c.expected;
    for (TimePoint& p : expected) p.text = Gb(p.text);
    EXPECT_EQ(ParseTimePoints(Gb(c.content)), expected);
  }
}

TEST(TimePointsFile, RoundTripThroughTheProgramDirectory) {
  test::TempProgramDir dir("pm-timepoints");
  ASSERT_TRUE(dir.Ok());
  const Text programDir = dir.Path();

  EXPECT_TRUE(ReadTimePointsFile(programDir).empty());  // missing file
  const TimePointList points = {{"8:30", 0, true}, {Gb("東|8:30"), 3, false}, {"23:00:00", 0, true}};
  ASSERT_TRUE(WriteTimePointsFile(programDir, points));
  EXPECT_EQ(TimePointsPath(programDir), programDir + "/" + Gb("时间点.计划任务"));
  EXPECT_TRUE(dir.Exists("时间点.计划任务"));
  EXPECT_EQ(ReadTimePointsFile(programDir), points);
  // Writing an empty list over the three points must leave none behind, which shows that the file
  // is replaced and not added to.
  ASSERT_TRUE(WriteTimePointsFile(programDir, {}));
  EXPECT_TRUE(ReadTimePointsFile(programDir).empty());
}

// Local seconds of a day and a time: day 20000 is in 2024.
std::int64_t At(int day, int h, int m, int s) { return std::int64_t{day} * kSecondsPerDay + h * H + m * M + s; }

// The span leaves out its start and includes its end. As each tick starts where the previous one
// stopped, a point is found once even if the ticks come late. A span that is empty or runs
// backwards holds nothing, so setting the clock back does not fire a point again by itself.
TEST(DuePoints, APointIsDueInTheSpanSinceThePreviousTick) {
  const int point = 8 * H + 30 * M;  // 08:30:00
  struct Case {
    const char* name;
    std::int64_t from, to;
    bool due;
  };
  const Case cases[] = {
      {"tick on the second", At(5, 8, 29, 59), At(5, 8, 30, 0), true},
      {"late tick jumps over it", At(5, 8, 29, 59), At(5, 8, 30, 1), true},
      {"previous tick was on it", At(5, 8, 30, 0), At(5, 8, 30, 1), false},
      {"span before it", At(5, 8, 29, 58), At(5, 8, 29, 59), false},
      {"clock set back", At(5, 8, 30, 5), At(5, 8, 29, 0), false},
      {"no time passed", At(5, 8, 30, 0), At(5, 8, 30, 0), false},
      {"a whole day", At(5, 9, 0, 0), At(6, 9, 0, 0), true},
      {"long span, next day", At(5, 9, 0, 0), At(6, 8, 30, 0), true},
      {"long span ending before it", At(5, 9, 0, 0), At(6, 8, 29, 59), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DueInSpan(point, c.from, c.to), c.due);
  }
  // Across midnight the points on both sides are due.
  EXPECT_TRUE(DueInSpan(23 * H + 59 * M + 59, At(5, 23, 59, 58), At(6, 0, 0, 1)));
  // The span runs from 23:59:58 to 00:00:01, so it holds the seconds 23:59:59, 0 and 1, while
  // second 2 lies beyond its end. The points before and after midnight belong to different days,
  // and a test against one day alone would miss some of them.
  EXPECT_TRUE(DueInSpan(0, At(5, 23, 59, 58), At(6, 0, 0, 1)));
  EXPECT_TRUE(DueInSpan(1, At(5, 23, 59, 58), At(6, 0, 0, 1)));
  EXPECT_FALSE(DueInSpan(2, At(5, 23, 59, 58), At(6, 0, 0, 1)));
}

TEST(DuePoints, OnlyTickedReadablePointsCountAndTheFirstWins) {
  const TimePointList points = {
      {"8:30", 0, false},     // unticked
      {"8:30:60", 0, true},   // unreadable
      {"08:30:00", 0, true},  // first due
      {"8:30", 0, true},      // same time, later in the list
  };
  // The result is a position in the full list, with the unticked and unreadable points counted, so
  // the first due point is number 2 from zero.
  EXPECT_EQ(FirstDuePoint(points, At(1, 8, 29, 59), At(1, 8, 30, 0)), std::optional<std::size_t>(2));
  EXPECT_EQ(FirstDuePoint(points, At(1, 8, 30, 0), At(1, 8, 30, 1)), std::nullopt);
  // The span is a whole day, in which every time of day comes round once. Finding nothing
  // therefore shows that these two points are ignored, not merely out of range.
  EXPECT_EQ(FirstDuePoint({points[0], points[1]}, At(1, 0, 0, 0), At(2, 0, 0, 0)), std::nullopt);
}

// The tracker remembers the second up to which it has looked. Each Tick searches from there to the
// given time and then moves on, so Start has to set the first lower edge.
TEST(DuePoints, TrackerSeesEachSecondOnce) {
  const TimePointList points = {{"8:30", 0, true}};
  DueTracker tracker;
  tracker.Start(At(1, 8, 29, 58));
  EXPECT_FALSE(tracker.Tick(points, At(1, 8, 29, 59)));
  // The span from 8:29:59 to 8:30:01 still holds 8:30:00, although no tick fell on that second.
  EXPECT_TRUE(tracker.Tick(points, At(1, 8, 30, 1)));   // late, still due
  EXPECT_FALSE(tracker.Tick(points, At(1, 8, 30, 1)));  // a second tick in the same second
  EXPECT_FALSE(tracker.Tick(points, At(1, 8, 30, 2)));
  // SkipTo moves the remembered second without reporting anything. Without it the next tick would
  // look back as far as 8:30:02 on day 1 and find the 8:30 of day 2 due, long after the event.
  tracker.SkipTo(At(2, 8, 30, 5));  // a day passed unseen
  EXPECT_FALSE(tracker.Tick(points, At(2, 8, 30, 6)));
  EXPECT_TRUE(tracker.Tick(points, At(3, 8, 30, 0)));  // the next day
}

}  // namespace
}  // namespace pm

namespace pm {
namespace {

// The wait goes to the next point strictly after now, wrapping round to tomorrow when none is left
// today. At 13:00 that is 11 hours to midnight and 8:30 more, 19:30 in all. The unticked 20:00:00
// would have been nearer, at 7 hours, but does not count.
TEST(DuePoints, SecondsToTheNextTickedReadablePoint) {
  const TimePointList points = {{Gb("08:30"), 0, true}, {Gb("8.30"), 0, true}, {Gb("20:00:00"), 0, false},
                                {Gb("12:00:05"), 0, true}};
  const struct {
    int now;
    std::optional<int> wait;
  } cases[] = {
      {8 * 3600, 30 * 60},                       // today's 08:30
      {8 * 3600 + 30 * 60, 3 * 3600 + 30 * 60 + 5},  // 08:30 itself is past: 12:00:05 comes next
      {13 * 3600, 19 * 3600 + 30 * 60},          // only tomorrow's 08:30 is left
  };
  for (const auto& c : cases) EXPECT_EQ(SecondsToNextPoint(points, c.now), c.wait) << c.now;
  // Unticked or unreadable points are never due.
  EXPECT_EQ(SecondsToNextPoint({{Gb("8.30"), 0, true}, {Gb("09:00"), 0, false}}, 0), std::nullopt);
}

}  // namespace
}  // namespace pm
