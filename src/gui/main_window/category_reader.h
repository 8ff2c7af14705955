#pragma once
// The button `按钮读取分类列表` of the main window: reads the categories of
// the site in the site form into the category tree, keeping the ticks of the
// ids ticked before and the selected index. Window's thread only; the window
// handles its events while the reading waits and between categories, so a
// second press (or anything else) may run inside it.
#include <functional>

#include "platform/text.h"
#include "twcms/admin_session.h"

namespace pm {

// Reads the categories of the site in the site form (SessionFromSiteForm,
// made once the reading really starts).
//
// A press while a reading is under way (the caption is not "读取分类列表")
// only asks that reading to stop: the caption becomes "正在停止..", and the
// reading ends before its next category, keeping what it read; a reading
// stopped before its page arrived leaves the tree as it was.
//
// A failed login (its page is left in the program directory's failure file)
// or a page without the categories' drop-down (an error page, no answer)
// leaves the tree as it was, with a message box unless `silent`. Unless
// silent, the caption shows "读取完成" for a second after a reading. True
// when the categories were read and are in the tree; false after a failure,
// a stop, or a press that only asked a reading under way to stop.
bool ReadCategoryList(bool silent, const Text& programDir);

// The same with the session that `sessionFromForm` makes.
bool ReadCategoryListUsing(bool silent, const Text& programDir, const std::function<AdminSession()>& sessionFromForm);

}  // namespace pm
