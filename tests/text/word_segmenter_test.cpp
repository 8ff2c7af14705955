/*
 * Checks keyword picking in GB18030 text: a text goes in, and its most frequent dictionary words
 * come back joined by commas. Expected values are written partly by hand and partly computed by
 * ReferenceTopWords, a slow search that the indexed segmenter must agree with on random and
 * ordinary texts. Several tests share the one segmenter from Instance() with the built-in word
 * list, while others build their own from a small dictionary. The last two tests call it from
 * several threads, and from a thread that must keep handling events while it waits.
 */
#include "text/word_segmenter.h"

#include <gtest/gtest.h>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "platform/charset.h"
#include "platform/gbtext.h"

namespace pm {
namespace {

// Splitting " ab cd " gives an empty piece, ab, cd and another empty piece, and the two ends are
// dropped. Without the outer spaces real words would be lost, so the caller asserts both before it
// comes here.
TextList DictionaryWords(std::string_view dictionary) {
  TextList words = Split(dictionary, " ");
  return TextList(words.begin() + 1, words.end() - 1);  // the text begins and ends with a space
}

// The keyword rule done the slow, literal way: tags removed one by one from the
// end, entities replaced pass by pass, and at each character a plain search of
// the dictionary text for the two-character window.
Text ReferenceTopWords(std::string_view dictionary, Text text, int n) {
  if (n < 1) n = 5;
  // Going from the last "<" to the first lets an inner tag vanish before the outer one is closed:
  // "中<a<b>c>华" becomes "中<ac>华", then "中华". A "<" with no ">" after it stays in the text. The
  // loop must stop at position 0, because 0 - 1 would wrap to npos and start again from the end.
  for (std::size_t from = Text::npos;;) {
    std::size_t open = text.rfind('<', from);
    if (open == Text::npos) break;
    std::size_t close = text.find('>', open);
    if (close != Text::npos) text.erase(open, close - open + 1);
    if (open == 0) break;
    from = open - 1;
  }
  // The order of the passes shows in the result, since a removal can join up a new entity.
  // "&l&nbsp;t;" disappears completely because &lt; comes after &nbsp;, but "&nb&lt;sp;" ends as
  // "&nbsp;", whose pass is already over.
  static const char* entities[] = {
      "&ndash;",  "&mdash;",  "&ldquo;", "&rdquo;", "&nbsp;",   "&lt;",    "&gt;",    "&quot;",  "&times;", "&divide;",
      "&middot;", "&hellip;", "&lsquo;", "&rsquo;", "&permil;", "&prime;", "&Prime;", "&larr;",  "&uarr;",  "&rarr;",
      "&darr;",   "&radic;",  "&prop;",  "&infin;", "&ang;",    "&and;",   "&or;",    "&cap;",   "&cup;",   "&int;",
      "&there4;", "&sim;",    "&asymp;", "&ne;",    "&equiv;",  "&le;",    "&ge;",    "&oplus;", "&perp;",  "&amp;"};
  for (const char* entity : entities) {
    Text out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = FindNoCase(text, entity, pos)) != Text::npos; pos = hit + std::strlen(entity))
      out.append(text, pos, hit - pos);
    text = out + text.substr(pos);
  }
  // Lower case serves for matching only. Offsets found here are used on the original text too, so
  // both must keep the same length.
  const Text lower = ToLowerAscii(text);
  std::vector<std::size_t> starts;  // first byte of every character; CR LF is one
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    unsigned char b = static_cast<unsigned char>(text[i]);
    i += (b >= 0x80 || (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) && i + 1 < text.size() ? 2 : 1;
  }
  // The end of the text closes the list, so the start of the character after the last one can be
  // read as well. For "a", CR LF and "中" the list is 0, 1, 3, 5.
  starts.push_back(text.size());
  TextList found;
  for (std::size_t t = 0; t + 1 < starts.size();) {
    std::size_t windowEnd = starts[std::min(t + 2, starts.size() - 1)];
    std::string_view window(lower.data() + starts[t], windowEnd - starts[t]);
    std::size_t hitEnd = 0;
    if (window != " ") {
      for (std::size_t at = dictionary.find(window); at != std::string_view::npos;
           at = dictionary.find(window, at + 1)) {
        // A hit counts only where a word begins, right after a space. At 0 stands the dictionary's
        // opening space, which has nothing before it.
        if (at == 0 || dictionary[at - 1] != ' ') continue;
        std::string_view word = dictionary.substr(at, dictionary.find(' ', at) - at);
        // The window only proposes a word; here the whole word must match the text. As the
        // dictionary is sorted longest first, the first word that passes is also the longest, so
        // the search can stop.
        if (starts[t] + word.size() > lower.size() || lower.compare(starts[t], word.size(), word) != 0) continue;
        hitEnd = starts[t] + word.size();
        break;
      }
    }
    if (hitEnd == 0) {
      ++t;
      continue;
    }
    // Taken from the original text, so "Windows" and "WINDOWS" match the same entry but are
    // counted apart. The scan then goes on behind the word, so found words never overlap.
    found.push_back(text.substr(starts[t], hitEnd - starts[t]));
    while (starts[t] < hitEnd) ++t;
  }
  std::vector<std::pair<Text, int>> ranking;
  while (!found.empty()) {
    // A copy, because the erase below removes the very element it came from.
    Text word = found.front();
    int count = static_cast<int>(std::count(found.begin(), found.end(), word));
    std::erase(found, word);
    // Inserting before the first entry with an equal or smaller count puts the later newcomer
    // ahead on a tie. For A B A C B the ranking grows from A2 to B2 A2 and then to B2 A2 C1.
    auto at = std::find_if(ranking.begin(), ranking.end(), [&](const auto& e) { return e.second <= count; });
    ranking.insert(at, {word, count});
  }
  Text result;
  for (int k = 0; k < n && k < static_cast<int>(ranking.size()); ++k) {
    if (k) result += ",";
    result += ranking[k].first;
  }
  return result;
}

