#pragma once
// One article step of a site: the next article file, at random, becomes one
// post. The step has stages, so the synchronous mode can make one site's
// next article ready, and book the one before, while a post is on its way:
// PrepareArticle (local work only), ArticleIsDue (a last look at its turn),
// SendArticle (the site's requests) and BookArticle (counting, logging,
// pacing); SettleUnsentArticle for an article that does not go out.
#include <cstdint>

#include "platform/text.h"
#include "run/run_state.h"
#include "twcms/publish.h"

namespace pm {

// An article taken from a site's files and made into its post, not sent yet.
struct PreparedArticle {
  enum class Kind {
    None,       // the site takes no more articles (not enabled, or finished)
    EndOfSite,  // its files are used up, or the run or the site was stopped
    Missing,    // the file could not be read or holds no text
    Post,       // `draft` is to go out
  };
  Kind kind = Kind::None;
  // Missing only: the file could not be opened for want of file descriptors.
  bool outOfDescriptors = false;
  ArticleFile file;
  std::int64_t size = 0;  // of the file's bytes
  Text hash;              // ContentHash of the file's bytes
  Text title;             // the title as the failure line names it
  Text alias;             // the alias the program chose; suffixes go after it
  ArticleDraft draft;
  // The draft's post made ready ahead (a draft with a thumbnail uploads it
  // first, so its post is made when it is sent); only for its first post.
  EncodedArticlePost post;
  bool encoded = false;
  // Lines of the article not logged yet: those of the files passed over
  // because the site's record holds them, and, while `holdLines` is set, the
  // lines of its sending. They are logged when the article is booked or
  // settled, so the log keeps the order of the steps whatever thread made them.
  TextList lines;
  bool holdLines = false;
  // Its pending note is written already (NoteBeforeItsTurn): no other note
  // of its content was open then.
  bool noted = false;
};

// Takes the site's next file (passing over those its record holds when the
// site skips published files) and builds the post from it and the site's
// settings. Touches only the site's own state, never logs and sends nothing.
PreparedArticle PrepareArticle(RunContext& run, int position);

// A last look at the article's turn: not due when the site has finished,
// or the run or the site was stopped since (it becomes EndOfSite), or it was
// made ready `ahead` of its turn and its file has gone since (another site
// deleted it after posting it; Missing, as it would have been read only now).
// Logs nothing. True when it is to be sent.
bool ArticleIsDue(RunContext& run, int position, PreparedArticle& article, bool ahead);

// For an article handed over to go after posts still under way: writes its
// pending note now, unless a note of its content is open already (the post
// then asks the site first, as always), so the post itself goes out the
// moment its turn comes. A note that cannot be written stops the site.
void NoteBeforeItsTurn(RunContext& run, int position, PreparedArticle& article);

// An article that is not sent: its note withdrawn when NoteBeforeItsTurn
// wrote one, its lines, then the end of the site or the line of the missing
// file.
void SettleUnsentArticle(RunContext& run, int position, PreparedArticle& article);

// Logs the lines the article holds and clears them.
void LogHeldLines(RunContext& run, int position, PreparedArticle& article);
// The same for an article being sent on another thread, whose lines from
// now on are logged as they come (a wait for the site shows while it lasts).
void ReleaseHeldLines(RunContext& run, int position, PreparedArticle& article);

// Publishes the article (with repeats when the retry box is ticked, alias
// suffixes, and a search of the site where an answer may hide a stored post)
// and deletes the published file when asked to; a preview logs it instead.
// Runs on any thread, as long as no other thread works on the same site
// meanwhile. True when the article is on the site.
bool SendArticle(RunContext& run, int position, PreparedArticle& article);

// Logs the article's held lines, writes the record line of a published
// article, counts and logs the outcome, applies the quota and, unless
// `synchronous`, pauses. False only when the site has now failed five
// publishes in a row.
bool BookArticle(RunContext& run, int position, PreparedArticle& article, bool published, bool synchronous);

// The whole step on the calling thread; false as BookArticle.
bool PublishNextArticle(RunContext& run, int position, bool synchronous);

}  // namespace pm
