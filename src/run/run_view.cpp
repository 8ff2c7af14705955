/*
 * Supplies one shared view that ignores every call, built on first use.
 */
#include "run/run_view.h"

namespace pm {

RunView& RunView::None() {
  static RowlessRunView view;
  return view;
}

}  // namespace pm
