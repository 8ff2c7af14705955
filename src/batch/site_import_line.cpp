/*
 * Turns one text line into settings laid over an existing SiteConfig. ParseSiteImportLine cuts the
 * line by position into the fixed field array, ApplySiteImportLine copies what is filled in over
 * the config, and the prompt explains the format to the user. All three depend on the order of
 * SiteImportLine::Field, so a field added or moved there has to be moved in the prompt text too.
 */
#include "batch/site_import_line.h"

#include "platform/gbtext.h"
#include "text/text_numbers.h"
#include "twcms/admin_session.h"

namespace pm {

SiteImportLine ParseSiteImportLine(const Text& line) {
  SiteImportLine parsed;
  TextList fields = Split(line, "|");
  // Bounded by both sizes: "a|b" fills fields 0 and 1 and leaves thirteen empty, while a sixteenth
  // piece is dropped.
  for (std::size_t i = 0; i < fields.size() && i < parsed.fields.size(); ++i) parsed.fields[i] = std::move(fields[i]);
  return parsed;
}

void ApplySiteImportLine(const SiteImportLine& line, SiteConfig& site) {
  static const Text kTrue = Gb("真");
  using L = SiteImportLine;
  auto text = [&](L::Field f, Text& to) {
    if (!line[f].empty()) to = line[f];
  };
  auto integer = [&](L::Field f, std::int32_t& to) {
    if (!line[f].empty()) to = IntegerOf(line[f]);
  };
  auto decimal = [&](L::Field f, float& to) {
    if (!line[f].empty()) to = FormTextToFloat(line[f]);
  };
  auto flag = [&](L::Field f, bool& to) {
    // Any other text, "true" or "1" included, switches the flag off; only an empty field leaves it
    // as it was.
    if (!line[f].empty()) to = line[f] == kTrue;
  };
  if (!line[L::kDomain].empty()) site.domain = NormaliseUrlPart(line[L::kDomain]);
  text(L::kUser, site.userName);
  text(L::kPassword, site.password);
  integer(L::kEncoding, site.siteEncoding);
  if (!line[L::kAdminDir].empty()) site.adminDirectory = AdminDirectoryFromEntry(line[L::kAdminDir]);
  text(L::kArticleDir, site.articleDirectory);
  integer(L::kFileEncoding, site.fileEncoding);
  text(L::kFileFilter, site.fileFilter);
  integer(L::kUpdateQuantity, site.updateQuantity);
  flag(L::kDeletePublished, site.deletePublishedFiles);
  decimal(L::kIntervalMin, site.intervalMin);
  decimal(L::kIntervalMax, site.intervalMax);
  flag(L::kFirstLineTitle, site.firstLineAsTitle);
  flag(L::kParagraphTags, site.paragraphTags);
  flag(L::kHttps, site.useHttps);
}

Text SiteImportPrompt() {
  static const Text prompt =
      Gb("一行一个站点配置，每个站点配置的不同参数以‘|’隔开") + "\r\n\r\n" +
      Gb("格式：域名|用户|密码|编码|后台|文章目录|文件编码|文件过滤|更新数量|删除已更新文章|每篇间隔秒1|每篇间隔秒2|"
         "文章首行当标题|加网页段落标签|使用HTTPS发布") +
      "\r\n" +
      Gb("例子：www.example.com|admin|admin888|0|admin|/home/pressmill/文章/example|0|*.*|0|假|0.01|0.03|真|假|假") +
      "\r\n\r\n" +
      Gb("（留空的参数将默认使用主界面的当前设定值；复选框的值，打勾为‘真’，不打勾为‘假’；弹出框的值，从 0 "
         "开始按顺序；导入期间请不要操作主界面）");
  return prompt;
}

}  // namespace pm
