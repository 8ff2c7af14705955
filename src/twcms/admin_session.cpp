/*
 * Logs in to a site's admin back end and turns what comes back into a message for the operator.
 * Login fetches the login page, takes the form hash from it, posts it with the credentials and
 * looks for success marks in the answer; NoAnswer sorts out failed requests and PageMessage words
 * the refusals. The other functions clean typed addresses and build the URLs and form values of
 * admin requests. Both login requests go through the session's engine, whose cookies tie the post
 * to the page before it.
 */
#include "twcms/admin_session.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <mutex>

#include "net/http_engine.h"
#include "platform/byte_decoder.h"
#include "platform/charset.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "text/html_tag_scanner.h"
#include "text/text_codec.h"

namespace pm {

namespace {

// All failing logins write the one failure file; whole answers only.
std::mutex& FailureFileMutex() {
  static std::mutex m;
  return m;
}

// The answer exactly as it came: its bytes tell their own charset.
void WriteLoginFailure(const Text& programDir, const std::string& bytes) {
  std::lock_guard lock(FailureFileMutex());
  fs::WriteFileAtomic(LoginFailurePath(programDir), bytes);  // a failure to write is ignored
}

// Text between `open` and `close` after `from`; npos-safe.
Text Between(const Text& text, std::size_t from, std::string_view close) {
  // Without a `close` the rest of the text is taken. `from` may equal the text's size but not
  // exceed it, or substr throws.
  const std::size_t end = text.find(close, from);
  return text.substr(from, end == Text::npos ? Text::npos : end - from);
}

// The first `max` characters of `text`, whole characters only.
Text Cut(const Text& text, std::size_t max) {
  std::size_t pos = 0, count = 0;
  // `max` counts characters, not bytes: 100 two-byte Chinese characters come out as 200 bytes.
  while (pos < text.size() && count < max) {
    pos += CharLength(text, pos);
    ++count;
  }
  return text.substr(0, pos);
}

}  // namespace

Text AdminUrl(const AdminSession& session, std::string_view route) {
  Text url = session.useHttps ? "https://" : "http://";
  url += session.domain;
  url += '/';
  url += session.adminDir;
  // The route brings its own leading slash, so none is added after the directory.
  url += route;
  return url;
}

Text NormaliseUrlPart(std::string_view entry) {
  static const Text kFullWidthSpace = Gb("\u3000");
  Text text;
  text.reserve(entry.size());
  // The walk goes by whole characters because the full-width space is the bytes A1 A1 in GBK, a
  // pair that the end of one character and the start of the next can also form.
  for (std::size_t pos = 0; pos < entry.size();) {
    const std::size_t len = CharLength(entry, pos);
    std::string_view ch = entry.substr(pos, len);
    if (ch != " " && ch != kFullWidthSpace) text.append(ch);
    pos += len;
  }
  // Spaces are gone by now, so "http: //" is caught too. The schemes are listed before "//", since
  // taking "//" out first would leave "http:" behind.
  text = TextCodec::ReplaceEach(text, "http://|https://|//", "", /*ignoreCase=*/true);
  while (!text.empty() && text.back() == '/') text.pop_back();
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == '/') ++lead;
  return Trim(std::string_view(text).substr(lead));
}

std::optional<bool> HttpsTypedIn(std::string_view entry) {
  static const Text kFullWidthSpace = Gb("\u3000");
  std::size_t pos = 0;
  for (;;) {
    if (pos < entry.size() && (entry[pos] == ' ' || entry[pos] == '\t')) {
      ++pos;
    } else if (entry.substr(pos, kFullWidthSpace.size()) == kFullWidthSpace) {
      pos += kFullWidthSpace.size();
    } else {
      break;
    }
  }
  const std::string_view rest = entry.substr(pos);
  // Only a match at the very start counts; a scheme further inside the entry says nothing about
  // what was typed in front.
  if (FindNoCase(rest, "https://") == 0) return true;
  if (FindNoCase(rest, "http://") == 0) return false;
  return std::nullopt;
}

