#include "twcms/publish.h"

#include <string_view>

#include "net/http_engine.h"
#include "platform/byte_decoder.h"
#include "platform/clock.h"
#include "platform/gbtext.h"
#include "text/html_tag_scanner.h"
#include "text/text_codec.h"

namespace pm {

namespace {


constexpr std::string_view kBoundary = "----WebKitFormBoundaryAAxBaVCxk2JR6rjH";

// The article's images as the slideshow flag needs them: an image tag and a
// picture extension, each anywhere in the content.
bool HasPicture(const Text& content) {
  static const Text kLists[] = {"<img |.jpg", "<img |.jpeg", "<img |.png", "<img |.gif"};
  for (const Text& list : kLists)
    if (TextCodec::ContainsKeywords(content, list, TextCodec::KeywordMode::All)) return true;
  return false;
}

bool Draw() { return RandomBetween(1, 10) > 5; }

bool StartsWith(const std::string& bytes, std::string_view prefix, std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() && bytes.compare(at, prefix.size(), prefix) == 0;
}

}  // namespace

bool LooksLikeImage(const std::string& bytes) {
  using namespace std::string_view_literals;
  return StartsWith(bytes, "\xFF\xD8\xFF"sv) ||                              // JPEG
         StartsWith(bytes, "\x89PNG\r\n\x1A\n"sv) ||                         // PNG
         StartsWith(bytes, "GIF87a"sv) || StartsWith(bytes, "GIF89a"sv) ||      // GIF
         (StartsWith(bytes, "RIFF"sv) && StartsWith(bytes, "WEBP"sv, 8)) ||     // WebP
         (StartsWith(bytes, "BM"sv) && bytes.size() > 26);                     // BMP: a file and an info header
}

namespace {

}  // namespace

std::string FormFieldList::Encode(int siteEncoding) const {
  std::string out;
  for (const auto& [name, value] : fields_) {
    if (name.empty()) continue;
    if (!out.empty()) out += '&';
    out += name;
    out += '=';
    out += TextCodec::PercentEncode(value, siteEncoding == kSiteUtf8);
  }
  return out;
}

Text RandomUploadName() {
  Text name;
  for (int i = 0; i < 8; ++i) {
    switch (RandomBetween(0, 2)) {
      case 0: name += static_cast<char>('0' + RandomBetween(0, 9)); break;
      case 1: name += static_cast<char>('a' + RandomBetween(0, 25)); break;
      default: name += static_cast<char>('A' + RandomBetween(0, 25)); break;
    }
  }
  return name;
}

std::string UploadBody(const Text& fileName, const std::string& imageBytes) {
  std::string body;
  body.reserve(imageBytes.size() + 256);
  body += "--";
  body += kBoundary;
  body += "\r\nContent-Disposition: form-data; name=\"upfile\"; filename=\"";
  body += fileName;
  body += ".jpg\"\r\nContent-Type: image/jpeg\r\n\r\n";
  body += imageBytes;
  body += "\r\n--";
  body += kBoundary;
  body += "--";
  return body;
}

Text UploadThumbnail(AdminSession& session, const Text& imageUrl, const Text& author) {
  if (imageUrl.empty()) return {};
  if (imageUrl.find("://") == Text::npos) return imageUrl;  // already the site's own
  static const Text kNotImage = Gb("缩略图未上传：下载到的不是图片（只上传 JPEG、PNG、GIF、WebP、BMP） ");
  static const Text kNothing = Gb("缩略图未上传：没有下载到图片 ");
  HttpEngine& engine = session.engine;

  // Only an image goes up: whatever else an address returns (an error page,
  // a local service's answer) stays here. Why a download failed the engine's
  // failure log has said.
  const std::string image = engine.FetchBytes(imageUrl, time_limit::kImageDownload);
  if (!LooksLikeImage(image)) {
    session.Log((image.empty() ? kNothing : kNotImage) + imageUrl);
    return {};
  }
  static const Text kContentType = "multipart/form-data; boundary=" + Text(kBoundary);
  int mode = kCharsetDetect;
  const Text answer = engine.Request(session.Method(), AdminUrl(session, route::kUploadImage), {}, mode,
                                     time_limit::kImageUpload, UploadBody(RandomUploadName(), image),
                                     AdminUrl(session, route::kArticleAddPage), kContentType);

  // The thumbnail is the last quoted address before the first '");</script>'.
  // Only a setDisplayPic answer carries one: an alert("...") answer would
  // otherwise yield its error message as the picture address.
  Text address;
  if (FindNoCase(answer, "setDisplayPic(") != std::string_view::npos) {
    int start = 0;
    int guard = 0;
    address = TextCodec::TextBetween(answer, "\"", "\");</script>", start, TextCodec::Direction::Backward, &guard);
  }

  // The site's editor saves the form as soon as a picture arrives; imitate it.
  // A new engine: under access method 2 it carries none of the login's
  // cookies; under method 1 the site entry's cookies apply.
  HttpEngine autoSave = engine.WithNewSession();
  const Text form = "id=&color=&seo_title=&cid=9&title=&content=&alias=&tags=&intro=&pic=" +
                    TextCodec::PercentEncode(address, false) + "&author=" + TextCodec::PercentEncode(author, false) +
                    "&source=&views=0&seo_keywords=&seo_description=";
  mode = kCharsetDetect;
  autoSave.Request(session.Method(), AdminUrl(session, route::kArticleAutoSave), form, mode, time_limit::kAutoSave);
  return address;
}

ArticlePost BuildArticlePost(const ArticleDraft& draft, const Text& picture) {
  ArticlePost post;
  FormFieldList& form = post.fields;
  form.Add("cid", std::to_string(draft.categoryId));
  form.Add("title", draft.title);
  form.Add("content", draft.content);
  form.Add("alias", draft.alias);
  form.Add("tags", draft.tags);
  // Only flags that are on: TWCMS stores an empty flag[] value as flag 0, its
  // "has images" mark, and a browser never sends an unticked box.
  if (draft.flags.recommend) form.Add("flag[]", "1");
  if (draft.flags.hot) form.Add("flag[]", "2");
  if (draft.flags.headline) form.Add("flag[]", "3");
  if (draft.flags.featured) form.Add("flag[]", "4");
  if (draft.flags.slide && HasPicture(draft.content)) form.Add("flag[]", "5");
  form.Add("author", draft.author);
  form.Add("source", draft.source);
  form.Add("views", std::to_string(RandomBetween(draft.viewsMin, draft.viewsMax)));
  form.Add("iscomment", "0");
  form.Add("seo_keywords", draft.seoKeywords);
  form.Add("seo_description", draft.title);
  form.Add("isremote", draft.localiseRemoteImages ? "1" : "");
  if (draft.autoThumbnail) form.Add("pic", picture);
  post.timeLimitSeconds = PostTimeLimitSeconds(draft);
  return post;
}

int PostTimeLimitSeconds(const ArticleDraft& draft) {
  return draft.localiseRemoteImages ? time_limit::kArticlePostRemoteImages : time_limit::kArticlePost;
}

EncodedArticlePost EncodeArticlePost(AdminSession& session, ArticleDraft& draft) {
  if (draft.randomAttributes) {
    draft.flags.recommend = Draw();
    draft.flags.hot = Draw();
    draft.flags.headline = Draw();
    draft.flags.featured = Draw();
    draft.flags.slide = Draw();
  }

  Text picture;
  if (draft.autoThumbnail) {
    HtmlTagScanner scanner;
    const Text img = scanner.FindElement(draft.content, "img", {"src"}, {""});
    picture = UploadThumbnail(session, HtmlTagScanner::GetAttribute(img, "src"), draft.author);
  }

  const ArticlePost post = BuildArticlePost(draft, picture);
  return EncodedArticlePost{post.fields.Encode(session.siteEncoding), post.timeLimitSeconds};
}

bool SendArticlePost(AdminSession& session, const EncodedArticlePost& post, Text* answerOut) {
  static const Text kMarker = Gb("\"发布完成\"");
  int mode = kCharsetDetect;
  // A post the site is answering when the run stops is still counted.
  session.engine.LetAnswerArriveOnStop(true);
  const Text answer = session.engine.Request(session.Method(), AdminUrl(session, route::kArticleAdd), post.form, mode,
                                             post.timeLimitSeconds);
  session.engine.LetAnswerArriveOnStop(false);
  const bool published = FindChars(answer, kMarker) != std::string_view::npos;
  if (answerOut != nullptr) *answerOut = answer;
  return published;
}

bool PublishArticle(AdminSession& session, ArticleDraft& draft, Text* answerOut) {
  return SendArticlePost(session, EncodeArticlePost(session, draft), answerOut);
}

}  // namespace pm
