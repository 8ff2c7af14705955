#include "gui/deferred_repaint.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QTimer>

namespace pm {

void DeferRepaints(QAbstractItemView& view, int intervalMs) {
  auto* resume = new QTimer(&view);
  resume->setSingleShot(true);
  resume->setInterval(intervalMs);
  QObject::connect(resume, &QTimer::timeout, &view, [&view] { view.setUpdatesEnabled(true); });
  // A paint of the list shapes the text of every row in view: several
  // milliseconds of the window's thread, which a run needs for its sites.
  auto hold = [&view, resume] {
    if (resume->isActive() || !view.isVisible()) return;
    view.setUpdatesEnabled(false);
    resume->start();
  };
  QAbstractItemModel* model = view.model();
  QObject::connect(model, &QAbstractItemModel::dataChanged, resume, hold);
  QObject::connect(model, &QAbstractItemModel::rowsInserted, resume, hold);
}

}  // namespace pm
