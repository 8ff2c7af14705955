#pragma once
// What the batch operations read from and show in their window: the
// operator's choices as typed values, the buttons' captions and the enabled
// state of the scope and the count range. The program's view is the batch
// tool window (gui/batch/); tests pass one in memory. Called on the window's
// thread only.
#include "platform/text.h"

namespace pm {

// The scopes of the three radios.
enum class BatchScope { Selected, Ticked, All };

// The operations' buttons.
enum class BatchButton { DeleteArticles, DeleteCategories, CreateCategories, ImportSites, ReadCategoryLists };

// The window's choices as they stand when asked. The id ranges and the parent
// id stay as typed: the operations check them and quote them in their messages.
struct BatchOptions {
  BatchScope scope = BatchScope::Selected;
  Text articleFrom, articleTo;                   // deleting articles
  Text categoryFrom, categoryTo;                 // deleting categories
  int categoryType = 0;                          // creating: 0 list, 1 channel
  Text parentId;                                 // creating from a typed list
  int categoryMode = 0;                          // 0 the same categories on every site, 1 different ones per site
  int fewestCategories = 0, mostCategories = 0;  // mode 1: how many per site
  bool readCategoryList = true;                  // importing: read each new site's categories
  bool selectAllCategories = true;               // ... and tick them all (reading, too)
  bool skipReadSites = false;                    // reading: sites whose tree has items are left alone
};

class BatchToolView {
 public:
  virtual ~BatchToolView() = default;
  virtual BatchOptions Options() = 0;
  virtual void ShowCaption(BatchButton button, const Text& caption) = 0;
  // The three scope radios.
  virtual void SetScopeEnabled(bool enabled) = 0;
  // The range of categories per site.
  virtual void SetCategoryCountEnabled(bool enabled) = 0;
  // The last category list and site list typed into the input dialog, kept
  // with the window's stored state.
  virtual Text CategoryListText() = 0;
  virtual void SetCategoryListText(const Text& text) = 0;
  virtual Text SiteListText() = 0;
  virtual void SetSiteListText(const Text& text) = 0;
};

}  // namespace pm
