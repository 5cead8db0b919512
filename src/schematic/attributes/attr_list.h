// The attributes of a symbol or of an instance: for each id a value and the window in which it is shown.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "schematic/attributes/justification.h"

namespace orvane {

// In the symbol's own coordinates.
struct AttrWindow {
  SheetPoint anchor;
  Justification justification = Justification::kFromSymbol;

  bool operator==(const AttrWindow&) const = default;
  bool IsVisible() const { return IsShown(justification); }
};

struct SchAttr {
  int id = 0;
  std::optional<std::string> value;  // Absent: the record only holds a window. An instance then has its symbol's value.
  std::optional<std::string> expandedText;
  AttrWindow window;

  bool operator==(const SchAttr&) const = default;
};

// At most one record for each id, in the order of first setting. Copies share their records until one of them is
// changed, which keeps undo snapshots small. Any change invalidates what the readers have returned.
class AttrList {
 public:
  std::span<const SchAttr> Records() const { return records_ ? std::span(*records_) : std::span<const SchAttr>(); }
  const SchAttr* Find(int id) const;
  const std::string* FindValue(int id) const;
  std::string_view Value(int id) const;  // Empty when absent.
  const AttrWindow* FindWindow(int id) const;
  bool IsWindowVisible(int id) const;

  // Stores the value trimmed. The window stays.
  void SetValue(int id, std::string_view value);
  void ClearValue(int id);
  void SetWindow(int id, const AttrWindow& window);
  void SetExpandedText(int id, std::string text);
  void ClearExpandedTexts();
  void Remove(int id);

  // Sets the window that a WINDOW line calls by that number, if there is one.
  void SetWindowByNumber(int windowNumber, const AttrWindow& window);

  bool operator==(const AttrList& other) const;

 private:
  std::vector<SchAttr>& OwnRecords();
  SchAttr& OwnRecord(int id);

  std::shared_ptr<std::vector<SchAttr>> records_;
};

}  // namespace orvane
