/*
 * Stores attribute records in a vector that may be shared between lists until one of them changes.
 * Reading goes through Records, while every change goes through OwnRecords, which first makes a
 * private copy if needed. Pointers and views handed out by the finders should not be kept across a
 * change, which can move or destroy the records.
 */
#include "schematic/attributes/attr_list.h"

#include <algorithm>

#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"

namespace orvane {

const SchAttr* AttrList::Find(int id) const {
  for (const SchAttr& attr : Records()) {
    if (attr.id == id) return &attr;
  }
  return nullptr;
}

const std::string* AttrList::FindValue(int id) const {
  const SchAttr* attr = Find(id);
  // A record without a value gives null, an empty value a pointer to an empty string. Value
  // returns empty text for both.
  return attr && attr->value ? &*attr->value : nullptr;
}

std::string_view AttrList::Value(int id) const {
  const std::string* value = FindValue(id);
  return value ? std::string_view(*value) : std::string_view();
}

const AttrWindow* AttrList::FindWindow(int id) const {
  const SchAttr* attr = Find(id);
  return attr ? &attr->window : nullptr;
}

bool AttrList::IsWindowVisible(int id) const {
  const AttrWindow* window = FindWindow(id);
  return window && window->IsVisible();
}

void AttrList::SetValue(int id, std::string_view value) {
  std::string trimmed(TrimBlanks(value));  // Copied first: the value may lie in one of the records.
  SchAttr& attr = OwnRecord(id);
  attr.value = std::move(trimmed);
  // The expansion was derived from the old value.
  attr.expandedText.reset();
}

void AttrList::ClearValue(int id) {
  // Without this test, clearing an absent attribute would add a record for it.
  if (!Find(id)) return;
  SchAttr& attr = OwnRecord(id);
  attr.value.reset();
  attr.expandedText.reset();
}

void AttrList::SetWindow(int id, const AttrWindow& window) {
  const AttrWindow copy = window;  // The window may lie in one of the records.
  const AttrWindow* present = FindWindow(id);
  // Setting an equal window changes nothing, so shared storage is not copied for it.
  if (!present || *present != copy) OwnRecord(id).window = copy;
}

void AttrList::SetExpandedText(int id, std::string text) { OwnRecord(id).expandedText = std::move(text); }

void AttrList::ClearExpandedTexts() {
  // Asks first, so that a list with nothing to clear keeps sharing its storage.
  if (std::ranges::none_of(Records(), [](const SchAttr& attr) { return attr.expandedText.has_value(); })) return;
  for (SchAttr& attr : OwnRecords()) attr.expandedText.reset();
}

void AttrList::Remove(int id) {
  if (Find(id)) std::erase_if(OwnRecords(), [id](const SchAttr& attr) { return attr.id == id; });
}

void AttrList::SetWindowByNumber(int windowNumber, const AttrWindow& window) {
  const int id = AttrRegistry().AttrIdFromWindowNumber(windowNumber);
  // A window number that belongs to no attribute is ignored.
  if (id != kNoAttrId) SetWindow(id, window);
}

// The order of the records counts: the same attributes added in a different order compare unequal.
bool AttrList::operator==(const AttrList& other) const { return std::ranges::equal(Records(), other.Records()); }

std::vector<SchAttr>& AttrList::OwnRecords() {
  // The count is 0 when there is no storage yet and above 1 when it is shared. The new vector is
  // complete before the old one is released.
  if (records_.use_count() != 1) records_ = std::make_shared<std::vector<SchAttr>>(Records().begin(), Records().end());
  return *records_;
}

SchAttr& AttrList::OwnRecord(int id) {
  std::vector<SchAttr>& records = OwnRecords();
  const auto found = std::ranges::find(records, id, &SchAttr::id);
  if (found != records.end()) return *found;
  // Adding a record can move the others, so references obtained earlier are no longer valid.
  records.emplace_back().id = id;
  return records.back();
}

}  // namespace orvane
