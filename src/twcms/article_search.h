#pragma once
// Looking an article up by its title in a TWCMS admin back end, to tell
// whether a post whose answer was lost reached the site.
//
// The admin article list, searched by keyword, lists the articles whose title
// contains the keyword, newest first, 20 a page. Only the first page is read:
// a post that has just gone out is among the newest.
#include "platform/text.h"
#include "twcms/admin_session.h"

namespace pm {

enum class ArticleSearch {
  Found,       // a row of the list has exactly this title
  NotFound,    // the list was read and no row has it
  Unreadable,  // no answer, or an answer that is no article list
};

// What the search page says about `title`: each table row's cells, with their
// tags removed, the five references that HTML escaping makes ("&amp;" "&lt;"
// "&gt;" "&quot;" "&#039;") decoded and blanks trimmed, are compared with the
// title exactly. A page without any table row is Unreadable.
ArticleSearch TitleInArticleList(const Text& page, const Text& title);

// GET of the search page for `title` (percent-encoded in the site encoding)
// through the session's engine and access method, then
// TitleInArticleList. An empty title is never looked up: NotFound.
ArticleSearch FindArticleByTitle(AdminSession& session, const Text& title);

}  // namespace pm
