/*
 * Replaces out-of-range counts and times in site records and run-wide settings with their
 * defaults, driven by tables that pair a member pointer with its range. Both entry points hand
 * their tables to one template, which edits the struct in place and reports each replacement
 * through an optional callback. Lines gathered from that callback can then be joined into one
 * message.
 */
#include "config/value_bounds.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/gbtext.h"

namespace pm {

namespace {

// Both limits are inclusive. They are doubles, which hold every int32 exactly, so one comparison
// serves integer and floating fields.
template <typename Value, typename Owner>
struct Bound {
  const char* name;  // as the form and the settings file call it
  Value Owner::*field;
  double min, max;
};

const Bound<std::int32_t, SiteConfig> kSiteInts[] = {
    {"关键词数1", &SiteConfig::keywordCountMin, 0, 100},
    {"关键词数2", &SiteConfig::keywordCountMax, 0, 100},
    {"标签数1", &SiteConfig::tagCountMin, 0, 100},
    {"标签数2", &SiteConfig::tagCountMax, 0, 100},
    {"浏览数1", &SiteConfig::viewCountMin, 0, 100000000},
    {"浏览数2", &SiteConfig::viewCountMax, 0, 100000000},
    {"字母数1", &SiteConfig::aliasLettersMin, 0, 64},
    {"字母数2", &SiteConfig::aliasLettersMax, 0, 64},
    {"更新数量", &SiteConfig::updateQuantity, -1000000, 1000000},  // 0 or less: all files
};
const Bound<float, SiteConfig> kSiteSeconds[] = {
    {"每篇间隔1", &SiteConfig::intervalMin, 0, 86400},
    {"每篇间隔2", &SiteConfig::intervalMax, 0, 86400},
};
const Bound<int, GlobalSettings> kGlobalInts[] = {
    {"同时站点数", &GlobalSettings::sitesAtOnce, 1, 1000},
    {"全局更新数量", &GlobalSettings::globalQuota, -1000000, 1000000},
};
const Bound<double, GlobalSettings> kGlobalSeconds[] = {
    {"循环间隔", &GlobalSettings::loopIntervalSeconds, 0, 86400},
};

// A bad value is not clamped to the nearer limit: a keywordCountMax of 101 becomes 0, not 100.
template <typename Value, typename Owner, std::size_t N>
void Apply(const Bound<Value, Owner> (&bounds)[N], Owner& owner, const Owner& defaults,
           const std::function<void(const Text&)>& warn) {
  static const Text kOut = Gb(" 超出范围（"), kTo = Gb(" 至 "), kFallback = Gb("），已改用默认值 ");
  for (const auto& b : bounds) {
    Value& value = owner.*b.field;
    const double v = static_cast<double>(value);
    // NaN and infinities count as out of range.
    if (std::isfinite(v) && v >= b.min && v <= b.max) continue;
    const Value fallback = defaults.*b.field;
    if (warn) {
      // Whole numbers in full, others short ("1e+30", "0.01").
      auto number = [](double n) {
        char text[32];
        // With "%.6g" alone, 100000001 would print as "1e+08", the same as its limit 100000000.
        // Below 1e15 the full form is at most 15 digits and a sign, which fits the buffer.
        if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15) {
          std::snprintf(text, sizeof text, "%.0f", n);
        } else {
          std::snprintf(text, sizeof text, "%.6g", n);
        }
        return std::string(text);
      };
      warn(Gb(b.name) + " " + number(v) + kOut + number(b.min) + kTo + number(b.max) + kFallback +
           number(static_cast<double>(fallback)));
    }
    value = fallback;
  }
}

}  // namespace

void BoundSiteValues(SiteConfig& site, const std::function<void(const Text&)>& warn) {
  // Each site default is 0 and lies inside its range, so a second pass changes nothing.
  static const SiteConfig kDefaults;
  Apply(kSiteInts, site, kDefaults, warn);
  Apply(kSiteSeconds, site, kDefaults, warn);
}

void BoundGlobalSettings(GlobalSettings& settings, const std::function<void(const Text&)>& warn) {
  static const GlobalSettings kDefaults;
  Apply(kGlobalInts, settings, kDefaults, warn);
  Apply(kGlobalSeconds, settings, kDefaults, warn);
}

Text OutOfRangeMessage(const TextList& notes, std::size_t maxLines) {
  if (notes.empty()) return Text();
  Text text = Gb("以下数值超出范围，已改用默认值：");
  for (std::size_t i = 0; i < notes.size() && i < maxLines; ++i) text += "\r\n" + notes[i];
  // With 12 notes and maxLines 10, ten are listed and this line counts the other 2.
  if (notes.size() > maxLines)
    text += "\r\n" + Gb("……另有 ") + std::to_string(notes.size() - maxLines) + Gb(" 项");
  return text;
}

}  // namespace pm
