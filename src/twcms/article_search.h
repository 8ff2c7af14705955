#pragma once
// Finding a post on a TWCMS admin back end, to tell whether a post whose
// answer was lost, or whose alias the site found taken, reached the site.
//
// TWCMS 2.0 searches its article list with a filtered keyword (only spaces,
// ASCII letters, digits, "_", CJK U+4E00-U+9FA5, kana and Hangul stay) as
// "title LIKE '%keyword%'", 20 rows a page, newest first; it stores a title
// cut to 80 characters and shows it followed by flag marks (" [图片]",
// " [推荐]", ...). A title alone does not say which post a row is, so a row
// whose title is the post's counts only when its edit page holds the
// content that was sent.
#include <cstdint>

#include "platform/text.h"
#include "twcms/admin_session.h"

namespace pm {

enum class ArticleSearch {
  Found,       // a row has the title and its edit page the content
  NotFound,    // the lists were read and no row is this post
  Unreadable,  // no answer, or an answer that is no article list or edit page
};

// A row of an admin article list: the id of its edit link and the text of
// each of its cells.
struct ListedArticle {
  int id = 0;
  TextList cells;
};

// What an article list page says: its rows with an edit link ("暂无内容"
// and header rows are none); false when the page is no article list (no
// table row and no "暂无内容").
bool ReadArticleList(const Text& page, std::vector<ListedArticle>& rows);

// The title as the site keeps it: cut to 80 characters, blanks trimmed.
Text StoredTitle(const Text& title);
// The keyword to search for `title` with: the filtered stored title when it
// is a part of the stored title, else the longest run of characters the
// filter keeps; empty when none is kept.
Text SearchKeyword(const Text& title);
// True when a list cell shows `storedTitle`: the cell's text is the title,
// or the title followed only by flag marks.
bool CellShowsTitle(const Text& cell, const Text& storedTitle);
// The content of an edit page's "content" field with its HTML escaping
// undone; false when the page has no such field.
bool EditPageContent(const Text& page, Text& content);
// What two contents are compared by: the text outside tags, references
// decoded, every blank dropped, so a site that rewrites image addresses or
// spacing still shows the same post.
Text ContentFingerprint(const Text& html);

struct ArticleLookup {
  ArticleSearch result = ArticleSearch::NotFound;
  int articleId = 0;  // the post's id when Found
  int newestId = 0;   // the highest id any list row showed
  int requests = 0;   // requests made
};

// Looks for the post of `title` and `content` on the site through the
// session's engine and access method: the keyword search (SearchKeyword),
// or, when no character of the title can be searched for, the list of
// `categoryId`. Further pages are read while the page was full and its rows
// are newer than `olderThanId` (the newest id known before the post was
// sent; 0: unknown, then at most five pages); every row whose title is the
// post's has its edit page read until one holds the content.
ArticleLookup FindPostedArticle(AdminSession& session, const Text& title, const Text& content, int categoryId,
                                int olderThanId = 0);

}  // namespace pm