// A GB18030 dictionary in the built-in form from UTF-8 words, longest first.
Text MakeDictionary(std::vector<const char*> words) {
  TextList gb;
  for (const char* w : words) gb.push_back(Gb(w));
  // Sorted by bytes, not characters: "中华" (4 bytes) comes after "win98" (5). Words of equal size
  // keep the order in which they were given.
  std::stable_sort(gb.begin(), gb.end(), [](const Text& a, const Text& b) { return a.size() > b.size(); });
  Text out = " ";
  for (const Text& w : gb) out += w + " ";
  return out;
}

std::string U(const Text& gb) { return GbToUtf8(gb); }

TEST(Dictionary, BuiltInListHasTheExpectedForm) {
  std::string_view dictionary = WordSegmenter::BuiltInDictionary();
  ASSERT_GT(dictionary.size(), 200000u);
  ASSERT_EQ(dictionary.front(), ' ');
  ASSERT_EQ(dictionary.back(), ' ');
  TextList words = DictionaryWords(dictionary);
  EXPECT_GT(words.size(), 39000u);
  EXPECT_LT(words.size(), 42000u);
  ASSERT_GE(words.size(), 4u);
  EXPECT_EQ(U(words[0]), "中央人民广播电台");
  EXPECT_EQ(U(words[1]), "燕雀安知鸿鹄之志");
  // Gives the word's index, or words.size() when it is missing, which fails the comparisons in the
  // loop below.
  auto at = [&](const char* w) { return std::find(words.begin(), words.end(), Gb(w)) - words.begin(); };
  EXPECT_LT(at("燕雀安知鸿鹄之志"), at("中华人民共和国"));
  EXPECT_LT(at("中华人民共和国"), at("工商行政管理局"));
  for (const char* w : {"工商行政管理局", "windows", "gdp总值", "1949年", "9.11", "c++", "经济", "发展"})
    EXPECT_LT(at(w), static_cast<std::ptrdiff_t>(words.size())) << w;

  std::set<Text> seen;
  std::size_t previous = words.front().size();
  for (const Text& w : words) {
    ASSERT_FALSE(w.empty()) << "two spaces in a row";
    // Matching takes the first word that fits, so a short word ahead of a longer one with the same
    // beginning would hide it.
    EXPECT_LE(w.size(), previous) << U(w) << " breaks the longest-first order";
    previous = w.size();
    std::size_t chars = CharCount(w);
    // The lower bound matters to the search: it looks up two characters at a time and would miss a
    // word of one.
    EXPECT_TRUE(chars >= 2 && chars <= 8) << U(w);
    // Texts are lowered before they are compared, so an entry with a capital letter could never
    // match.
    EXPECT_EQ(ToLowerAscii(w), w) << U(w);
    EXPECT_TRUE(seen.insert(w).second) << U(w) << " twice";
    EXPECT_EQ(Utf8ToGb(GbToUtf8(w)), w);
  }
}

