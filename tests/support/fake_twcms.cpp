#include "support/fake_twcms.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <optional>
#include <random>
#include <thread>

#include "platform/charset.h"
#include "platform/clock.h"

namespace pm::test {

namespace {

// The header that keeps the original content type of a multipart request,
// whose body we read raw (see Start()).
constexpr const char* kOriginalType = "X-Fake-Twcms-Content-Type";

// Answer texts of TWCMS 2.0.
constexpr const char* kNotLoggedIn =
    "{\"kong_status\":0,\"message\":\"\\u975e\\u6cd5\\u8bbf\\u95ee\\uff0c\\u8bf7\\u767b\\u9646\\u540e\\u518d\\u8bd5"
    "\\uff01\",\"jumpurl\":\"index.php?u=index-login\",\"delay\":2}";
constexpr const char* kAlreadyLoggedIn = "<html><body><script>top.location=\"./\"</script></body></html>";
constexpr const char* kNoController = "{\"kp_error\":\"控制器 %s 不存在\"}";

std::string Json(int err, const std::string& msg, const std::string& name = "") {
  return "{\"err\":" + std::to_string(err) + ", \"msg\":\"" + msg + "\", \"name\":\"" + name + "\"}";
}

std::string LoginJson(const std::string& name, const std::string& message) {
  return "{\"name\":\"" + name + "\", \"message\":\"" + message + "\"}";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// PHP's intval: leading digits (with a sign), 0 when there are none.
int IntVal(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 2147483647LL) return negative ? -2147483647 - 1 : 2147483647;
  }
  return static_cast<int>(negative ? -value : value);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::map<std::string, std::string> ParseCookies(const std::string& header) {
  std::map<std::string, std::string> cookies;
  std::size_t pos = 0;
  while (pos < header.size()) {
    std::size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string item = header.substr(pos, end - pos);
    std::size_t first = item.find_first_not_of(' ');
    if (first != std::string::npos) item.erase(0, first);
    std::size_t eq = item.find('=');
    if (!item.empty()) cookies[item.substr(0, eq)] = eq == std::string::npos ? "" : item.substr(eq + 1);
    pos = end + 1;
  }
  return cookies;
}

// The boundary parameter of a multipart content type, quotes removed.
std::string Boundary(const std::string& contentType) {
  std::size_t pos = Lower(contentType).find("boundary=");
  if (pos == std::string::npos) return {};
  std::string b = contentType.substr(pos + 9);
  std::size_t end = b.find(';');
  if (end != std::string::npos) b.erase(end);
  if (b.size() >= 2 && b.front() == '"' && b.back() == '"') b = b.substr(1, b.size() - 2);
  return b;
}

std::string HeaderParam(const std::string& header, const std::string& name) {
  std::string key = name + "=\"";
  std::size_t pos = Lower(header).find(key);
  if (pos == std::string::npos) return {};
  pos += key.size();
  std::size_t end = header.find('"', pos);
  return header.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

// Splits a multipart body the way PHP does: parts between "--boundary" lines;
// the closing line needs no line end after it.
std::vector<FakeFormPart> ParseMultipart(const std::string& body, const std::string& boundary) {
  std::vector<FakeFormPart> parts;
  if (boundary.empty()) return parts;
  const std::string delimiter = "--" + boundary;
  std::size_t pos = body.find(delimiter);
  while (pos != std::string::npos) {
    pos += delimiter.size();
    if (body.compare(pos, 2, "--") == 0) break;  // closing delimiter
    if (body.compare(pos, 2, "\r\n") != 0) break;
    pos += 2;
    std::size_t headerEnd = body.find("\r\n\r\n", pos);
    if (headerEnd == std::string::npos) break;
    std::size_t next = body.find("\r\n" + delimiter, headerEnd + 4);
    if (next == std::string::npos) break;
    FakeFormPart part;
    std::string headers = body.substr(pos, headerEnd - pos);
    std::size_t line = 0;
    while (line < headers.size()) {
      std::size_t lineEnd = headers.find("\r\n", line);
      if (lineEnd == std::string::npos) lineEnd = headers.size();
      std::string h = headers.substr(line, lineEnd - line);
      std::string lower = Lower(h);
      if (lower.rfind("content-disposition:", 0) == 0) {
        part.name = HeaderParam(h, "name");
        part.filename = HeaderParam(h, "filename");
      } else if (lower.rfind("content-type:", 0) == 0) {
        part.contentType = h.substr(h.find(':') + 1);
        part.contentType.erase(0, part.contentType.find_first_not_of(' '));
      }
      line = lineEnd + 2;
    }
    part.content = body.substr(headerEnd + 4, next - headerEnd - 4);
    parts.push_back(std::move(part));
    pos = next + 2;
  }
  return parts;
}

// What PHP's htmlspecialchars does to a category name on the page.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool IsAliasText(const std::string& alias) {
  return std::all_of(alias.begin(), alias.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The code points of UTF-8 text; a broken sequence gives U+FFFD for its byte.
std::vector<char32_t> CodePoints(const std::string& utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > utf8.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

std::string Utf8Of(const std::vector<char32_t>& cps, std::size_t from = 0, std::size_t count = std::string::npos) {
  std::string out;
  for (std::size_t i = from; i < cps.size() && i - from < count; ++i) {
    const char32_t cp = cps[i];
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// TWCMS 2.0's keyword filter: spaces, ASCII letters, digits, "_", CJK
// U+4E00-U+9FA5, kana and Hangul stay; everything else goes.
std::string FilterKeyword(const std::string& utf8) {
  std::vector<char32_t> kept;
  for (char32_t c : CodePoints(utf8)) {
    const bool ascii = c == ' ' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool cjk = c >= 0x4E00 && c <= 0x9FA5;
    const bool kana = c >= 0x3040 && c <= 0x30FF;
    const bool hangul = (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
    if (ascii || cjk || kana || hangul) kept.push_back(c);
  }
  return Utf8Of(kept);
}

// A char(80) column: the first 80 characters, trailing spaces dropped as
// MySQL does when it reads a CHAR.
std::string StoredTitle(const std::string& utf8) {
  std::string out = Utf8Of(CodePoints(utf8), 0, 80);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

const std::set<std::string> kReservedAliases = {"tag", "tag_top", "comment", "index",
                                                "sitemap", "admin", "user", "space"};

}  // namespace

std::vector<std::pair<std::string, std::string>> DecodeUrlForm(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t pos = 0;
  while (pos <= body.size() && !body.empty()) {
    std::size_t end = body.find('&', pos);
    if (end == std::string::npos) end = body.size();
    std::string item = body.substr(pos, end - pos);
    if (!item.empty()) {
      std::size_t eq = item.find('=');
      fields.emplace_back(PercentDecode(item.substr(0, eq)),
                          eq == std::string::npos ? std::string() : item.substr(eq + 1));
    }
    pos = end + 1;
  }
  return fields;
}

// --- FakeRequest -------------------------------------------------------------

bool FakeHeaderNameLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

std::string FakeRequest::Header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

bool FakeRequest::Has(const std::string& field) const {
  return std::any_of(form.begin(), form.end(), [&](const FakeFormField& f) { return f.name == field; });
}

std::string FakeRequest::Field(const std::string& field) const {
  for (const FakeFormField& f : form)
    if (f.name == field) return f.value;
  return {};
}

std::vector<std::string> FakeRequest::Fields(const std::string& field) const {
  std::vector<std::string> values;
  for (const FakeFormField& f : form)
    if (f.name == field) values.push_back(f.value);
  return values;
}

std::vector<std::string> FakeRequest::FieldNames() const {
  std::vector<std::string> names;
  for (const FakeFormField& f : form) names.push_back(f.name);
  return names;
}

// --- FakeFault ---------------------------------------------------------------

FakeFault FakeFault::Answer(std::string body, int status) {
  FakeFault f;
  f.kind = Kind::Answer;
  f.body = std::move(body);
  f.status = status;
  return f;
}

FakeFault FakeFault::Hang(std::chrono::milliseconds bound) {
  FakeFault f;
  f.kind = Kind::Hang;
  f.delay = bound;
  return f;
}

FakeFault FakeFault::Slow(std::chrono::milliseconds delay) {
  FakeFault f;
  f.kind = Kind::Slow;
  f.delay = delay;
  return f;
}

FakeFault FakeFault::StoreThenDrop() {
  FakeFault f;
  f.kind = Kind::StoreThenDrop;
  return f;
}

FakeFault FakeFault::DropThenStore(std::chrono::milliseconds delay) {
  FakeFault f;
  f.kind = Kind::DropThenStore;
  f.delay = delay;
  return f;
}

// --- FakeTwcms ---------------------------------------------------------------

FakeTwcms::FakeTwcms(FakeTwcmsOptions options)
    : options_(std::move(options)), server_(options_.certFile, options_.keyFile) {
  cookieSeed_ = std::random_device{}();
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(&req, &res); };
  // Bodies are decoded here, not by httplib: it would parse a multipart body
  // and keep no raw copy, and it answers 413 to any form body over 8 KB (a
  // limit compiled into the library), which real articles exceed. So the
  // content type is moved aside before the body is read and restored in the
  // record.
  server_.server().set_pre_routing_handler([](const httplib::Request& constReq, httplib::Response&) {
    auto& req = const_cast<httplib::Request&>(constReq);
    auto it = req.headers.find("Content-Type");
    if (it != req.headers.end() && (Lower(it->second).rfind("multipart/", 0) == 0 ||
                                    Lower(it->second).rfind("application/x-www-form-urlencoded", 0) == 0)) {
      std::string original = it->second;
      req.headers.erase(it);
      req.headers.emplace("Content-Type", "application/octet-stream");
      req.headers.emplace(kOriginalType, original);
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // One request per connection: a stopping server would otherwise wait out
  // the keep-alive time of every connection the client keeps open.
  server_.server().set_keep_alive_max_count(options_.keepConnections ? 100 : 1);
  // As web servers do on kept connections: an answer's header and body
  // writes would otherwise wait for the client's delayed acknowledgement.
  server_.server().set_tcp_nodelay(true);
  if (const int threads = options_.serverThreads; threads > 0)
    server_.server().new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  server_.server().Get(".*", handler);
  server_.server().Post(".*", handler);
}

FakeTwcms::~FakeTwcms() { Stop(); }

void FakeTwcms::Start() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  server_.Start();
}

void FakeTwcms::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  hangCv_.notify_all();
  server_.Stop();
}

std::string FakeTwcms::Domain() const { return server_.HostPort(); }
std::string FakeTwcms::BaseUrl() const { return server_.BaseUrl(); }
std::string FakeTwcms::AdminUrl(const std::string& route) const {
  return BaseUrl() + "/" + options_.adminDir + "/index.php?u=" + route;
}

void FakeTwcms::SetFormHash(const std::string& hash) {
  std::lock_guard lock(mutex_);
  options_.formHash = hash;
}

void FakeTwcms::SetLoginPage(const std::string& html) {
  std::lock_guard lock(mutex_);
  loginPage_ = html;
}

void FakeTwcms::SetFault(const std::string& route, FakeFault fault, int times, int after) {
  std::lock_guard lock(mutex_);
  faults_[route] = ActiveFault{std::move(fault), times, after};
}

void FakeTwcms::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

void FakeTwcms::ReleaseHangs() {
  {
    std::lock_guard lock(mutex_);
    ++hangGeneration_;
  }
  hangCv_.notify_all();
}

void FakeTwcms::ExpireSessions() {
  std::lock_guard lock(mutex_);
  sessions_.clear();
}

void FakeTwcms::ServeFile(const std::string& path, std::string bytes, std::string contentType) {
  std::lock_guard lock(mutex_);
  files_[path] = {std::move(bytes), std::move(contentType)};
}

int FakeTwcms::AddCategory(const std::string& name, int upid, bool channel, const std::string& alias) {
  std::lock_guard lock(mutex_);
  FakeCategory c;
  c.id = nextCategory_++;
  c.upid = upid;
  c.channel = channel;
  c.name = name;
  c.alias = alias;
  categories_.push_back(c);
  return c.id;
}

int FakeTwcms::AddArticle(FakeArticle article) {
  std::lock_guard lock(mutex_);
  article.id = nextArticle_;
  article.title = StoredTitle(article.title);
  StoreArticle(std::move(article));
  return articles_.back().id;
}

std::vector<FakeRequest> FakeTwcms::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<FakeRequest> FakeTwcms::RequestsTo(const std::string& route) const {
  std::lock_guard lock(mutex_);
  std::vector<FakeRequest> out;
  for (const FakeRequest& r : requests_)
    if (r.route == route) out.push_back(r);
  return out;
}

std::vector<std::string> FakeTwcms::Routes() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const FakeRequest& r : requests_) out.push_back(r.route);
  return out;
}

void FakeTwcms::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

std::size_t FakeTwcms::ForgetArticles() {
  std::lock_guard lock(mutex_);
  const std::size_t count = articles_.size();
  articles_.clear();
  articles_.shrink_to_fit();
  return count;
}

std::vector<FakeCategory> FakeTwcms::Categories() const {
  std::lock_guard lock(mutex_);
  return categories_;
}

std::vector<FakeArticle> FakeTwcms::Articles() const {
  std::lock_guard lock(mutex_);
  // Reading the site shows the late posts that are due by now.
  const_cast<FakeTwcms*>(this)->StoreLatePosts();
  return articles_;
}

std::vector<FakeUpload> FakeTwcms::Uploads() const {
  std::lock_guard lock(mutex_);
  return uploads_;
}

int FakeTwcms::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(connections_.size());
}

int FakeTwcms::LoginCount() const {
  std::lock_guard lock(mutex_);
  return logins_;
}

int FakeTwcms::FailedLoginCount() const {
  std::lock_guard lock(mutex_);
  return failedLogins_;
}

int FakeTwcms::RebuildCount() const {
  std::lock_guard lock(mutex_);
  return rebuilds_;
}

int FakeTwcms::CacheClearCount() const {
  std::lock_guard lock(mutex_);
  return cacheClears_;
}

std::string FakeTwcms::ToSite(const std::string& utf8) const {
  return options_.charset == FakeCharset::Gbk ? Utf8ToGb(utf8) : utf8;
}

std::string FakeTwcms::FromSite(const std::string& bytes) const {
  return options_.charset == FakeCharset::Gbk ? GbToUtf8(bytes) : ConvertCharset(bytes, Charset::Utf8, Charset::Utf8);
}

void FakeTwcms::SetPostDuration(std::chrono::milliseconds duration) {
  std::lock_guard lock(mutex_);
  postDuration_ = duration;
}

int FakeTwcms::Overlaps() const {
  std::lock_guard lock(mutex_);
  return overlaps_;
}

void FakeTwcms::ReserveTagUrl(const std::string& alias) {
  std::lock_guard lock(mutex_);
  tagUrls_.insert(alias);
}

void FakeTwcms::ReserveCommentUrl(const std::string& alias) {
  std::lock_guard lock(mutex_);
  commentUrls_.insert(alias);
}

void FakeTwcms::SetAnswerDelay(std::chrono::milliseconds delay) { answerDelayMs_.store(delay.count()); }

void FakeTwcms::Handle(const void* request, void* response) {
  if (const long long delay = answerDelayMs_.load(); delay > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  const auto& req = *static_cast<const httplib::Request*>(request);
  auto& res = *static_cast<httplib::Response*>(response);

  FakeRequest record;
  record.method = req.method;
  record.target = req.target;
  record.path = req.path;
  record.headers = {req.headers.begin(), req.headers.end()};
  std::string contentType = req.get_header_value("Content-Type");
  if (req.has_header(kOriginalType)) {
    contentType = req.get_header_value(kOriginalType);
    record.headers.erase(kOriginalType);
    record.headers.erase("Content-Type");
    record.headers.emplace("Content-Type", contentType);
  }
  record.body = req.body;
  record.cookies = ParseCookies(req.get_header_value("Cookie"));
  const bool admin = req.path == "/" + options_.adminDir + "/index.php";
  record.route = admin ? req.get_param_value("u") : req.path;
  if (Lower(contentType).rfind("multipart/", 0) == 0) {
    record.parts = ParseMultipart(req.body, Boundary(contentType));
  } else if (req.method == "POST") {
    for (auto& [name, raw] : DecodeUrlForm(req.body))
      record.form.push_back(FakeFormField{name, FromSite(PercentDecode(raw)), raw});
  }

  std::unique_lock lock(mutex_);
  StoreLatePosts();
  requests_.push_back(record);
  connections_.emplace(req.remote_addr, req.remote_port);
  std::optional<FakeFault> fault;
  auto it = faults_.find(record.method + " " + record.route);  // one method's fault first
  if (it == faults_.end()) it = faults_.find(record.route);
  if (it != faults_.end() && it->second.after > 0) {
    --it->second.after;
  } else if (it != faults_.end()) {
    fault = it->second.fault;
    if (it->second.remaining > 0 && --it->second.remaining == 0) faults_.erase(it);
  }
  const bool dropAtOnce = fault && fault->kind == FakeFault::Kind::DropThenStore;
  if (dropAtOnce) latePosts_.push_back(LatePost{UptimeMs() + fault->delay.count(), record});
  if (fault && !dropAtOnce && fault->kind != FakeFault::Kind::Answer && fault->kind != FakeFault::Kind::StoreThenDrop) {
    const unsigned generation = hangGeneration_;
    hangCv_.wait_for(lock, fault->delay, [&] { return stopping_ || hangGeneration_ != generation; });
    if (fault->kind == FakeFault::Kind::Hang) {
      res.status = 200;
      return;
    }
  }

  Answer answer;
  if (dropAtOnce) {
    // Nothing is done now; StoreLatePosts does it when it is due.
  } else if (fault && fault->kind == FakeFault::Kind::Answer) {
    answer.status = fault->status;
    answer.body = fault->body;
    answer.raw = true;
  } else if (!admin) {
    auto file = files_.find(req.path);
    auto upload = std::find_if(uploads_.begin(), uploads_.end(), [&](const FakeUpload& u) {
      return "/" + u.path == req.path || "/" + u.thumbPath == req.path;
    });
    if (file != files_.end()) {
      res.status = 200;
      res.set_content(file->second.first, file->second.second.c_str());
      return;
    }
    if (upload != uploads_.end()) {
      res.status = 200;
      res.set_content(upload->content, "image/jpeg");
      return;
    }
    answer.status = 404;
    answer.body = "<html><body><h1>404 Not Found</h1></body></html>";
  } else {
    answer = Route(record, lock);
  }
  lock.unlock();
  if (fault && (fault->kind == FakeFault::Kind::StoreThenDrop || dropAtOnce)) {
    // The status line and headers promise a body that never comes: the
    // client sees the connection close mid-answer.
    res.status = 200;
    res.set_content_provider(64, "text/html", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    return;
  }

  res.status = answer.status;
  for (const std::string& cookie : answer.setCookies) res.headers.emplace("Set-Cookie", cookie);
  const char* type = options_.charset == FakeCharset::Gbk ? "text/html; charset=GBK" : "text/html; charset=UTF-8";
  res.set_content(answer.raw ? answer.body : ToSite(answer.body), type);
}

bool FakeTwcms::LoggedIn(const FakeRequest& request) const {
  auto it = request.cookies.find(options_.cookiePrefix + "admauth");
  return it != request.cookies.end() && sessions_.count(it->second) > 0;
}

// Called with mutex_ held.
FakeTwcms::Answer FakeTwcms::Route(const FakeRequest& request, std::unique_lock<std::mutex>& lock) {
  const std::string& route = request.route;
  if (route == "index-login") return Login(request);

  if (route.rfind("article-index-keyword-", 0) == 0 || route.rfind("article-index-cid-", 0) == 0) {
    if (!LoggedIn(request)) return Answer{200, kNotLoggedIn};
    return ArticleListPage(route);
  }
  if (route.rfind("article-edit-id-", 0) == 0) {
    if (!LoggedIn(request)) return Answer{200, kNotLoggedIn};
    return ArticleEditPage(IntVal(route.substr(16)));
  }
  static const std::set<std::string> kKnown = {"article-add-ajax-1",
                                               "article-add",
                                               "article-auto_save-ajax-1",
                                               "attach-upload_image",
                                               "category-set-ajax-1",
                                               "article-del-ajax-1",
                                               "category-del-ajax-1",
                                               "tool-rebuild-ajax-1",
                                               "tool-index-ajax-1",
                                               "index-index",
                                               "article-index",
                                               "category-index",
                                               "category-get_category_json-ajax-1"};
  if (!kKnown.count(route)) {
    // A missing controller fails before any login check.
    std::string controller = route.substr(0, route.find('-'));
    std::string body = kNoController;
    body.replace(body.find("%s"), 2, controller);
    return Answer{200, body};
  }
  if (!LoggedIn(request)) return Answer{200, kNotLoggedIn};

  if (route == "article-add-ajax-1") return PostArticle(request, lock);
  if (route == "article-add") return ArticleAddPage();
  if (route == "article-auto_save-ajax-1") return Answer{200, Json(0, "自动保存成功！")};
  if (route == "attach-upload_image") return UploadImage(request);
  if (route == "category-set-ajax-1") return SetCategory(request);
  if (route == "article-del-ajax-1") return DeleteArticle(request);
  if (route == "category-del-ajax-1") return DeleteCategory(request);
  if (route == "category-get_category_json-ajax-1") return CategoryJson(request);
  if (route == "tool-rebuild-ajax-1") {
    ++rebuilds_;
    return Answer{200, Json(0, "重新统计完成！")};
  }
  if (route == "tool-index-ajax-1") {
    // TWCMS 2.0 clears for runtime_db / runtime_file; the older field names
    // are answered the same way but clear nothing.
    if (request.Field("runtime_db") == "1" || request.Field("runtime_file") == "1") ++cacheClears_;
    return Answer{200, Json(0, "清除完成！")};
  }
  return Answer{200, "<html><head><meta charset=\"utf-8\" /></head><body>TWCMS</body></html>"};
}

FakeTwcms::Answer FakeTwcms::Login(const FakeRequest& request) {
  if (request.method != "POST") {
    std::string page = loginPage_;
    if (page.empty()) {
      const char* charset = options_.charset == FakeCharset::Gbk ? "gbk" : "utf-8";
      page = std::string(
                 "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                 "charset=") +
             charset +
             "\" />\n<title>后台登录</title>\n</head>\n<body>\n"
             "<form id=\"login_form\" method=\"post\" action=\"index.php?u=index-login\">\n"
             "<input type=\"hidden\" name=\"FORM_HASH\" value=\"" +
             options_.formHash +
             "\" />\n"
             "<input type=\"text\" name=\"username\" id=\"username\" />\n"
             "<input type=\"password\" name=\"password\" id=\"password\" />\n"
             "<input type=\"submit\" value=\"登录\" />\n</form>\n</body>\n</html>\n";
    }
    return Answer{200, page};
  }
  if (LoggedIn(request)) return Answer{200, kAlreadyLoggedIn};
  if (options_.lockAfterFailures > 0 && failedLogins_ >= options_.lockAfterFailures) {
    ++failedLogins_;
    return Answer{200, LoginJson("password", "啊哦，密码错误次数太多，请15分钟后再试！")};
  }
  if (request.Field("FORM_HASH") != options_.formHash) {
    ++failedLogins_;
    return Answer{200, LoginJson("username", "啊哦，表单失效！请刷新后再试！")};
  }
  if (request.Field("username") != options_.user || request.Field("password") != options_.password) {
    ++failedLogins_;
    return Answer{200, LoginJson("password", "啊哦，帐号或密码不正确！")};
  }

  char value[33];
  std::mt19937_64 rng(cookieSeed_ + static_cast<unsigned long long>(logins_) * 7919u);
  std::snprintf(value, sizeof value, "%016llx%016llx", static_cast<unsigned long long>(rng()),
                static_cast<unsigned long long>(rng()));
  sessions_.insert(value);
  ++logins_;
  Answer answer{200, LoginJson("", "登录成功！")};
  answer.setCookies.push_back(options_.cookiePrefix + "admauth=" + value + "; path=/; HttpOnly");
  return answer;
}

// Called with mutex_ held.
std::string FakeTwcms::AliasError(const std::string& alias, int exceptCategory) const {
  if (alias.empty()) return {};
  if (!IsAliasText(alias)) return "别名只能是 英文 数字 _";
  if (kReservedAliases.count(alias)) return "不允许使用保留关键词";
  for (const FakeArticle& a : articles_)
    if (a.alias == alias) return "已经被其它内容别名使用";
  for (const FakeCategory& c : categories_)
    if (c.alias == alias && c.id != exceptCategory) return "已经被其它分类别名使用";
  if (tagUrls_.count(alias)) return "已经被标签URL使用";
  if (commentUrls_.count(alias)) return "已经被评论URL使用";
  return {};
}

// Called with mutex_ held.
bool FakeTwcms::CheckArticlePost(const FakeRequest& request, FakeArticle& a, Answer& answer) {
  a.cid = IntVal(request.Field("cid"));
  auto cat = std::find_if(categories_.begin(), categories_.end(),
                          [&](const FakeCategory& c) { return c.id == a.cid && !c.channel; });
  if (a.cid <= 0 || cat == categories_.end()) {
    answer = Answer{200, Json(1, "亲，您没有选择分类哦！")};
    return false;
  }
  a.title = StoredTitle(request.Field("title"));
  if (a.title.empty()) {
    answer = Answer{200, Json(1, "亲，您的标题忘了填哦！")};
    return false;
  }
  a.content = request.Field("content");
  // The length is counted in the site's own bytes.
  if (ToSite(a.content).size() < 5) {
    answer = Answer{200, Json(1, "亲，您的内容字数太少了哦！")};
    return false;
  }
  a.alias = request.Field("alias");
  if (std::string err = AliasError(a.alias, 0); !err.empty()) {
    answer = Answer{200, Json(1, err)};
    return false;
  }
  a.tags = request.Field("tags");
  for (const std::string& flag : request.Fields("flag[]")) a.flags.insert(IntVal(flag));
  a.author = request.Field("author");
  a.source = request.Field("source");
  a.views = IntVal(request.Field("views"));
  a.iscomment = IntVal(request.Field("iscomment"));
  a.seoKeywords = request.Field("seo_keywords");
  a.seoDescription = request.Field("seo_description");
  a.isremote = IntVal(request.Field("isremote")) == 1;
  a.pic = request.Field("pic");
  // The pending attachments of the user (an uploaded thumbnail) become the
  // article's; TWCMS then marks it as having images by itself.
  if (pendingAttachments_ > 0) a.flags.insert(0);
  pendingAttachments_ = 0;
  return true;
}

// Called with mutex_ held. An article with the same id is replaced, as the
// site's insert does when two posts took one id.
void FakeTwcms::StoreArticle(FakeArticle a) {
  nextArticle_ = std::max(nextArticle_, a.id + 1);
  for (FakeCategory& c : categories_)
    if (c.id == a.cid) ++c.count;
  auto same = std::find_if(articles_.begin(), articles_.end(), [&](const FakeArticle& o) { return o.id == a.id; });
  if (same != articles_.end()) articles_.erase(same);
  articles_.push_back(std::move(a));
}

// Called with mutex_ held; lets go of it while the post is under way.
FakeTwcms::Answer FakeTwcms::PostArticle(const FakeRequest& request, std::unique_lock<std::mutex>& lock) {
  FakeArticle a;
  Answer refusal;
  if (!CheckArticlePost(request, a, refusal)) return refusal;
  a.id = nextArticle_;  // the counter is read now and moved on only when the article is stored
  if (postsUnderWay_ > 0) ++overlaps_;
  ++postsUnderWay_;
  if (postDuration_.count() > 0) {
    const auto duration = postDuration_;
    lock.unlock();
    std::this_thread::sleep_for(duration);
    lock.lock();
  }
  --postsUnderWay_;
  StoreArticle(std::move(a));
  return Answer{200, Json(0, "发布完成")};
}

// Called with mutex_ held.
void FakeTwcms::StoreLatePosts() {
  const std::int64_t now = UptimeMs();
  for (auto it = latePosts_.begin(); it != latePosts_.end();) {
    if (it->dueMs > now) {
      ++it;
      continue;
    }
    FakeArticle a;
    Answer refusal;
    if (CheckArticlePost(it->request, a, refusal)) {
      a.id = nextArticle_;
      StoreArticle(std::move(a));
    }
    it = latePosts_.erase(it);
  }
}

FakeTwcms::Answer FakeTwcms::UploadImage(const FakeRequest& request) {
  auto part = std::find_if(request.parts.begin(), request.parts.end(),
                           [](const FakeFormPart& p) { return p.name == "upfile"; });
  if (part == request.parts.end()) return Answer{200, "<script>alert(\"上传失败\");</script>"};
  std::string ext;
  if (std::size_t dot = part->filename.rfind('.'); dot != std::string::npos)
    ext = Lower(part->filename.substr(dot + 1));
  static const std::set<std::string> kImages = {"jpg", "jpeg", "gif", "png", "bmp"};
  if (!kImages.count(ext)) return Answer{200, "<script>alert(\"不允许的扩展名\");</script>"};

  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char dir[32];
  std::strftime(dir, sizeof dir, "%Y%m/%d", &tm);
  char stem[48];
  std::snprintf(stem, sizeof stem, "%02d%02d%02d%04d", tm.tm_hour, tm.tm_min, tm.tm_sec, nextUpload_++);
  FakeUpload upload;
  upload.filename = part->filename;
  upload.path = std::string("upload/article/") + dir + "/" + stem + "." + ext;
  upload.thumbPath = std::string("upload/article/") + dir + "/" + stem + "_thumb." + ext;
  upload.content = part->content;
  uploads_.push_back(upload);
  ++pendingAttachments_;
  return Answer{200, "<script>parent.setDisplayPic(\"" + upload.path + "\",\"" + upload.thumbPath + "\");</script>"};
}

FakeTwcms::Answer FakeTwcms::SetCategory(const FakeRequest& request) {
  FakeCategory c;
  c.name = request.Field("name");
  if (c.name.empty()) return Answer{200, Json(1, "请填写分类名称", "name")};
  // TWCMS takes any parent id, one that does not exist included.
  c.upid = IntVal(request.Field("upid"));
  c.alias = request.Field("alias");
  if (!c.alias.empty()) {
    if (!IsAliasText(c.alias)) return Answer{200, Json(1, "别名只能是 英文 数字 _", "alias")};
    if (std::any_of(categories_.begin(), categories_.end(), [&](const FakeCategory& o) { return o.alias == c.alias; }))
      return Answer{200, Json(1, "已经被其它分类别名使用", "alias")};
    if (std::any_of(articles_.begin(), articles_.end(), [&](const FakeArticle& a) { return a.alias == c.alias; }))
      return Answer{200, Json(1, "已经被其它内容别名使用", "alias")};
  }
  c.channel = IntVal(request.Field("type")) == 1;
  for (const FakeFormField& f : request.form)
    if (f.name != "name" && f.name != "upid" && f.name != "alias" && f.name != "type") c.fields[f.name] = f.value;
  c.id = nextCategory_++;
  categories_.push_back(std::move(c));
  return Answer{200, Json(0, "保存成功")};
}

FakeTwcms::Answer FakeTwcms::DeleteArticle(const FakeRequest& request) {
  int id = IntVal(request.Field("id"));
  auto it = std::find_if(articles_.begin(), articles_.end(), [&](const FakeArticle& a) { return a.id == id; });
  if (id <= 0 || it == articles_.end()) return Answer{200, Json(1, "内容不存在！")};
  // Comments, attachments and tag links go before the posted category is read.
  it->damaged = true;
  const int cid = IntVal(request.Field("cid"));
  auto cat = std::find_if(categories_.begin(), categories_.end(), [&](const FakeCategory& c) { return c.id == cid; });
  if (cat == categories_.end()) return Answer{200, Json(1, "读取分类表出错！")};
  --cat->count;
  articles_.erase(it);
  return Answer{200, Json(0, "删除成功！")};
}

FakeTwcms::Answer FakeTwcms::DeleteCategory(const FakeRequest& request) {
  int id = IntVal(request.Field("cid"));
  auto it = std::find_if(categories_.begin(), categories_.end(), [&](const FakeCategory& c) { return c.id == id; });
  // TWCMS reports success for an id it does not have.
  if (it == categories_.end()) return Answer{200, Json(0, "删除完成")};
  if (std::any_of(articles_.begin(), articles_.end(), [&](const FakeArticle& a) { return a.cid == id; }))
    return Answer{200, Json(1, "分类中有内容，请先删除内容")};
  categories_.erase(it);
  return Answer{200, Json(0, "删除完成")};
}

// Called with mutex_ held. PHP's json_encode: every value a string, non-ASCII
// as \u escapes.
FakeTwcms::Answer FakeTwcms::CategoryJson(const FakeRequest& request) const {
  const int id = IntVal(request.Field("cid"));
  auto it = std::find_if(categories_.begin(), categories_.end(), [&](const FakeCategory& c) { return c.id == id; });
  if (it == categories_.end()) return Answer{200, "[]"};
  auto escape = [](const std::string& utf8) {
    std::string out;
    const std::string utf16 = ConvertCharset(utf8, Charset::Utf8, Charset::Utf16Le);
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
      const unsigned unit = static_cast<unsigned char>(utf16[i]) | static_cast<unsigned char>(utf16[i + 1]) << 8;
      if (unit == '"' || unit == '\\') {
        out += '\\';
        out += static_cast<char>(unit);
      } else if (unit == '/') {
        out += "\\/";
      } else if (unit >= 0x20 && unit < 0x80) {
        out += static_cast<char>(unit);
      } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", unit);
        out += buf;
      }
    }
    return out;
  };
  auto field = [&](const std::string& name) {
    auto f = it->fields.find(name);
    return f == it->fields.end() ? std::string() : f->second;
  };
  std::string json = "{\"cid\":\"" + std::to_string(it->id) + "\",\"mid\":\"2\",\"type\":\"" +
                     (it->channel ? "1" : "0") + "\",\"upid\":\"" + std::to_string(it->upid) + "\",\"name\":\"" +
                     escape(it->name) + "\",\"alias\":\"" + escape(it->alias) + "\",\"intro\":\"" +
                     escape(field("intro")) + "\",\"cate_tpl\":\"" + escape(field("cate_tpl")) + "\",\"show_tpl\":\"" +
                     escape(field("show_tpl")) + "\",\"count\":\"" + std::to_string(it->count) +
                     "\",\"orderby\":\"0\",\"seo_title\":\"" + escape(field("seo_title")) + "\",\"seo_keywords\":\"" +
                     escape(field("seo_keywords")) + "\",\"seo_description\":\"" + escape(field("seo_description")) +
                     "\"}";
  return Answer{200, json};
}

// Called with mutex_ held.
FakeTwcms::Answer FakeTwcms::ArticleEditPage(int id) const {
  const char* charset = options_.charset == FakeCharset::Gbk ? "gbk" : "utf-8";
  const std::string head = std::string(
                               "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" "
                               "content=\"text/html; charset=") +
                           charset + "\" />\n";
  auto it = std::find_if(articles_.begin(), articles_.end(), [&](const FakeArticle& a) { return a.id == id; });
  if (id <= 0 || it == articles_.end())
    return Answer{200, head +
                           "<title>操作提示！</title>\n</head>\n<body>\n<div class=\"msg\">内容不存在！</div>\n"
                           "<a href=\"javascript:history.back();\">返回上一页</a>\n</body>\n</html>\n"};
  const std::string ids = "cid=" + std::to_string(it->cid) + "&id=" + std::to_string(it->id);
  return Answer{200, head +
                         "<title>编辑文章</title>\n</head>\n<body>\n"
                         "<form id=\"twcms_form\" method=\"post\" action=\"index.php?u=article-edit-ajax-1\">\n"
                         "<dl><dt>分类：</dt><dd>" +
                         SelectHtml() +
                         "</dd></dl>\n"
                         "<dl><dt>标题：</dt><dd><input name=\"title\" type=\"text\" class=\"inp\" value=\"" +
                         EscapeHtml(it->title) +
                         "\" /></dd></dl>\n"
                         "<dl><dt>别名：</dt><dd><input name=\"alias\" type=\"text\" class=\"inp\" value=\"" +
                         EscapeHtml(it->alias) +
                         "\" /></dd></dl>\n"
                         "<dl><dt>内容：</dt><dd><textarea name=\"content\" id=\"content\" style=\"width:100%\">" +
                         EscapeHtml(it->content) +
                         "</textarea></dd></dl>\n"
                         "<script>var upload_url = \"index.php?u=attach-upload_image&type=pic&mid=2&" +
                         ids +
                         "\";</script>\n"
                         "<iframe src=\"index.php?u=attach-upload_image&type=pic&mid=2&" +
                         ids + "\"></iframe>\n</form>\n</body>\n</html>\n"};
}

// Called with mutex_ held. The page's markup is this fake's own: a table
// with a header row and one row per article, the title escaped in a link and
// its flag marks after it.
FakeTwcms::Answer FakeTwcms::ArticleListPage(const std::string& route) const {
  // "article-index-keyword-<kw>-page-<n>", "article-index-cid-<cid>-page-<n>":
  // name and value pairs split at "-", as the site's router does.
  std::map<std::string, std::string> params;
  std::vector<std::string> pieces;
  for (std::size_t start = 14;;) {  // after "article-index-"
    const std::size_t dash = route.find('-', start);
    pieces.push_back(route.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) params[pieces[i]] = pieces[i + 1];
  const bool byKeyword = params.count("keyword") > 0;
  const std::string keyword = LowerAscii(FilterKeyword(FromSite(params["keyword"])));
  const int cid = IntVal(params["cid"]);
  const int page = std::max(1, IntVal(params["page"]));

  const char* charset = options_.charset == FakeCharset::Gbk ? "gbk" : "utf-8";
  std::string out = std::string(
                        "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" "
                        "content=\"text/html; charset=") +
                    charset +
                    "\" />\n<title>内容管理</title>\n</head>\n<body>\n<table class=\"tb\">\n"
                    "<tr><th>ID</th><th>标题</th><th>分类</th><th>作者</th><th>操作</th></tr>\n";
  static const char* const kMarks[] = {" [图片]", " [推荐]", " [热点]", " [头条]", " [精选]", " [幻灯]"};
  int matched = 0, listed = 0;
  for (auto it = articles_.rbegin(); it != articles_.rend() && listed < 20; ++it) {
    if (byKeyword ? LowerAscii(it->title).find(keyword) == std::string::npos : it->cid != cid) continue;
    if (++matched <= (page - 1) * 20) continue;
    ++listed;
    const std::string id = std::to_string(it->id);
    std::string category, marks;
    for (const FakeCategory& c : categories_)
      if (c.id == it->cid) category = EscapeHtml(c.name);
    for (int flag = 0; flag <= 5; ++flag)
      if (it->flags.count(flag)) marks += kMarks[flag];
    if (!marks.empty()) marks = "<font color=\"BC0B0B\">" + marks + "</font>";
    out += "<tr id=\"row_" + id + "\"><td>" + id + "</td><td class=\"tl\"><a href=\"../index.php?cate--id-" + id +
           ".html\" target=\"_blank\">" + EscapeHtml(it->title) + "</a>" + marks + "</td><td>" + category +
           "</td><td>" + EscapeHtml(it->author) + "</td><td><a href=\"index.php?u=article-edit-id-" + id +
           "\">编辑</a></td></tr>\n";
  }
  if (listed == 0) out += "<tr><td colspan=\"5\" class=\"empty\">暂无内容</td></tr>\n";
  out += "</table>\n</body>\n</html>\n";
  return Answer{200, out};
}

// Called with mutex_ held.
void FakeTwcms::SelectOptions(std::string& out, int upid, int depth) const {
  for (const FakeCategory& c : categories_) {
    if (c.upid != upid) continue;
    out += "<option value=\"" + std::to_string(c.id) + "\"";
    if (c.channel) out += " disabled=\"disabled\"";
    out += ">";
    for (int i = 1; i < depth; ++i) out += "\u3000";
    out += "|─" + EscapeHtml(c.name) + "</option>";
    if (depth < 32) SelectOptions(out, c.id, depth + 1);
  }
}

std::string FakeTwcms::CategorySelectHtml() const {
  std::lock_guard lock(mutex_);
  return SelectHtml();
}

// Called with mutex_ held.
std::string FakeTwcms::SelectHtml() const {
  std::string out = "<select name=\"cid\" id=\"cid\">";
  if (categories_.empty()) {
    out += "<option value=\"0\">没有分类</option>";
  } else {
    out += "<option value=\"0\">选择分类</option>";
    SelectOptions(out, 0, 1);
  }
  return out + "</select>";
}

FakeTwcms::Answer FakeTwcms::ArticleAddPage() const {
  const std::string select = SelectHtml();
  const char* charset = options_.charset == FakeCharset::Gbk ? "gbk" : "utf-8";
  std::string page = std::string(
                         "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" "
                         "content=\"text/html; charset=") +
                     charset +
                     "\" />\n<title>发布文章</title>\n</head>\n<body>\n"
                     "<form id=\"twcms_form\" method=\"post\" action=\"index.php?u=article-add-ajax-1\">\n"
                     "<dl><dt>分类：</dt><dd>" +
                     select +
                     "</dd></dl>\n"
                     "<dl><dt>标题：</dt><dd><input name=\"title\" type=\"text\" class=\"inp\" /></dd></dl>\n"
                     "</form>\n</body>\n</html>\n";
  return Answer{200, page};
}

}  // namespace pm::test
