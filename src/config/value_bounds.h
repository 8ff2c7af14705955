#pragma once
// The ranges a user could mean for every count and time of a site entry and
// of the run-wide settings, in one table. A value outside its range, from
// wherever it came (the settings file, the form, an import line, the batch
// window), falls back as a damaged value does: to its default. Ranges are
// listed in README.md.
#include <cstddef>
#include <functional>

#include "config/global_settings.h"
#include "config/site_config.h"
#include "platform/text.h"

namespace pm {

// Brings each count and time of `site` into its range; `warn` (may be
// empty) hears one line per value that fell back.
void BoundSiteValues(SiteConfig& site, const std::function<void(const Text&)>& warn = {});

// The same for the run-wide settings.
void BoundGlobalSettings(GlobalSettings& settings, const std::function<void(const Text&)>& warn = {});

// The operator's message for the values that fell back as a file was read
// (`notes`, one line each, at most `maxLines` of them and then how many
// more); empty when there are none.
Text OutOfRangeMessage(const TextList& notes, std::size_t maxLines = static_cast<std::size_t>(-1));

}  // namespace pm
