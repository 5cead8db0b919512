// A table of the operating-point printout: one column for each device, five columns abreast.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class RunLog;

class OpTable {
 public:
  struct Row {
    std::string_view label;  // "Id:"
    long double value;
  };

  explicit OpTable(RunLog& log) : log_(log) {}

  // A new title ends the table before it.
  void SetTitle(std::string_view title);
  // Every column of one title has the same labels.
  void AddColumn(std::string_view title, std::string_view instance, std::string_view model,
                 std::initializer_list<Row> rows);
  // Writes what is pending.
  void Finish();

 private:
  void StartLines(std::initializer_list<Row> rows);

  RunLog& log_;
  std::string title_;
  std::vector<std::string> lines_;
  int columns_ = 0;
};

}  // namespace orvane
