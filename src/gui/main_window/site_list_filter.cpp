#include "gui/main_window/site_list_filter.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QListWidget>

namespace pm {
namespace {

const SiteListFilter*& Main() {
  static const SiteListFilter* filter = nullptr;
  return filter;
}

}  // namespace

const SiteListFilter* MainSiteListFilter() { return Main(); }
void SetMainSiteListFilter(const SiteListFilter* filter) { Main() = filter; }

SiteListFilter::SiteListFilter(QLineEdit& box, QListWidget& list) : QObject(&box), list_(list) {
  connect(&box, &QLineEdit::textChanged, this, &SiteListFilter::SetNeedle);
  QAbstractItemModel* rows = list.model();
  // New rows (added, imported, moved back in) are filtered as they come.
  connect(rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    if (!Active()) return;
    shown_ += Apply(first, last);
    emit ShownChanged();
  });
  connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
    if (!Active()) return;
    for (int row = first; row <= last; ++row) shown_ -= list_.isRowHidden(row) ? 0 : 1;
  });
  connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] {
    if (Active()) emit ShownChanged();
  });
  // A reset empties the list (also while it is taken apart: nothing of it
  // may be touched then); whoever cleared it sets the caption.
  connect(rows, &QAbstractItemModel::modelReset, this, [this] { shown_ = 0; });
  // A changed label may match or not any more; ticks, icons and tooltips
  // (a run marks its rows) leave the filter alone.
  connect(rows, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            if (!Active() || (!roles.isEmpty() && !roles.contains(Qt::DisplayRole))) return;
            int before = 0;
            for (int row = from.row(); row <= to.row(); ++row) before += list_.isRowHidden(row) ? 0 : 1;
            const int after = Apply(from.row(), to.row());
            if (after == before) return;
            shown_ += after - before;
            emit ShownChanged();
          });
}

bool SiteListFilter::Matches(const QListWidgetItem* item) const {
  return item != nullptr && item->text().contains(needle_, Qt::CaseInsensitive);
}

int SiteListFilter::Apply(int first, int last) {
  int shown = 0;
  for (int row = first; row <= last; ++row) {
    const bool match = !Active() || Matches(list_.item(row));
    if (list_.isRowHidden(row) == match) list_.setRowHidden(row, !match);
    shown += match ? 1 : 0;
  }
  return shown;
}

void SiteListFilter::SetNeedle(const QString& text) {
  const QString needle = text.trimmed();
  if (needle == needle_) return;
  needle_ = needle;
  shown_ = Apply(0, list_.count() - 1);
  // The selected site stays selected (and in the form) even when hidden;
  // when it is shown, it is brought into view.
  if (QListWidgetItem* current = list_.currentItem(); current != nullptr && !current->isHidden())
    list_.scrollToItem(current);
  emit ShownChanged();
}

}  // namespace pm
