/*
 * Edits the pairs of a PWL source or a lookup table in a two-column grid. The constructor splits
 * the flat value list of the source into pairs and fills the grid, which from then on is the sole
 * holder of the edits. Sorting and OK both read the pairs back through Points(), so they see the
 * same trimmed texts without blank rows. The source itself is written in Store() alone, after each
 * pair has been found complete.
 */
#include <QHeaderView>
#include <QKeyEvent>

#include "databases/editors/source_dialogs.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "platform/form.h"
#include "platform/list_edit.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

constexpr int kTimeColumn = 0;
constexpr int kValueColumn = 1;
constexpr PixelSize kLeastTableSize{320, 300};

// For a lookup table `time` holds the voltage, and the checks and the sort treat it the same way.
struct PwlPoint {
  std::string time;
  std::string value;
};
using PwlPoints = std::vector<PwlPoint>;

// A half-filled pair is kept, so that it can be reported later. Because both texts are trimmed
// here, the tests further down may use empty() instead of IsBlank().
void AddUnlessBlank(PwlPoints& points, std::string_view time, std::string_view value) {
  if (!IsBlank(time) || !IsBlank(value))
    points.push_back({std::string(TrimBlanks(time)), std::string(TrimBlanks(value))});
}

// Null when the points can be put in the order of their times.
const char* WhyUnsortable(const PwlPoints& points) {
  // A time that is a name or an expression is known only to the simulator.
  const auto isComputed = [](const PwlPoint& point) {
    // An empty time passes, and so does "+1m". "tstart" fails because no number starts it, and
    // "+{dt}" fails because of its brace.
    const std::string_view time = TrimLeft(point.time);
    const bool isNumber = time.empty() || time.starts_with('+') || ScanScaledNumber(time, false).length > 0;
    return !isNumber || time.find_first_of("{}'") != kNotFound;
  };
  const auto isRelative = [](const PwlPoint& point) { return point.time.starts_with('+'); };
  if (std::ranges::any_of(points, isComputed)) return "Can't sort parameterized time data!";
  return std::ranges::any_of(points, isRelative) ? "Can't sort incrementized time data!" : nullptr;
}

// No point moves past one that has no time yet.
void SortByTime(PwlPoints& points) {
  // Each pass sorts the stretch up to the next empty time and then steps over that one: 3, 1,
  // empty, 2, 0 becomes 1, 3, empty, 0, 2. The sort has to be stable, since two points at the same
  // time form a step whose direction depends on their order.
  for (auto first = points.begin(); first != points.end();) {
    const auto last = std::find_if(first, points.end(), [](const PwlPoint& point) { return point.time.empty(); });
    std::ranges::stable_sort(first, last, {}, [](const PwlPoint& point) { return ParseScaledValue(point.time); });
    first = last == points.end() ? last : last + 1;
  }
}

class PwlPointsDialog {
 public:
  explicit PwlPointsDialog(SourceValue& source)
      : source_(source),
        isTable_(source.function == SourceFunctionKind::kTable),
        dialog_(isTable_ ? "V-I  Lookup Table Points" : "Piece-wise Linear Points"),
        table_(new ListEditCtrl({isTable_ ? "Voltage[V]" : "Time[s]", source.isVoltage ? "Value[V]" : "Value[A]"})) {
    table_->setMinimumSize(kLeastTableSize.width, kLeastTableSize.height);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    QObject::connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, [this](int column) {
      if (column == kTimeColumn) Sort();
    });
    FilterEvents(*table_, [this](QEvent& event) {
      const bool deletes = event.type() == QEvent::KeyPress && static_cast<QKeyEvent&>(event).key() == Qt::Key_Delete;
      if (deletes) DeletePoint();
      return deletes;
    });
    dialog_.Add(table_).Focus();
    dialog_.Label("Right click on a time or value above to edit.");
    dialog_.AddButton("Insert Point", [this] { InsertPoint(); });
    dialog_.AddButton("Delete Point", [this] { DeletePoint(); });
    dialog_.OnOk([this] { return Store(); });
    dialog_.SetResizable();

    std::vector<std::string> values = source.PointValues();
    values.emplace_back();  // The partner of an odd last one.
    PwlPoints points;
    // Eight values and the added one give four pairs, and the ninth is left over. Three values and
    // the added one give two pairs, the second without a value.
    for (size_t i = 0; i + 1 < values.size(); i += 2) AddUnlessBlank(points, values[i], values[i + 1]);
    ShowPoints(points);
  }

  bool Run() { return dialog_.Run(); }

 private:
  PwlPoints Points() {
    // Without this, text still being typed in an open cell would be missed.
    table_->CommitEdit();
    PwlPoints points;
    for (int row = 0; row < table_->rowCount(); ++row)
      AddUnlessBlank(points, table_->CellText(row, kTimeColumn), table_->CellText(row, kValueColumn));
    return points;
  }

  // With an empty row for the next point, unless the last one is still incomplete.
  void ShowPoints(const PwlPoints& points) {
    table_->setRowCount(0);
    for (const PwlPoint& point : points) table_->AppendRow({point.time, point.value});
    if (!points.empty() && (points.back().time.empty() || points.back().value.empty())) return;
    table_->AppendRow({});
    table_->SelectItem(points.size());
  }

  void InsertPoint() {
    const int selected = table_->GetSelectedItem();
    // The new row goes above the selected one, or to the end when none is selected.
    const int row = selected < 0 ? table_->rowCount() : selected;
    table_->CommitEdit();
    table_->insertRow(row);
    table_->SelectItem(row);
  }

  void DeletePoint() {
    const int row = table_->GetSelectedItem();
    if (row < 0) return;
    table_->CommitEdit();
    table_->removeRow(row);
    table_->SelectItem(row);
  }

  void Sort() {
    PwlPoints points = Points();
    if (const char* objection = WhyUnsortable(points)) return MsgBoxF("%s", objection);
    SortByTime(points);
    ShowPoints(points);
  }

  bool ReportMissingCell(const PwlPoints& points) {
    const auto point =
        std::ranges::find_if(points, [](const PwlPoint& p) { return p.time.empty() || p.value.empty(); });
    if (point == points.end()) return false;
    const int row = point - points.begin();
    // Points() has left out blank rows, so an index into `points` need not be a row of the grid.
    // Rebuilding the grid makes the two agree before the row is selected and edited.
    ShowPoints(points);
    table_->SelectItem(row);
    MsgBoxF("Point %d is missing the %s", row + 1, point->time.empty() ? "time value" : "value");
    table_->setFocus();
    table_->EditCell(row, point->time.empty() ? kTimeColumn : kValueColumn);
    return true;
  }

  bool Store() {
    PwlPoints points = Points();
    if (ReportMissingCell(points)) return false;
    // A list with parameterized or incremental times is stored in the order typed, without a
    // message.
    if (!WhyUnsortable(points)) SortByTime(points);
    std::vector<std::string> values;
    for (const PwlPoint& point : points) values.insert(values.end(), {point.time, point.value});
    source_.SetPointValues(values);
    return true;
  }

  SourceValue& source_;
  // Must stay declared before dialog_ and table_, whose initializers read it.
  bool isTable_;
  FormDialog dialog_;
  ListEditCtrl* table_;
};

}  // namespace

bool EditPwlPoints(SourceValue& source) { return PwlPointsDialog(source).Run(); }

}  // namespace orvane
