#include "twcms/admin_session.h"

#include <mutex>

#include "net/http_engine.h"
#include "platform/byte_decoder.h"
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

void WriteLoginFailure(const Text& programDir, const Text& answer) {
  static const Text kFind = "charset=utf-8";
  static const Text kReplace = "charset=gbk";
  Text page = answer;
  // Exactly the lower-case form: the page is saved as GBK bytes.
  for (std::size_t pos = FindChars(page, kFind); pos != std::string_view::npos;
       pos = FindChars(page, kFind, pos + kReplace.size()))
    page.replace(pos, kFind.size(), kReplace);
  std::lock_guard lock(FailureFileMutex());
  fs::WriteFileAtomic(LoginFailurePath(programDir), page);  // a failure to write is ignored
}

}  // namespace

Text AdminUrl(const AdminSession& session, std::string_view route) {
  Text url = session.useHttps ? "https://" : "http://";
  url += session.domain;
  url += '/';
  url += session.adminDir;
  url += route;
  return url;
}

Text NormaliseUrlPart(std::string_view entry) {
  static const Text kFullWidthSpace = Gb("\u3000");
  Text text;
  text.reserve(entry.size());
  for (std::size_t pos = 0; pos < entry.size();) {
    const std::size_t len = CharLength(entry, pos);
    std::string_view ch = entry.substr(pos, len);
    if (ch != " " && ch != kFullWidthSpace) text.append(ch);
    pos += len;
  }
  text = TextCodec::ReplaceEach(text, "http://|https://|//", "", /*ignoreCase=*/true);
  while (!text.empty() && text.back() == '/') text.pop_back();
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == '/') ++lead;
  return Trim(std::string_view(text).substr(lead));
}

Text EncodeFormValue(const AdminSession& session, const Text& value) {
  return TextCodec::PercentEncode(value, session.Utf8Site());
}

Text LoginFailurePath(const Text& programDir) {
  static const Text kName = Gb("登录失败.htm");
  Text path = programDir;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + kName;
}

const Text& SealedPasswordMessage() {
  static const Text text = Gb(
      "站点密码无法解密（密钥文件缺失、损坏或属于其他账户），未登录。请在主界面重新输入该站点的密码并点击“修改”");
  return text;
}

bool Login(AdminSession& session, const Text& programDir, Text* answerOut) {
  // Sending it would count as a failed login at the site (and lock the
  // account after a few runs) without any chance of success.
  if (IsSealedPasswordText(session.password)) return false;
  static const Text kMarkers = Gb("登录成功！|<script>top.location=");
  HttpEngine& engine = session.engine;
  const Text url = AdminUrl(session, route::kLogin);

  int mode = kCharsetDetect;
  const Text page = engine.Request(session.Method(), url, {}, mode);

  HtmlTagScanner scanner;
  const Text input = scanner.FindElement(page, "input", {"name"}, {"FORM_HASH"});
  session.formHash = HtmlTagScanner::GetAttribute(input, "value");

  const Text form = "FORM_HASH=" + EncodeFormValue(session, session.formHash) +
                    "&username=" + EncodeFormValue(session, session.userName) +
                    "&password=" + EncodeFormValue(session, session.password);
  mode = session.Utf8Site() ? kCharsetUtf8 : kCharsetGbk;
  const Text answer = engine.Request(session.Method(), url, form, mode);
  if (answerOut != nullptr) *answerOut = answer;

  if (TextCodec::ContainsKeywords(answer, kMarkers, TextCodec::KeywordMode::Any)) return true;
  WriteLoginFailure(programDir, answer);
  return false;
}

Text AdminDirectoryFromEntry(const Text& entry) {
  Text dir = NormaliseUrlPart(entry);
  if (dir.empty()) dir = "admin";
  return dir;
}

}  // namespace pm
