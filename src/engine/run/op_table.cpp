/*
 * Lays out device values as text columns side by side and writes them to the run log. AddColumn
 * appends one cell to each string in lines_, so the rows grow to the right until Finish writes
 * them out. Finish runs when the table is full, when the title changes, or when the caller asks,
 * which it must do after the last column.
 */
#include "engine/run/op_table.h"

#include <algorithm>
#include <cmath>

#include "engine/common/fatal_error.h"
#include "engine/common/run_log.h"

namespace orvane {
namespace {

constexpr int kColumnsAbreast = 5;
constexpr size_t kLeastColumnWidth = 12;

// A zero is written without a sign, whatever sign the device's arithmetic left it.
std::string ValueText(double value) {
  if (value == 0) return Format("%10.2e", 0.0);
  // The comparison is false for a NaN too, so that infinities and magnitudes from 1e99 up print
  // the same as a NaN.
  return std::abs(value) < 1e99 ? Format("%10.2e", value) : " NaN";
}

// The width must be at least the text's size, since the unsigned difference would wrap. An odd
// blank goes after the text: 5 characters in 12 get 3 before and 4 after.
void AppendCentered(std::string& line, std::string_view text, size_t width) {
  const size_t room = width - text.size();
  line.append(room / 2, ' ').append(text).append(room - room / 2, ' ');
}

}  // namespace

void OpTable::SetTitle(std::string_view title) {
  if (title == title_) return;
  // Pending columns must go out before title_ changes, or they would be logged under the new
  // title.
  Finish();
  if (title_.empty()) log_.Write("Semiconductor Device Operating Points:\n");
  title_ = title;
  log_.Printf("                        --- %s ---\n", title_);
}

void OpTable::AddColumn(std::string_view title, std::string_view instance, std::string_view model,
                        std::initializer_list<Row> rows) {
  SetTitle(title);
  if (columns_ == 0) StartLines(rows);

  // The two extra characters keep long neighbouring names apart: a name of 15 characters gets a
  // column of 17.
  const size_t width = std::max({kLeastColumnWidth, instance.size() + 2, model.size() + 2});
  auto line = lines_.begin();
  AppendCentered(*line++, FormatInstanceName(instance), width);
  AppendCentered(*line++, model, width);
  for (const Row& row : rows) AppendCentered(*line++, ValueText(static_cast<double>(row.value)), width);
  if (++columns_ == kColumnsAbreast) Finish();
}

void OpTable::StartLines(std::initializer_list<Row> rows) {
  lines_ = {"Name:", "Model:"};
  for (const Row& row : rows) lines_.emplace_back(row.label);
  // Labels are padded to the longest one, so that the first column starts at the same place in
  // every line.
  const size_t width = std::ranges::max(lines_, {}, &std::string::size).size();
  for (std::string& line : lines_) line.resize(width, ' ');
}

void OpTable::Finish() {
  if (columns_ == 0) return;
  for (std::string& line : lines_) {
    // For a line of blanks the search gives npos, and adding 1 wraps to 0, which empties the line.
    line.erase(line.find_last_not_of(' ') + 1);
    log_.Write(line + "\n");
  }
  log_.Write("\n");
  columns_ = 0;
}

}  // namespace orvane