TEST(TopWords, RanksByCountThenLaterFirstOccurrence) {
  WordSegmenter& s = WordSegmenter::Instance();
  // A B A C B: A and B occur twice, B first occurred later and ranks higher.
  Text text = Gb("经济，发展。经济！文化；发展");
  EXPECT_EQ(U(s.TopWords(text, 5)), "发展,经济,文化");
  EXPECT_EQ(U(s.TopWords(text, 2)), "发展,经济");
  EXPECT_EQ(U(s.TopWords(text, 1)), "发展");
  // Below 1 means 5.
  Text seven = Gb("经济，发展，文化，社会，历史，科学，教育");
  // Each word occurs once, so the ranking is simply the text's order reversed, cut after five.
  for (int n : {0, -3}) EXPECT_EQ(U(s.TopWords(seven, n)), "教育,科学,历史,社会,文化") << n;
  EXPECT_EQ(U(s.TopWords(seven, 100)), "教育,科学,历史,社会,文化,发展,经济");
}

TEST(TopWords, CleansAndMatchesLongestWords) {
  WordSegmenter& s = WordSegmenter::Instance();
  struct Case {
    const char* in;
    const char* expected;
  } cases[] = {
      {"中华人民共和国。", "中华人民共和国"},    // the whole word, not 中华 or 人民
      {"中华<br>人民共和国", "中华人民共和国"},  // the tag goes first, the word joins up
      {"<p class=\"x\">中华</p><b>人民共和国</B>", "中华人民共和国"},
      {"中华&nbsp;人民&AMP;共和国", "中华人民共和国"},
      {"中<a<b>c>华", "中华"},  // nested: the inner tag goes first, then the outer joins up
      {"中华 人民共和国", "人民共和国,中华"},
      {"Windows，windows，WINDOWS，Windows", "Windows,WINDOWS,windows"},  // spellings count apart
      {"用GDP总值衡量", "衡量,GDP总值"},
      {"，。！abc 123 ", ""},
      {"", ""},
      {"<中华人民共和国>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(U(s.TopWords(Gb(c.in), 5)), c.expected) << c.in;
}

TEST(TopWords, TrailBytesThatLookLikeLettersAreNotFolded) {
  // 丄 is 81 41: its trail byte is "A". Folding it would turn the text's
  // character into 81 61, another character, and count both words as one.
  const Text upperTrail = "\x81\x41";
  const Text lowerTrail = "\x81\x61";
  WordSegmenter s(" " + upperTrail + upperTrail + " " + lowerTrail + lowerTrail + " ");
  EXPECT_EQ(s.TopWords(upperTrail + upperTrail + "," + upperTrail + upperTrail + "," + lowerTrail + lowerTrail, 5),
            upperTrail + upperTrail + "," + lowerTrail + lowerTrail);
}

TEST(TopWords, IndexFindsWhatThePlainSearchFinds) {
  // Many entries share their first two characters, such as 中华, 中华人民 and 中华人民共和国, so the index has
  // to choose among several candidates of different length.
  const Text dictionary =
      MakeDictionary({"中华人民共和国", "中华人民", "人民共和国", "共和国", "中华", "人民", "共和", "和国", "国家",
                      "大国", "windows", "win98", "9.11", "c++", "gdp总值", "1949年", "年代"});
  WordSegmenter s(dictionary);
  const std::vector<Text> pieces = {Gb("中"),
                                    Gb("华"),
                                    Gb("人"),
                                    Gb("民"),
                                    Gb("共"),
                                    Gb("和"),
                                    Gb("国"),
                                    Gb("家"),
                                    Gb("大"),
                                    Gb("年"),
                                    Gb("代"),
                                    Gb("中华"),
                                    Gb("人民共和国"),
                                    Gb("，"),
                                    "WIN",
                                    "Win",
                                    "dows",
                                    "98",
                                    "9",
                                    ".",
                                    "11",
                                    "C",
                                    "++",
                                    "GDP",
                                    Gb("总值"),
                                    "1949",
                                    "<br>",
                                    "<",
                                    ">",
                                    "&nbsp;",
                                    "&AMP;",
                                    "&",
                                    "nbsp;",
                                    " ",
                                    "\r\n",
                                    "\r",
                                    "\n",
                                    "\x81\x41",
                                    "\xB0"};
  // With a fixed seed the standard generator gives the same sequence on every run, so a failing
  // round can be repeated.
  std::mt19937 rng(20240517);
  for (int round = 0; round < 3000; ++round) {
    Text text;
    int length = 1 + static_cast<int>(rng() % 40);
    for (int k = 0; k < length; ++k) text += pieces[rng() % pieces.size()];
    // Ranges from -1 to 6, so the default for values below 1 is exercised too.
    int n = static_cast<int>(rng() % 8) - 1;
    ASSERT_EQ(s.TopWords(text, n), ReferenceTopWords(dictionary, text, n)) << U(text) << " n=" << n;
  }

  // The built-in list on ordinary prose.
  const Text prose =
      Gb("中华人民共和国国务院新闻办公室今天举行新闻发布会，介绍国民经济和社会发展情况。"
         "<p>国家统计局表示，经济运行总体平稳，Windows 用户和 GDP总值 都在增长。</p>"
         "发展是第一要务，人才是第一资源，创新是第一动力。经济发展&nbsp;稳中向好。");
  EXPECT_EQ(WordSegmenter::Instance().TopWords(prose, 8),
            ReferenceTopWords(WordSegmenter::BuiltInDictionary(), prose, 8));
}

TEST(TopWords, CallersOnSeveralThreadsTakeTurns) {
  const Text text = Gb("经济，发展。经济！文化；发展");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 6; ++k)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        if (TopWords(text, 2) != Gb("发展,经济")) ++wrong;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST(TopWords, WaitingOnTheWindowThreadProcessesEvents) {
  // A worker holds the segmenter with a long text; the window's thread asks
  // meanwhile and must keep handling its events while it waits.
  Text big;
  // The text grows to at least 24 MiB, to keep the worker busy until the call below arrives. If
  // the worker finished first, that call would have nothing to wait for and the timer might not
  // fire.
  const Text sentence = Gb("国家统计局表示，经济运行总体平稳，就业形势保持稳定。");
  while (big.size() < (24u << 20)) big += sentence;
  WordSegmenter& s = WordSegmenter::Instance();
  // Written by the worker and read here only after join, so it needs no lock.
  Text workerResult;
  std::thread worker([&] { workerResult = s.TopWords(big, 1); });
  while (!s.Busy()) std::this_thread::yield();
  bool fired = false;
  // A zero timer fires only when events are processed. Nothing else in this test runs an event
  // loop, so the flag can be set only from inside the waiting TopWords call.
  QTimer::singleShot(0, [&] { fired = true; });
  EXPECT_EQ(U(s.TopWords(Gb("经济，发展，经济"), 1)), "经济");
  worker.join();
  EXPECT_TRUE(fired);
  EXPECT_FALSE(workerResult.empty());
}

}  // namespace
}  // namespace pm
