/*
 * Deletes articles and creates, looks up or deletes categories through a site's admin back end,
 * judging each outcome by a marker text in the answer. Both deletions read before they write: an
 * article's category id is taken from its edit page, since the delete request carries both ids,
 * and a category must first show up in the site's answer. An answer without the marker, an empty
 * one included, gives false, so false alone does not prove that the site changed nothing.
 */
#include "twcms/site_edits.h"

#include <string>

#include "net/http_engine.h"
#include "platform/byte_decoder.h"
#include "platform/gbtext.h"

namespace pm {

namespace {

Text Send(AdminSession& session, const Text& url, const Text& form) {
  int mode = kCharsetDetect;
  return session.engine.Request(session.Method(), url, form, mode, time_limit::kSiteEdit);
}

Text Post(AdminSession& session, std::string_view route, const Text& form) {
  return Send(session, AdminUrl(session, route), form);
}

bool Has(const Text& answer, const Text& marker) { return FindChars(answer, marker) != std::string_view::npos; }

// The digits at `pos` (at most 18 of them, so the value fits).
std::int64_t DigitsAt(const Text& text, std::size_t pos, std::size_t* end) {
  std::int64_t value = 0;
  std::size_t i = pos;
  while (i < text.size() && i - pos < 18 && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
  *end = i;
  // -1 sets "no digits" apart from a real 0. A run longer than 18 digits leaves `end` on the 19th,
  // so the caller's match of the id part there fails.
  return i == pos ? -1 : value;
}

}  // namespace

std::int64_t ReadArticleCategory(AdminSession& session, std::int64_t id) {
  static const Text kMissing = Gb("内容不存在！");
  static const Text kUpload = "index.php?u=attach-upload_image&type=pic&mid=2&cid=";
  const std::string ids = std::to_string(id);
  const Text page = Send(session, AdminUrl(session, route::kArticleEditPage) + ids, {});
  if (page.empty() || Has(page, kMissing)) return 0;
  // For id 45, "cid=7&id=45" yields 7, while "cid=7&id=451" is passed over and the search goes on
  // behind it.
  const Text idPart = "&id=" + ids;
  for (std::size_t pos = FindChars(page, kUpload); pos != std::string_view::npos;
       pos = FindChars(page, kUpload, pos + kUpload.size())) {
    std::size_t end = 0;
    const std::int64_t cid = DigitsAt(page, pos + kUpload.size(), &end);
    // The address must be this article's: its id follows, and then no digit.
    if (cid > 0 && page.compare(end, idPart.size(), idPart) == 0 &&
        (end + idPart.size() == page.size() || page[end + idPart.size()] < '0' || page[end + idPart.size()] > '9'))
      return cid;
  }
  return 0;
}

bool DeleteArticle(AdminSession& session, std::int64_t id) {
  static const Text kDone = Gb("\"删除成功！\"");
  const std::int64_t cid = ReadArticleCategory(session, id);
  // 0 stands for a missing article, no answer or no matching address; no delete request goes out
  // then.
  if (cid <= 0) return false;
  return Has(Post(session, route::kArticleDelete, "id=" + std::to_string(id) + "&cid=" + std::to_string(cid)), kDone);
}

bool CategoryExists(AdminSession& session, std::int64_t id) {
  const Text answer = Post(session, route::kCategoryJson, "cid=" + std::to_string(id));
  // The closing quote keeps id 5 from matching "57".
  return Has(answer, "\"cid\":\"" + std::to_string(id) + "\"");
}

bool DeleteCategory(AdminSession& session, std::int64_t id) {
  static const Text kDone = Gb("\"删除完成\"");
  if (!CategoryExists(session, id)) return false;
  return Has(Post(session, route::kCategoryDelete, "cid=" + std::to_string(id)), kDone);
}

Text CategoryForm(const AdminSession& session, const CategoryFields& f) {
  // Text values are encoded for the session; `type` is a number and goes in as it is.
  auto e = [&](const Text& value) { return EncodeFormValue(session, value); };
  return "cid=&mid=2&type=" + std::to_string(f.type) + "&upid=" + e(f.parentId) + "&name=" + e(f.name) +
         "&alias=" + e(f.alias) + "&intro=" + e(f.intro) + "&page_content=&orderby=0&seo_title=" + e(f.seoTitle) +
         "&seo_keywords=" + e(f.seoKeywords) + "&seo_description=" + e(f.seoDescription) +
         "&cate_tpl=" + e(f.listTemplate) + "&show_tpl=" + e(f.showTemplate);
}

bool CreateCategory(AdminSession& session, const CategoryFields& fields) {
  static const Text kDone = Gb("\"保存成功\"");
  return Has(Post(session, route::kCategorySet, CategoryForm(session, fields)), kDone);
}

}  // namespace pm
