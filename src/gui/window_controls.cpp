/*
 * Copies the state of a window's controls into the configuration store and back, choosing the
 * format by the kind that a control's name begins with. Saving and restoring walk the same control
 * names through KindOf and Skipped, so they agree on which controls take part and under which
 * keys. Item lists travel as byte blocks through EncodeItems and DecodeItems, selections as
 * numbers or comma lists. Restoring passes the control's present state as the default of each
 * read, which is how a missing key changes nothing. Both directions switch the store to the given
 * section first and leave it there.
 */
#include "gui/window_controls.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "config/config_store.h"
#include "platform/qt/toolkit.h"

namespace pm {
namespace {

using ui::Ui;

enum class StoredKind { None, Button, EditBox, CheckBox, RadioButton, ComboBox, ListBox, CheckList };

// The first group is matched against the start of control names; the suffixes are appended to a
// control's name to form extra keys. Changing a suffix orphans the values already stored under it.
struct Names {
  Text button = Gb("按钮"), editBox = Gb("编辑框"), checkBox = Gb("选择框"), radio = Gb("单选框"), combo = Gb("组合框"),
       listBox = Gb("列表框"), checkList = Gb("选择列表框");
  Text byteBlockTag = Gb("字节集方式"), noSaveTag = Gb("禁止保存");
  Text tagSuffix = Gb(".标记"), itemsSuffix = Gb(".列表"), contentSuffix = Gb(".内容"), selectedSuffix = Gb(".选中"),
       checkedSuffix = Gb(".打勾");
};
const Names& N() {
  // Built on the first call and shared from then on, so the strings are converted once and not
  // during static initialisation.
  static const Names names;
  return names;
}

// A text shorter than the prefix compares unequal, so no length check is needed.
bool StartsWith(const Text& text, const Text& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Colour pickers (a kind of the stored-state table) are not offered by the
// toolkit and no window has one; they are left alone like unknown kinds.
StoredKind KindOf(const Text& name) {
  const Names& n = N();
  if (StartsWith(name, n.button)) return StoredKind::Button;
  if (StartsWith(name, n.editBox)) return StoredKind::EditBox;
  if (StartsWith(name, n.checkBox)) return StoredKind::CheckBox;
  if (StartsWith(name, n.radio)) return StoredKind::RadioButton;
  if (StartsWith(name, n.combo)) return StoredKind::ComboBox;
  if (StartsWith(name, n.listBox)) return StoredKind::ListBox;
  // The order of these tests does not matter, as no prefix begins another: "选择列表框" contains "列表框"
  // but not at its start, and parts from "选择框" at the third character.
  if (StartsWith(name, n.checkList)) return StoredKind::CheckList;
  return StoredKind::None;
}

// An item list as a byte block: a 32-bit count, then each item as a 32-bit
// length and its bytes (little-endian). Items may hold any bytes, line breaks
// included; an empty list is not an empty block, so it restores as empty.
void PutU32(std::string& out, std::uint32_t value) {
  // Lowest byte first whatever the machine's own order: 258 becomes the bytes 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
bool GetU32(const std::string& in, std::size_t& pos, std::uint32_t& value) {
  // The subtraction is unsigned, so `pos` must not exceed the size; DecodeItems keeps to that by
  // checking before every advance. On failure `pos` and `value` stay untouched.
  if (in.size() - pos < 4) return false;
  value = 0;
  // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and overwrite
  // the higher bits.
  for (int i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<unsigned char>(in[pos + i])) << (8 * i);
  pos += 4;
  return true;
}

// The items "ab" and "" give 14 bytes: the count 2, the length 2, the two letters, then the length
// 0.
std::string EncodeItems(const TextList& items) {
  std::string out;
  PutU32(out, static_cast<std::uint32_t>(items.size()));
  for (const Text& item : items) {
    PutU32(out, static_cast<std::uint32_t>(item.size()));
    out += item;
  }
  return out;
}

// False for a block that is not a whole item list (then nothing is restored).
bool DecodeItems(const std::string& block, TextList& items) {
  items.clear();
  std::size_t pos = 0;
  std::uint32_t count = 0;
  if (!GetU32(block, pos, count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    // Compares with the bytes left instead of adding `length` to `pos`, which could overflow where
    // size_t has 32 bits. A count larger than the block holds ends here too. Items read so far
    // remain in `items`, so callers use the list only on true.
    if (!GetU32(block, pos, length) || block.size() - pos < length) return false;
    items.push_back(block.substr(pos, length));
    pos += length;
  }
  // Bytes left over after the last item also make the block invalid.
  return pos == block.size();
}

// Rows 0 and 2 give "0,2", no rows give an empty text; ParseIndexes reads this form back.
Text JoinIndexes(const std::vector<int>& indexes) {
  Text out;
  for (int index : indexes) {
    if (!out.empty()) out += ',';
    out += std::to_string(index);
  }
  return out;
}

// The indexes of a "," list that are rows of the control; other pieces are ignored.
std::set<int> ParseIndexes(const Text& text, int rowCount) {
  // With five rows, "1,,7,x" yields only 1: the second piece is empty, 7 is past the last row and
  // x is no number. The set also drops duplicates.
  std::set<int> indexes;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    const std::string_view piece(text.data() + start, (comma == Text::npos ? text.size() : comma) - start);
    // Nine digits at most keeps the value within an int, so std::stoi cannot throw; a minus sign
    // fails the digit test, so no index is negative.
    if (!piece.empty() && piece.size() <= 9 &&
        std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      int index = std::stoi(std::string(piece));
      if (index < rowCount) indexes.insert(index);
    }
    if (comma == Text::npos) break;
    start = comma + 1;
  }
  return indexes;
}

// The range is tested before the cast because converting a double that does not fit an int is
// undefined. NaN fails both comparisons and gives -1, Qt's index for no current item; fractions
// are cut, so 2.9 gives 2.
int ToIndex(double value) { return value >= -1 && value < 2147483647.0 ? static_cast<int>(value) : -1; }

TextList ComboItems(const Text& window, const Text& combo) {
  TextList items;
  const int count = Ui().ItemCount(window, combo);
  for (int i = 0; i < count; ++i) items.push_back(Ui().ItemText(window, combo, i));
  return items;
}

TextList RowTexts(const Text& window, const Text& list) {
  TextList rows;
  const int count = Ui().RowCount(window, list);
  for (int i = 0; i < count; ++i) rows.push_back(Ui().RowText(window, list, i));
  return rows;
}

std::vector<int> CheckedRows(const Text& window, const Text& list) {
  std::vector<int> rows;
  const int count = Ui().RowCount(window, list);
  for (int i = 0; i < count; ++i) {
    if (Ui().RowChecked(window, list, i)) rows.push_back(i);
  }
  return rows;
}

// Names in `skip` must match in full, not by prefix.
bool Skipped(const Text& window, const Text& name, const TextList& skip) {
  return std::find(skip.begin(), skip.end(), name) != skip.end() || Ui().GetTag(window, name) == N().noSaveTag;
}

}  // namespace

// The key is the control's name alone, without the window's, so windows that share a section would
// share the values of controls with equal names.
void SaveCheckState(ConfigStore& store, const Text& window, const Text& control) {
  store.WriteBool(control, Ui().GetChecked(window, control));
}

void RestoreCheckState(ConfigStore& store, const Text& window, const Text& control) {
  Ui().SetChecked(window, control, store.ReadBool(control, Ui().GetChecked(window, control)));
}

void SaveWindowControls(ConfigStore& store, const Text& window, const Text& section, const TextList& skip,
                        bool withListItems, bool withContents) {
  const Names& n = N();
  store.SetSection(section);
  ConfigStore::Batch batch(store);  // one file update for the whole window
  for (const Text& name : Ui().ControlNames(window)) {
    const StoredKind kind = KindOf(name);
    if (kind == StoredKind::None || Skipped(window, name, skip)) continue;
    switch (kind) {
      case StoredKind::Button: {
        // What is kept for a button is its tag, not its caption. The tag is both the value and the
        // choice of format.
        const Text tag = Ui().GetTag(window, name);
        if (tag == n.byteBlockTag) {
          store.WriteBytes(name + n.tagSuffix, tag);
        } else {
          store.WriteText(name + n.tagSuffix, tag);
        }
        break;
      }
      case StoredKind::EditBox:
        // The tag picks the format here and again when restoring, so it has to be the same at both
        // times for the value to be read as it was written.
        if (Ui().GetTag(window, name) == n.byteBlockTag) {
          store.WriteBytes(name, Ui().GetText(window, name));
        } else {
          store.WriteText(name, Ui().GetText(window, name));
        }
        break;
      case StoredKind::CheckBox:
      case StoredKind::RadioButton: store.WriteBool(name, Ui().GetChecked(window, name)); break;
      case StoredKind::ComboBox:
        store.WriteNumber(name, Ui().GetCurrentIndex(window, name));
        if (withListItems) store.WriteBytes(name + n.itemsSuffix, EncodeItems(ComboItems(window, name)));
        if (withContents) store.WriteText(name + n.contentSuffix, Ui().GetText(window, name));
        break;
      case StoredKind::ListBox:
        // Rows are written whatever `withListItems` says; that flag concerns combo boxes only.
        store.WriteBytes(name, EncodeItems(RowTexts(window, name)));
        store.WriteText(name + n.selectedSuffix, JoinIndexes(Ui().SelectedRows(window, name)));
        break;
      case StoredKind::CheckList:
        store.WriteBytes(name, EncodeItems(RowTexts(window, name)));
        // One selected row is kept as a number here, whereas a list box keeps a comma list under
        // the same suffix.
        store.WriteNumber(name + n.selectedSuffix, Ui().SelectedRow(window, name));
        store.WriteText(name + n.checkedSuffix, JoinIndexes(CheckedRows(window, name)));
        break;
      case StoredKind::None: break;
    }
    store.PumpEvents();
  }
}

void RestoreWindowControls(ConfigStore& store, const Text& window, const Text& section, const TextList& skip,
                           bool withListItems, bool withContents) {
  const Names& n = N();
  store.SetSection(section);
  auto restoreRows = [&](const Text& name) {
    TextList items;
    const std::string current = EncodeItems(RowTexts(window, name));
    const std::string block = store.ReadBytes(name, current);
    // An equal block means an absent key or unchanged rows, and then the rows are not rebuilt.
    // Decoding comes before clearing, so a damaged block leaves the old rows in place.
    if (block != current && DecodeItems(block, items)) {
      Ui().ClearRows(window, name);
      for (const Text& item : items) Ui().AddRow(window, name, item);
    }
  };
  for (const Text& name : Ui().ControlNames(window)) {
    const StoredKind kind = KindOf(name);
    if (kind == StoredKind::None || Skipped(window, name, skip)) continue;
    switch (kind) {
      case StoredKind::Button: {
        const Text tag = Ui().GetTag(window, name);
        Ui().SetTag(
            window, name,
            tag == n.byteBlockTag ? store.ReadBytes(name + n.tagSuffix, tag) : store.ReadText(name + n.tagSuffix, tag));
        break;
      }
      case StoredKind::EditBox: {
        const Text text = Ui().GetText(window, name);
        const Text stored =
            Ui().GetTag(window, name) == n.byteBlockTag ? store.ReadBytes(name, text) : store.ReadText(name, text);
        if (stored != text) Ui().SetText(window, name, stored);
        break;
      }
      case StoredKind::CheckBox:
      case StoredKind::RadioButton: RestoreCheckState(store, window, name); break;
      case StoredKind::ComboBox: {
        if (withListItems) {
          TextList items;
          const std::string current = EncodeItems(ComboItems(window, name));
          const std::string block = store.ReadBytes(name + n.itemsSuffix, current);
          if (block != current && DecodeItems(block, items)) {
            Ui().ClearItems(window, name);
            for (const Text& item : items) Ui().AddItem(window, name, item);
          }
        }
        // Selecting an item replaces the edit text, so the text is taken first.
        const Text text = Ui().GetText(window, name);
        // Read after the items are rebuilt, since refilling the list can move the current index
        // and the stored one refers to the restored list.
        const int index = Ui().GetCurrentIndex(window, name);
        const int stored = ToIndex(store.ReadNumber(name, index));
        if (stored != index) Ui().SetCurrentIndex(window, name, stored);
        if (withContents) {
          const Text content = store.ReadText(name + n.contentSuffix, text);
          // Compares with the live text, not with `text`, because selecting an item just above may
          // have replaced it; without a stored content this puts the earlier text back.
          if (content != Ui().GetText(window, name)) Ui().SetText(window, name, content);
        }
        break;
      }
      case StoredKind::ListBox: {
        // Rows come first: the stored selection consists of row numbers and is checked against the
        // new row count.
        restoreRows(name);
        const std::set<int> selected =
            ParseIndexes(store.ReadText(name + n.selectedSuffix, JoinIndexes(Ui().SelectedRows(window, name))),
                         Ui().RowCount(window, name));
        const int rows = Ui().RowCount(window, name);
        // Sets every row either way, so a row selected beforehand but absent from the stored list
        // is deselected.
        for (int row = 0; row < rows; ++row) Ui().SetRowSelected(window, name, row, selected.count(row) > 0);
        break;
      }
      case StoredKind::CheckList: {
        restoreRows(name);
        Ui().SetSelectedRow(window, name,
                            ToIndex(store.ReadNumber(name + n.selectedSuffix, Ui().SelectedRow(window, name))));
        // Counted after the rows are restored, as it limits both the parsed indexes and the loop.
        const int rows = Ui().RowCount(window, name);
        const std::set<int> checked =
            ParseIndexes(store.ReadText(name + n.checkedSuffix, JoinIndexes(CheckedRows(window, name))), rows);
        for (int row = 0; row < rows; ++row) Ui().SetRowChecked(window, name, row, checked.count(row) > 0);
        break;
      }
      case StoredKind::None: break;
    }
    store.PumpEvents();
  }
}

}  // namespace pm
