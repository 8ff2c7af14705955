#pragma once
// A window's control states kept in the configuration store, keyed by the
// controls' own names; the kind of a control is told by the start of its name
// ("按钮", "编辑框", "选择框", "单选框", "组合框", "列表框", "选择列表框").
// A control tagged "禁止保存" or named in `skip` is left out; an edit box or
// button tagged "字节集方式" keeps its text as a byte block.
#include "config/config_store.h"
#include "platform/text.h"

namespace pm {

// One check box or radio under its own name in the store's current section.
void SaveCheckState(ConfigStore& store, const Text& window, const Text& control);
void RestoreCheckState(ConfigStore& store, const Text& window, const Text& control);

// Every stored kind of control of `window` in `section`, in one file update.
// `withListItems`: a combo box's items too; `withContents`: its edit text.
// Restoring leaves a control whose key is absent or damaged as it is.
void SaveWindowControls(ConfigStore& store, const Text& window, const Text& section, const TextList& skip,
                        bool withListItems, bool withContents);
void RestoreWindowControls(ConfigStore& store, const Text& window, const Text& section, const TextList& skip,
                           bool withListItems, bool withContents);

}  // namespace pm
