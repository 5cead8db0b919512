// The points of a PWL source, with relative times, files, repeated blocks and scale factors.
#include <cmath>

#include "engine/netlist/cards/card_reader.h"
#include "expr/spice_number.h"
#include "foundation/files.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// Counts numbers, two to a point; a block is checked against it before it is copied.
constexpr double kMostPwlValues = 1e8;

// Times and values alternate in points_, with the times at even indexes. That parity alone tells
// Add which comes next, so a point may be split between lines or files. Read moves the vector out,
// so a reader serves once.
class PwlReader {
 public:
  PwlReader(CardReader& reader, std::span<const ParamDesc> reserved) : reader_(reader), reserved_(reserved) {}

  std::vector<double> Read() {
    int depth = 0;
    do {
      depth += reader_.SkipSeparators();
    } while (ReadKeyword() || ReadNumber(depth > 0));
    if (depth > 0) FatalError("Unbalanced brackets: a \")\" is missing");
    if (!blocks_.empty()) FatalError("Missing \"endrepeat\"");
    // Scaling waits until here because relative times and the starts and periods of blocks are
    // reckoned in unscaled times.
    for (size_t index = 0; index < points_.size(); ++index) points_[index] *= index % 2 == 0 ? timeScale_ : valueScale_;
    return std::move(points_);
  }

 private:
  // The times inside a block count from the last point before it.
  struct Block {
    size_t first;
    double start;
    std::optional<double> count;  // empty: for ever
  };

  // Gives 0 before there is a whole point, and passes over a time that still waits for its value:
  // with 4 or with 5 numbers stored, the index comes to 2.
  double LastTime() const { return points_.size() < 2 ? 0 : points_[(points_.size() - 2) & ~size_t{1}]; }

  // In a block that starts at 3, the time "1" becomes 4, while "+1" counts from the last whole
  // point. Values are stored as they are.
  void Add(double number, bool relative) {
    if (points_.size() % 2 == 0) number += relative ? LastTime() : blocks_.empty() ? 0 : blocks_.back().start;
    points_.push_back(number);
  }

  bool ReadNumber(bool inParentheses) {
    const std::string_view field = reader_.Peek();
    if (field.empty() || (!inParentheses && (!reader_.AtValue() || FindParamRow(reserved_, field) != kNoRow)))
      return false;
    Add(reader_.ReadValue("value"), field[0] == '+');
    return true;
  }

  bool ReadKeyword() {
    if (reader_.Accept("time_scale_factor")) {
      timeScale_ = reader_.ReadValue("time_scale_factor");
    } else if (reader_.Accept("value_scale_factor")) {
      valueScale_ = reader_.ReadValue("value_scale_factor");
    } else if (reader_.Accept("file")) {
      ReadFile(reader_.Original(reader_.Require("PWL file name")));
    } else if (reader_.Accept("repeat")) {
      OpenBlock();
    } else if (reader_.Accept("endrepeat")) {
      CloseBlock();
    } else {
      return false;
    }
    return true;
  }

  void ReadFile(const std::string& name) {
    const BuildContext& context = reader_.Context();
    const std::optional<std::string> path = FindNamedFile(name, reader_.Card(), context.deck, context.settings);
    const std::optional<DecodedText> contents = path ? ReadTextFile(*path) : std::nullopt;
    if (!contents) FatalError("Could not open PWL file \"%s\"", name);
    if (context.settings.inputs) context.settings.inputs->Note(*path);
    int lineNumber = 0;
    for (const std::string_view line : SplitLines(contents->text)) {
      ++lineNumber;
      const std::string text = CollapseBlanks(StripComment(line));
      if (text.starts_with('*') || text.starts_with('#')) continue;
      for (FieldCursor cursor(text); !cursor.AtEnd();) {
        const std::string_view field = cursor.Next();
        std::string_view unread = field;
        const std::optional<double> number = ParseSpiceNumber(unread, context.settings.accept3k4Notation);
        if (!number || !unread.empty()) FatalError("Bad value \"%s\" in line %d of %s", field, lineNumber, name);
        Add(*number, field[0] == '+');
      }
    }
  }

  void OpenBlock() {
    Block block = {points_.size(), LastTime()};
    if (!reader_.Accept("forever")) {
      reader_.Accept("for");
      block.count = std::round(reader_.ReadValue("repeat count"));
    }
    blocks_.push_back(block);
  }

  // Without a transient job, an endless block that starts at 0 or later gets a single round, so
  // the jobs must be in the netlist before the source is read.
  double StopTime() const {
    for (const AnalysisJob& job : reader_.Context().netlist.jobs) {
      if (const auto* transient = std::get_if<TransientJob>(&job.settings)) return transient->stop;
    }
    return 0;
  }

  // The points as read are the first round, and copies with shifted times follow. From a start of
  // 0, points at 1 and 2 with a count of 3 have a period of 2 and yield the times 1 to 6. An inner
  // block is expanded first, so the outer one copies its rounds as plain points.
  void CloseBlock() {
    if (blocks_.empty()) FatalError("There is no \"repeat\" for \"endrepeat\" to end");
    const Block block = blocks_.back();
    blocks_.pop_back();
    const size_t length = points_.size() - block.first;
    const double period = LastTime() - block.start;
    if (length % 2 != 0 || block.first % 2 != 0 || !(period > 0)) {
      FatalError("A repeated PWL block must hold whole points and take some time");
    }
    // The stop time is divided by the scale to match the unscaled points. A stop at 10, a start of
    // 1 and a period of 2 need 4.5 rounds, so 5 are made.
    const double count =
        block.count.value_or(std::max(std::ceil((StopTime() / timeScale_ - block.start) / period), 1.0));
    // The negated test also fails for NaN. A block holds at least two numbers here, so a count
    // that passes is below 5e7 and fits the int `round`.
    if (!(count * length + block.first < kMostPwlValues)) FatalError("The PWL repeats too often");
    if (count < 1) points_.resize(block.first);
    for (int round = 1; round < count; ++round) {
      for (size_t index = block.first; index < block.first + length; index += 2) {
        // Rounding must not put the first point of a round before the last point of the round before.
        const double time = points_[index] + round * period;
        const double previous = LastTime();
        // A first point that lies at the block's start coincides with the end of the round before,
        // so its copy takes that very time.
        const bool joins = index == block.first && points_[index] == block.start;
        points_.insert(points_.end(), {joins ? previous : time, points_[index + 1]});
      }
    }
  }

  CardReader& reader_;
  std::span<const ParamDesc> reserved_;
  std::vector<double> points_;
  std::vector<Block> blocks_;
  double timeScale_ = 1;
  double valueScale_ = 1;
};

}  // namespace

std::vector<double> ReadPwlPoints(CardReader& reader, std::span<const ParamDesc> reserved) {
  return PwlReader(reader, reserved).Read();
}

}  // namespace orvane
