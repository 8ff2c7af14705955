/*
 * Builds the closing message from the run's facts: one opening sentence out of three, then a line
 * for failed posts and a line for sites that fell short, each only when there are some.
 */
#include "run/run_end_message.h"

#include <string>

#include "platform/gbtext.h"
#include "run/elapsed_text.h"

namespace pm {

Text RunEndMessage(const RunEndFacts& facts) {
  const Text elapsed = FormatElapsed(facts.elapsedMs);
  const Text count = std::to_string(facts.published);
  Text message;
  if (facts.ticked > 0 && facts.started == 0 && facts.published == 0 && !facts.stopped) {
    message = Gb("更新未能进行：打勾的 ") + std::to_string(facts.ticked) +
              Gb(" 个站点都没能开始更新（登录失败或没有待更新的文章），请查看日志。");
  } else if (facts.stopped) {
    message = Gb("已停止更新！本次更新了 ") + count + Gb(" 篇文章，更新耗费 ") + elapsed;
  } else {
    message = Gb("更新完成！总更新了 ") + count + Gb(" 篇文章，更新耗费 ") + elapsed;
  }
  if (facts.failedPosts > 0) message += Gb("\r\n\r\n发布失败 ") + std::to_string(facts.failedPosts) + Gb(" 篇。");
  if (!facts.fellShort.empty()) {
    constexpr std::size_t kNamed = 5;
    Text names;
    for (std::size_t i = 0; i < facts.fellShort.size() && i < kNamed; ++i) {
      if (i > 0) names += Gb("、");
      names += facts.fellShort[i];
    }
    if (facts.fellShort.size() > kNamed) names += Gb(" 等");
    // The blank line goes before the first extra line only, so it is needed here when no failed
    // posts were reported. Seven sites give the count 7, five names and " 等".
    message += (facts.failedPosts > 0 ? Text("\r\n") : Gb("\r\n\r\n")) + Gb("有 ") +
               std::to_string(facts.fellShort.size()) + Gb(" 个站点未能完成：") + names + Gb("（原因见日志）");
  }
  return message;
}

}  // namespace pm
