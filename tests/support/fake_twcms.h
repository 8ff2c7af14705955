#pragma once
// A fake TWCMS 2.0 site inside the test process, on 127.0.0.1 and an
// ephemeral port, answering its admin back end the way the real one does:
//
// - every answer carries "Content-Type: text/html; charset=UTF-8" (or
//   charset=GBK for the GBK variant, whose pages and answers are GBK bytes),
//   and every admin answer has status 200, errors included;
// - the login page offers a FORM_HASH hidden field; a login post with the
//   right hash and credentials sets "<prefix>admauth" and answers
//   {"name":"", "message":"登录成功！"}; only the login checks the hash,
//   every other route checks the cookie; after 8 refused logins every login
//   is refused with a message that asks to wait 15 minutes;
// - controller answers are {"err":0, "msg":"...", "name":""} with raw text;
// - an article delete checks the id first ("内容不存在！"), then strips the
//   article's comments, attachments and tag links, and only then reads the
//   posted category: a missing one answers "读取分类表出错！" and leaves the
//   article damaged, an existing one has its count lowered, whichever it is;
// - a category delete answers "删除完成" for any id, existing or not, unless
//   the category holds articles; "category-get_category_json-ajax-1" answers
//   [] for a missing category and its record as a JSON object otherwise;
// - a category save accepts any parent id, refuses an empty name and an
//   alias of other than ASCII letters, digits and "_" or one already taken;
// - the edit page "article-edit-id-<id>" names the article's category in its
//   image-upload address and holds its title and alias (input values) and
//   its content (a textarea), all HTML-escaped, or is a "操作提示！" page
//   saying "内容不存在！";
// - "article-index-keyword-<keyword>" first filters the keyword as TWCMS 2.0
//   does (only spaces, ASCII letters, digits, "_", CJK U+4E00-U+9FA5, kana
//   and Hangul are kept) and then lists the articles whose title contains
//   it (ASCII letters without regard to case, as MySQL's LIKE), newest first,
//   20 a page, "-page-N" for more; "article-index-cid-<cid>" lists a
//   category's articles the same way. The title cell is the escaped title
//   followed by its flag marks in a font tag
//   (`标题<font color="BC0B0B"> [图片] [推荐]</font>`: " [图片]" for an
//   article with images, then one mark per flag 1-5); a list without rows
//   says "暂无内容" in place of rows. The rest of the page's shape (a table,
//   the edit link "article-edit-id-<id>" in each row) is this fake's own;
//   what the client may rely on is a row per article whose cell holds the
//   title and whose edit link names the id;
// - the title is stored cut to 80 characters (a char(80) column);
// - article ids come from a counter read at the start of a post and stored
//   at its end without a lock: with SetPostDuration two posts that overlap
//   get the same id and the later replaces the earlier (Overlaps counts
//   posts that began while another was under way);
// - an article alias must be ASCII letters, digits and "_"; one in use is
//   refused with the site's own message: "已经被其它内容别名使用" (an
//   article's), "已经被其它分类别名使用" (a category's), "不允许使用保留关键词"
//   (tag tag_top comment index sitemap admin user space), "已经被标签URL使用"
//   and "已经被评论URL使用" (see ReserveTagUrl, ReserveCommentUrl).
//
// The admin back end lives at "/<admin directory>/index.php"; a route is the
// value of its "u" parameter ("index-login", "article-add-ajax-1", ...).
// Requests to other paths are front-end requests: files added with ServeFile
// and uploaded images are served there, everything else is a 404.
//
// All texts handed in and out of this class are UTF-8, whatever the site's
// charset: form values are percent-decoded in the site's charset and then
// converted, so a value sent in the wrong charset shows replacement
// characters. Every accessor is safe to call while requests are served.
//
// Typical use:
//   FakeTwcms site;                       // UTF-8 site, user admin / admin888
//   int news = site.AddCategory("News");
//   site.Start();
//   ... point a site record at site.Domain() with admin directory "admin" ...
//   EXPECT_EQ(site.Articles().size(), 1u);
//   EXPECT_EQ(site.RequestsTo("article-add-ajax-1")[0].Field("title"), "...");
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace pm::test {

enum class FakeCharset { Utf8, Gbk };

struct FakeTwcmsOptions {
  FakeCharset charset = FakeCharset::Utf8;
  std::string adminDir = "admin";
  std::string user = "admin";
  std::string password = "admin888";
  std::string cookiePrefix = "twcms_";
  std::string formHash = "ea48c8c5e580740b";
  // HTTPS with this PEM certificate and key (MakeSelfSignedCertificate);
  // plain HTTP when empty.
  std::string certFile, keyFile;
  // Like TWCMS, the site refuses every login for a while after this many
  // refused ones (from any address: the fake's clients are all 127.0.0.1);
  // 0 never locks.
  int lockAfterFailures = 8;
  // Keeps connections open as a web server does (up to 100 requests each, 5 s
  // idle); otherwise every connection carries one request, so a test's server
  // stops without waiting for idle connections.
  bool keepConnections = false;
  // Threads that serve connections (each holds one connection at a time);
  // 0: the server library's default (one per core).
  int serverThreads = 0;
};

// One field of an url-encoded form, in the order the client sent it.
struct FakeFormField {
  std::string name;   // percent-decoded
  std::string value;  // percent-decoded in the site's charset, as UTF-8
  std::string raw;    // the value exactly as it was on the wire
};

// One part of a multipart body.
struct FakeFormPart {
  std::string name;
  std::string filename;
  std::string contentType;
  std::string content;  // bytes unchanged
};

// Orders header names without regard to ASCII letter case.
struct FakeHeaderNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// One request as the server saw it.
struct FakeRequest {
  std::string method;  // "GET", "POST"
  std::string target;  // path and query as sent ("/admin/index.php?u=index-login")
  std::string path;    // "/admin/index.php"
  std::string route;   // the "u" parameter of an admin request, else the path
  std::multimap<std::string, std::string, FakeHeaderNameLess> headers;  // names compare without case
  std::string body;                                                     // raw body bytes
  std::vector<FakeFormField> form;                                      // url-encoded body fields, duplicates kept
  std::vector<FakeFormPart> parts;                                      // multipart body parts
  std::map<std::string, std::string> cookies;

  std::string Header(const std::string& name) const;  // first value or ""
  bool Has(const std::string& field) const;
  std::string Field(const std::string& field) const;                // first value or ""
  std::vector<std::string> Fields(const std::string& field) const;  // every value
  std::vector<std::string> FieldNames() const;                      // in order
};

struct FakeCategory {
  int id = 0;
  int upid = 0;          // parent id, 0 for the top level
  bool channel = false;  // type 1: holds categories, not articles
  std::string name;
  std::string alias;
  std::map<std::string, std::string> fields;  // everything else the creation post sent
  int count = 0;                              // articles counted in it (TWCMS keeps the number, not the list)
};

struct FakeArticle {
  int id = 0;
  int cid = 0;
  std::string title, content, alias, tags, author, source, seoKeywords, seoDescription, pic;
  int views = 0;
  int iscomment = 0;
  bool isremote = false;
  std::set<int> flags;  // an empty "flag[]" value is stored as flag 0, like TWCMS does
  // A delete that named a missing category took its comments, attachments and
  // tag links and then stopped, leaving the article itself in place.
  bool damaged = false;
};

struct FakeUpload {
  std::string filename;   // the name the client gave
  std::string path;       // "upload/article/<yyyymm>/<dd>/<name>.<ext>"
  std::string thumbPath;  // the same with "_thumb" before the extension
  std::string content;
};

// What a route does instead of its normal answer.
struct FakeFault {
  enum class Kind {
    Answer,         // answer `body` (bytes unchanged) with `status`; no state changes
    Hang,           // hold the request unanswered for `delay` (or until ReleaseHangs
                    // or destruction), then close it with an empty answer
    Slow,           // wait `delay`, then answer normally (state changes after the wait)
    StoreThenDrop,  // do what the request asks (a post is stored), then drop
                    // the connection without an answer
    DropThenStore,  // drop the connection without an answer at once, and do
                    // what the request asks `delay` later on the program's
                    // clock (a post the site stores late); done when the next
                    // request comes or the articles are read after that time
  };
  Kind kind = Kind::Answer;
  std::string body;
  int status = 200;
  std::chrono::milliseconds delay{0};

  static FakeFault Answer(std::string body, int status = 200);
  static FakeFault Hang(std::chrono::milliseconds bound = std::chrono::seconds(10));
  static FakeFault Slow(std::chrono::milliseconds delay);
  static FakeFault StoreThenDrop();
  static FakeFault DropThenStore(std::chrono::milliseconds delay);
};

class FakeTwcms {
 public:
  explicit FakeTwcms(FakeTwcmsOptions options = {});
  ~FakeTwcms();
  FakeTwcms(const FakeTwcms&) = delete;
  FakeTwcms& operator=(const FakeTwcms&) = delete;

  // Binds and serves; returns once requests are answered.
  void Start();
  void Stop();

  const FakeTwcmsOptions& options() const { return options_; }
  int port() const { return server_.port(); }
  std::string Domain() const;                            // "127.0.0.1:<port>", the site record's domain
  std::string BaseUrl() const;                           // "http://127.0.0.1:<port>"
  std::string AdminUrl(const std::string& route) const;  // BaseUrl + "/admin/index.php?u=" + route

  // --- Behaviour -----------------------------------------------------------
  void SetFormHash(const std::string& hash);
  // Serves this page (UTF-8; converted for a GBK site) instead of the built-in
  // login page. The hash the login post must carry stays SetFormHash's.
  void SetLoginPage(const std::string& html);
  // Answers `fault` for the next `times` requests to `route` (-1: all of
  // them), once `after` requests to it have been answered normally.
  // "POST index-login" (a method, a space, the route) holds for that method
  // only, and before a fault of the whole route.
  void SetFault(const std::string& route, FakeFault fault, int times = -1, int after = 0);
  void ClearFaults();
  // Every request is answered only after `delay` (a site far away); requests
  // still run side by side.
  void SetAnswerDelay(std::chrono::milliseconds delay);
  // Lets every hanging request go at once.
  void ReleaseHangs();
  // Forgets every issued login cookie, as when the site drops its sessions.
  void ExpireSessions();
  // Every article post takes this long between reading the id counter and
  // storing the article (0: none), so posts that come together overlap.
  void SetPostDuration(std::chrono::milliseconds duration);
  // Posts that began while another post was under way.
  int Overlaps() const;
  // Aliases the site's tag and comment addresses use.
  void ReserveTagUrl(const std::string& alias);
  void ReserveCommentUrl(const std::string& alias);
  // A front-end file, e.g. an image that an article links to.
  void ServeFile(const std::string& path, std::string bytes, std::string contentType = "image/jpeg");

  // --- Seeding -------------------------------------------------------------
  // Returns the new category's id (ids count from 1 in creation order).
  int AddCategory(const std::string& name, int upid = 0, bool channel = false, const std::string& alias = "");
  int AddArticle(FakeArticle article);  // id assigned; returns it

  // --- Reading back ----------------------------------------------------------
  std::vector<FakeRequest> Requests() const;
  std::vector<FakeRequest> RequestsTo(const std::string& route) const;
  std::vector<std::string> Routes() const;  // the route of every request, in arrival order
  void ClearRequests();
  // Drops the stored articles (category counts and ids go on) and returns how
  // many there were, so a long run against the fake keeps its memory flat.
  std::size_t ForgetArticles();
  std::vector<FakeCategory> Categories() const;
  std::vector<FakeArticle> Articles() const;
  std::vector<FakeUpload> Uploads() const;
  int LoginCount() const;       // successful logins
  int ConnectionCount() const;  // client connections that carried a request (each a TLS handshake on HTTPS)
  int FailedLoginCount() const; // refused login posts (a locked site's answers included)
  int RebuildCount() const;     // answered rebuild requests
  int CacheClearCount() const;  // cache requests that really cleared the caches

  // The category drop-down of the article-adding page, on one line, as TWCMS
  // 2.0 writes it: the prompt with value 0, then the categories in tree order,
  // one U+3000 per level before "|─" (A1 A1 on a GBK site), names with & < > "
  // escaped, channels as disabled options.
  std::string CategorySelectHtml() const;

 private:
  struct Answer {
    int status = 200;
    std::string body;  // UTF-8 unless raw
    bool raw = false;  // body sent unchanged
    std::vector<std::string> setCookies;
  };
  struct ActiveFault {
    FakeFault fault;
    int remaining = -1;
    int after = 0;
  };

  void Handle(const void* request, void* response);
  Answer Route(const FakeRequest& request, std::unique_lock<std::mutex>& lock);
  Answer Login(const FakeRequest& request);
  // Checks the post and takes an id; false with `answer` when refused.
  bool CheckArticlePost(const FakeRequest& request, FakeArticle& article, Answer& answer);
  void StoreArticle(FakeArticle article);
  // The whole post; takes the held lock and gives it back.
  Answer PostArticle(const FakeRequest& request, std::unique_lock<std::mutex>& lock);
  void StoreLatePosts();
  Answer UploadImage(const FakeRequest& request);
  Answer SetCategory(const FakeRequest& request);
  Answer DeleteArticle(const FakeRequest& request);
  Answer DeleteCategory(const FakeRequest& request);
  Answer CategoryJson(const FakeRequest& request) const;
  Answer ArticleEditPage(int id) const;
  Answer ArticleListPage(const std::string& route) const;
  Answer ArticleAddPage() const;
  bool LoggedIn(const FakeRequest& request) const;
  std::string AliasError(const std::string& alias, int exceptCategory) const;  // "" when fine
  std::string ToSite(const std::string& utf8) const;
  std::string FromSite(const std::string& bytes) const;
  void SelectOptions(std::string& out, int upid, int depth) const;
  std::string SelectHtml() const;

  FakeTwcmsOptions options_;
  TestHttpServer server_;

  mutable std::mutex mutex_;
  std::string loginPage_;
  std::map<std::string, ActiveFault> faults_;
  std::set<std::string> sessions_;
  std::map<std::string, std::pair<std::string, std::string>> files_;  // path -> bytes, type
  std::vector<FakeRequest> requests_;
  std::vector<FakeCategory> categories_;
  std::vector<FakeArticle> articles_;
  std::vector<FakeUpload> uploads_;
  int pendingAttachments_ = 0;  // uploads not yet taken by an article
  std::atomic<long long> answerDelayMs_{0};
  int nextCategory_ = 1;
  int nextArticle_ = 1;
  std::chrono::milliseconds postDuration_{0};
  int postsUnderWay_ = 0;
  int overlaps_ = 0;
  std::set<std::string> tagUrls_, commentUrls_;
  struct LatePost {
    std::int64_t dueMs;
    FakeRequest request;
  };
  std::vector<LatePost> latePosts_;
  int nextUpload_ = 1;
  int logins_ = 0;
  std::set<std::pair<std::string, int>> connections_;  // client address and port
  int failedLogins_ = 0;
  int rebuilds_ = 0;
  int cacheClears_ = 0;
  unsigned long long cookieSeed_ = 0;

  std::condition_variable hangCv_;
  unsigned hangGeneration_ = 0;
  bool stopping_ = false;
};

// Decodes application/x-www-form-urlencoded text ("+" is a space, %XX a byte)
// into its fields in order; values are left in the bytes they decode to.
std::vector<std::pair<std::string, std::string>> DecodeUrlForm(const std::string& body);

}  // namespace pm::test