Text EncodeFormValue(const AdminSession& session, const Text& value) {
  return TextCodec::PercentEncode(value, session.Utf8Site());
}

Text LoginFailurePath(const Text& programDir) {
  static const Text kName = Gb("登录失败.htm");
  Text path = programDir;
  // Either kind of slash is accepted as the end of the directory; an empty directory gives the
  // bare file name, relative to the working directory.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + kName;
}

const Text& SealedPasswordMessage() {
  static const Text text = Gb(
      "站点密码无法解密（密钥文件缺失、损坏或属于其他账户），未登录。请在主界面重新输入该站点的密码并点击“修改”");
  return text;
}

Text PageMessage(const Text& page) {
  constexpr std::size_t kMax = 100;
  // A JSON answer, however its encoder spaced or escaped it.
  const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(GbToUtf8(page)));
  // A page that is not JSON parses to a null document, and a JSON array is no object either; both
  // go on to the text searches below.
  if (json.isObject()) {
    for (const char* key : {"message", "msg"}) {
      const QJsonValue value = json.object().value(QLatin1String(key));
      // A missing, non-string or blank value becomes empty text, so {"message":"","msg":"x"} gives
      // "x".
      const Text text = value.isString() ? Trim(Utf8ToGb(value.toString().toStdString())) : Text();
      if (!text.empty()) return Cut(text, kMax);
    }
  }
  // JSON amid other text (a notice printed before it).
  for (std::string_view key : {"\"message\":\"", "\"msg\":\""}) {
    const std::size_t at = page.find(key);
    if (at != Text::npos) {
      const Text value = Trim(Between(page, at + key.size(), "\""));
      if (!value.empty()) return Cut(value, kMax);
    }
  }
  const std::size_t title = FindNoCase(page, "<title>");
  if (title != std::string_view::npos) {
    // 7 is the length of "<title>". Without a closing tag the title runs to the end of the page
    // and is cut below.
    const std::size_t from = title + 7;
    const std::size_t end = FindNoCase(page, "</title", from);
    const Text value = Trim(page.substr(from, end == std::string_view::npos ? Text::npos : end - from));
    if (!value.empty()) return Cut(value, kMax);
  }
  // The text without tags, blanks run together.
  Text text;
  bool inTag = false, blank = false;
  for (char c : page) {
    if (c == '<') inTag = true;
    if (!inTag) {
      const bool isBlank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
      // A blank is kept only after a non-blank and never at the start, so "a \r\n b" becomes "a
      // b".
      if (!isBlank || (!blank && !text.empty())) text += isBlank ? ' ' : c;
      blank = isBlank;
    }
    if (c == '>') inTag = false;
    // 400 bytes hold at least 100 characters, as a GB18030 character takes at most four; the rest
    // of a long page need not be read.
    if (text.size() > kMax * 4) break;
  }
  return Cut(Trim(text), kMax);
}

namespace {

// A request that brought no whole answer, or the server's own error page
// (a broken proxy, a site down): worth another try.
bool NoAnswer(const HttpEngine& engine, LoginFailure& why) {
  const RequestOutcome& outcome = engine.LastOutcome();
  // Tested before the general failure case below, which would make a stopped run look worth
  // retrying.
  if (outcome.failure == RequestFailure::Stopped) {
    why = {LoginFailure::Kind::Stopped, DescribeFailure(outcome.failure)};
    return true;
  }
  // The site answered, only with a redirect that would take the form to
  // another address: it answers the same way every time.
  if (outcome.failure == RequestFailure::RedirectRefused) {
    why = {LoginFailure::Kind::Refused, DescribeFailure(outcome.failure)};
    return true;
  }
  if (outcome.failure != RequestFailure::None) {
    why = {LoginFailure::Kind::NoAnswer, DescribeFailure(outcome.failure)};
    return true;
  }
  // A 502 therefore becomes a retriable failure, while a 404 returns false with `why` untouched
  // and is left to the caller to explain.
  if (outcome.status >= 500) {
    why = {LoginFailure::Kind::NoAnswer, Gb("服务器错误 ") + std::to_string(outcome.status)};
    return true;
  }
  return false;
}

}  // namespace

