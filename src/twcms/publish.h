#pragma once
// The article post to a TWCMS admin back end, with the thumbnail upload that
// may precede it.
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "twcms/admin_session.h"

namespace pm {

// The five attribute flags of an article (site settings 推荐 热点 头条 精选 幻灯).
struct AttributeFlags {
  bool recommend = false;
  bool hot = false;
  bool headline = false;
  bool featured = false;
  bool slide = false;
  bool operator==(const AttributeFlags&) const = default;
};

// The values of one article, prepared by the article pipeline.
struct ArticleDraft {
  int categoryId = 0;
  Text title;
  Text content;  // HTML
  Text alias;
  Text tags;
  Text author;
  Text seoKeywords;
  Text source;
  int viewsMin = 50;
  int viewsMax = 150;
  AttributeFlags flags;
  bool randomAttributes = false;
  bool localiseRemoteImages = false;
  bool autoThumbnail = false;
};

// Ordered (name, value) pairs; names may repeat ("flag[]").
class FormFieldList {
 public:
  void Add(Text name, Text value) { fields_.emplace_back(std::move(name), std::move(value)); }
  const std::vector<std::pair<Text, Text>>& fields() const { return fields_; }

  // name=value pairs joined by "&" in list order; values percent-encoded in
  // the site encoding, names written unchanged; pairs with an empty name are
  // skipped, an empty value still gives "name=".
  std::string Encode(int siteEncoding) const;

 private:
  std::vector<std::pair<Text, Text>> fields_;
};

// The article post as it goes out: its fields in order and its time limit
// (180 s when the site localises remote images while the request is open,
// else 30 s). `picture` is sent only when the draft asks for a thumbnail. The
// views value is drawn here; the flags are taken as they are.
struct ArticlePost {
  FormFieldList fields;
  int timeLimitSeconds = 30;
};
ArticlePost BuildArticlePost(const ArticleDraft& draft, const Text& picture);
// The time limit of the draft's post in seconds.
int PostTimeLimitSeconds(const ArticleDraft& draft);

// Posts the article; true when the site answered with its publish marker.
// With draft.randomAttributes the five flags are drawn afresh and left in
// draft.flags, for the caller to store in the site record in place of its
// settings. `answer`, when given, receives the site's answer (empty when the
// request failed), for callers that tell refusals apart. Never logs.
// The same as SendArticlePost(session, EncodeArticlePost(session, draft)).
bool PublishArticle(AdminSession& session, ArticleDraft& draft, Text* answer = nullptr);

// The article post as it goes on the wire: the form encoded for the site.
struct EncodedArticlePost {
  std::string form;
  int timeLimitSeconds = 30;
};
// What PublishArticle does before its request: the random flags drawn into
// draft.flags (when asked for), the thumbnail uploaded (when asked for, the
// only part that reaches the site), the post built and encoded in the
// session's site encoding. Without a thumbnail it sends nothing, so a caller
// may make the post ready ahead of its sending.
EncodedArticlePost EncodeArticlePost(AdminSession& session, ArticleDraft& draft);
// Sends the post; true and `answer` as PublishArticle.
bool SendArticlePost(AdminSession& session, const EncodedArticlePost& post, Text* answer = nullptr);

// Makes `imageUrl` the site's own: an empty address gives "", an address
// without "://" is already the site's and comes back unchanged; otherwise the
// image is downloaded, uploaded to the site's attachment handler and the
// site's new address returned ("" when the upload gave none). An auto-save
// carrying that address and `author` follows on a fresh engine. A download
// that is no image (LooksLikeImage), or none at all, is not uploaded: the
// session's log hears of it and the result is "".
Text UploadThumbnail(AdminSession& session, const Text& imageUrl, const Text& author = {});

// True when `bytes` begin as a JPEG, PNG, GIF, WebP or BMP file does.
bool LooksLikeImage(const std::string& bytes);

// Eight random characters, each a digit, a lower-case or an upper-case ASCII
// letter (the class first, with equal chance, then the character).
Text RandomUploadName();

// The multipart body of the image upload, exactly as a browser would send it.
std::string UploadBody(const Text& fileName, const std::string& imageBytes);

}  // namespace pm
