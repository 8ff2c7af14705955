#pragma once
// One line of the batch site import: up to fifteen fields separated by "|"
// (missing ones empty, later ones ignored). An empty field keeps what the
// site form holds.
#include <array>

#include "config/site_config.h"
#include "platform/text.h"

namespace pm {

struct SiteImportLine {
  enum Field {
    kDomain,
    kUser,
    kPassword,
    kEncoding,
    kAdminDir,
    kArticleDir,
    kFileEncoding,
    kFileFilter,
    kUpdateQuantity,
    kDeletePublished,
    kIntervalMin,
    kIntervalMax,
    kFirstLineTitle,
    kParagraphTags,
    kHttps,
    kFieldCount
  };
  std::array<Text, kFieldCount> fields;

  const Text& operator[](Field f) const { return fields[f]; }
};

SiteImportLine ParseSiteImportLine(const Text& line);

// Copies every non-empty field into `site`: the domain as it is normalised on
// any add, whole numbers and decimals read as the site form reads them (no
// number gives 0), the flags true only for "真".
void ApplySiteImportLine(const SiteImportLine& line, SiteConfig& site);

// The prompt of the import dialog.
Text SiteImportPrompt();

}  // namespace pm