bool Login(AdminSession& session, const Text& programDir, LoginFailure* failureOut) {
  static const Text kMarkers = Gb("登录成功！|<script>top.location=");
  LoginFailure ignored;
  LoginFailure& why = failureOut != nullptr ? *failureOut : ignored;
  // Reset first, so a caller that reuses its struct for a second try does not read the old reason
  // after a success.
  why = LoginFailure{};
  // Sending it would count as a failed login at the site (and lock the
  // account after a few runs) without any chance of success.
  if (IsSealedPasswordText(session.password)) {
    why = {LoginFailure::Kind::Refused, SealedPasswordMessage()};
    return false;
  }
  HttpEngine& engine = session.engine;
  const Text url = AdminUrl(session, route::kLogin);
  // Cleared before the request, so a login that fails early leaves no hash of an earlier one
  // behind.
  session.formHash.clear();

  int mode = kCharsetDetect;
  // Must be on before the requests, because the failure file takes the undecoded bytes. Each
  // return from here on switches it off, after the file is written.
  engine.KeepRawAnswer(true);
  const Text page = engine.Request(session.Method(), url, {}, mode, time_limit::kLogin);
  const bool pageMissing = NoAnswer(engine, why);
  if (pageMissing || engine.LastOutcome().status >= 400) {
    if (!pageMissing) why = {LoginFailure::Kind::NoLoginForm, PageMessage(page)};
    // A 502 page came whole and is written even though NoAnswer reported it; after a time-out
    // there is nothing whole to write, and the earlier file stays.
    if (engine.LastOutcome().failure == RequestFailure::None) WriteLoginFailure(programDir, engine.RawAnswer());
    engine.KeepRawAnswer(false);
    return false;
  }

  HtmlTagScanner scanner;
  const Text input = scanner.FindElement(page, "input", {"name"}, {"FORM_HASH"});
  // Either field is enough to go on: a page with a password field but no FORM_HASH is posted to
  // with an empty hash.
  if (input.empty() && scanner.FindElement(page, "input", {"name"}, {"password"}).empty()) {
    why = {LoginFailure::Kind::NoLoginForm, PageMessage(page)};
    WriteLoginFailure(programDir, engine.RawAnswer());
    engine.KeepRawAnswer(false);
    return false;
  }
  session.formHash = HtmlTagScanner::GetAttribute(input, "value");

  const Text form = "FORM_HASH=" + EncodeFormValue(session, session.formHash) +
                    "&username=" + EncodeFormValue(session, session.userName) +
                    "&password=" + EncodeFormValue(session, session.password);
  // The post's answer is decoded in the site's configured charset instead of a detected one; the
  // Chinese success mark can only match if that decoding is right.
  mode = session.Utf8Site() ? kCharsetUtf8 : kCharsetGbk;
  const Text answer = engine.Request(session.Method(), url, form, mode, time_limit::kLogin);
  const bool loggedIn = TextCodec::ContainsKeywords(answer, kMarkers, TextCodec::KeywordMode::Any);
  if (!loggedIn) {
    // A failed request explains itself through NoAnswer; any other answer without a success mark,
    // a 403 included, counts as a refusal.
    if (!NoAnswer(engine, why)) why = {LoginFailure::Kind::Refused, PageMessage(answer)};
    why.answer = answer;
    if (engine.LastOutcome().failure == RequestFailure::None) WriteLoginFailure(programDir, engine.RawAnswer());
  }
  engine.KeepRawAnswer(false);
  return loggedIn;
}

Text AdminDirectoryFromEntry(const Text& entry) {
  Text dir = NormaliseUrlPart(entry);
  if (dir.empty()) dir = "admin";
  return dir;
}

}  // namespace pm
