#pragma once
// Repaints of a list whose rows change by the hundred a second (rows greyed
// as sites end during a run): the list is painted at most once per interval,
// not once per change. Every change is in the model at once; only the paint
// waits, for one interval at most.
class QAbstractItemView;

namespace pm {

void DeferRepaints(QAbstractItemView& view, int intervalMs);

}  // namespace pm
