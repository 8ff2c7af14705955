#pragma once
// Requests that change a site's content outside a publishing run: deleting
// articles and categories by id and creating categories. Each is judged by
// the marker of its answer; none logs or retries.
#include <cstdint>

#include "platform/text.h"
#include "twcms/admin_session.h"

namespace pm {

// The category of article `id` as its edit page names it (the cid of the
// page's image-upload address for that id); 0 when the page says the article
// does not exist, names no positive category id, or did not come.
std::int64_t ReadArticleCategory(AdminSession& session, std::int64_t id);

// Deletes article `id`. TWCMS strips an article's comments, attachments and
// tag links before it reads the category it was told, and lowers that
// category's count, so the article's own category is read first; without one
// no delete is sent. True when the site answered "删除成功！".
bool DeleteArticle(AdminSession& session, std::int64_t id);

// True when the site holds category `id`. TWCMS answers [] for a category it
// does not have and the category's record otherwise.
bool CategoryExists(AdminSession& session, std::int64_t id);

// Deletes category `id` when the site holds it (TWCMS reports success for any
// id). True when the site answered "删除完成".
bool DeleteCategory(AdminSession& session, std::int64_t id);

// The values of a category to create, sent as they are (each percent-encoded
// in the site encoding).
struct CategoryFields {
  int type = 0;   // 0 list, 1 channel
  Text parentId;  // decimal text, "0" for the top level
  Text name, alias, intro, seoTitle, seoKeywords, seoDescription, listTemplate, showTemplate;
};

// The form text of the creation post.
Text CategoryForm(const AdminSession& session, const CategoryFields& fields);

// Creates the category; true when the site answered "保存成功".
bool CreateCategory(AdminSession& session, const CategoryFields& fields);

}  // namespace pm
