#pragma once
// The filter box above the site list: the list shows only the rows whose
// label contains the box's text (any part, case-insensitive). It changes
// what is shown, nothing else: a hidden row keeps its place, its tick and
// its site, and whatever acts on sites (ticking all, the Shift range, runs,
// the batch tools' scopes, the selected site) acts as without the filter.
// An empty box shows every row.
//
// Window's thread only. Cheap while the box is empty: the list's changes
// (a run's row states, ticking thousands of rows) are not looked at then.
#include <QObject>
#include <QString>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace pm {

class SiteListFilter final : public QObject {
  Q_OBJECT

 public:
  // Lives as long as `box`.
  SiteListFilter(QLineEdit& box, QListWidget& list);

  bool Active() const { return !needle_.isEmpty(); }
  const QString& Needle() const { return needle_; }
  // Rows shown while Active().
  int Shown() const { return shown_; }

 signals:
  // The number of rows the filter lets through, or whether it filters at
  // all, changed.
  void ShownChanged();

 private:
  void SetNeedle(const QString& text);
  bool Matches(const QListWidgetItem* item) const;
  // Shows or hides rows first..last; returns how many of them are shown.
  int Apply(int first, int last);

  QListWidget& list_;
  QString needle_;
  int shown_ = 0;
};

// The main window's filter, for the site-list caption's count (none: no
// main window, the list is not filtered).
const SiteListFilter* MainSiteListFilter();
void SetMainSiteListFilter(const SiteListFilter* filter);

}  // namespace pm
