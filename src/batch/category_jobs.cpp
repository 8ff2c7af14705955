/*
 * Turns typed lists and text files into category jobs, and each job's line into the fields of a
 * category. A job pairs one raw line with its parent id, taken from a box or from the file's name.
 * JobDealer decides which job a site gets next, and FieldsOfLine fills the gaps of that line when
 * it is used.
 */
#include "batch/category_jobs.h"

#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "text/text_numbers.h"
#include "texttools/pinyin.h"

namespace pm {

namespace {

// The file name without folder (cut at the last "/" or "\", character-aware)
// and without its extension.
Text FileStem(const Text& path) {
  std::size_t start = 0;
  std::size_t dot = std::string_view::npos;
  for (std::size_t pos = 0; pos < path.size();) {
    // In GB text the second byte of a character can equal the backslash, so a bytewise search
    // could cut inside a character.
    const std::size_t len = CharLength(path, pos);
    if (len == 1 && (path[pos] == '/' || path[pos] == '\\')) {
      start = pos + 1;
      // Forgets dots in folder names: "a.b/12" gives "12", and "a.b/12.txt" does too.
      dot = std::string_view::npos;
    } else if (len == 1 && path[pos] == '.') {
      dot = pos;
    }
    pos += len;
  }
  return path.substr(start, dot == std::string_view::npos ? Text::npos : dot - start);
}

}  // namespace

TextList ListLines(const Text& text) {
  TextList lines;
  for (Text& line : Split(text, "\n")) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<CategoryJob> JobsFromList(const Text& list, const Text& parentIdText) {
  const Text parent = std::to_string(IntegerOf(parentIdText));
  std::vector<CategoryJob> jobs;
  for (Text& line : ListLines(list)) jobs.push_back({parent, std::move(line)});
  return jobs;
}

std::vector<CategoryJob> JobsFromFiles(const TextList& paths) {
  std::vector<CategoryJob> jobs;
  for (const Text& path : paths) {
    std::string bytes;
    // An unreadable file adds no jobs and the others still count.
    if (!fs::ReadFile(path, bytes)) continue;
    const Text parent = std::to_string(IntegerOf(FileStem(path)));
    for (Text& line : ListLines(bytes)) jobs.push_back({parent, std::move(line)});
  }
  return jobs;
}

Text DefaultCategoryAlias(const Text& name) {
  Text alias;
  for (char c : ToPinyin(name, 4, false, "")) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') alias += c;
  }
  return alias;
}

CategoryFields FieldsOfLine(const Text& line, int type, const Text& parentId) {
  TextList f = Split(line, "|");
  // Pads short lines and drops extra fields, so f[0] to f[7] exist. "News|n" gives alias "n",
  // while intro and SEO fields become "News".
  f.resize(8);
  auto orName = [&](const Text& value) { return value.empty() ? f[0] : value; };
  CategoryFields c;
  c.type = type;
  c.parentId = parentId;
  c.name = f[0];
  c.alias = f[1].empty() ? DefaultCategoryAlias(f[0]) : f[1];
  c.intro = orName(f[2]);
  c.seoTitle = orName(f[3]);
  c.seoKeywords = orName(f[4]);
  c.seoDescription = orName(f[5]);
  c.listTemplate = !f[6].empty() ? f[6] : type == 1 ? "article_index.htm" : "article_list.htm";
  c.showTemplate = f[7].empty() ? Text("article_show.htm") : f[7];
  return c;
}

int JobDealer::Next(int k, int quota) {
  // Also protects the modulo below from a count_ of 0.
  if (k >= count_) return -1;
  if (mode_ == 0) return k;
  if (k >= quota) return -1;
  // Steps through 1 to count_ and wraps: with 3 jobs, position 3 becomes 3 % 3 + 1 = 1, index 0.
  position_ = position_ % count_ + 1;
  return position_ - 1;
}

Text CategoryListPrompt() {
  static const Text prompt = Gb(
      "请输入分类名列表，一行一个，将创建在父分类ID之下，父分类ID为0则创建的分类均为顶级分类。点击确定后开始创建：\r\n"
      "（如果 每个站点创建不同分类 ，则这里的分类列表循环创建于不同站点）\r\n\r\n"
      "数据格式：分类名称|分类别名|分类描述|SEO标题|SEO关键字|SEO描述|列表或频道模板|内容模板\r\n\r\n"
      "留空的项目使用默认值。");
  return prompt;
}

}  // namespace pm
