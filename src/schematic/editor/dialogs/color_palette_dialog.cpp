/*
 * Edits the colors of the three tabs on a private copy of the settings and shows the mix on a
 * painted sample. An item is an index into the list of its tab, and the list, the samples, the
 * hover texts and PaletteItemColor share that numbering. A slider writes through PaletteItemColor
 * into the copy and repaints the samples; choosing an item sends its color the other way, to the
 * sliders. The live settings change when ApplyPaletteTab copies the colors of one tab into them,
 * on Apply or OK.
 */
#include "schematic/editor/dialogs/color_palette_dialog.h"

#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <algorithm>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "platform/canvas.h"
#include "platform/form.h"
#include "platform/pointers.h"
#include "platform/qt_bridge.h"
#include "platform/workspace.h"
#include "plot/plot_style.h"
#include "schematic/editor/dialogs/palette_samples.h"

namespace orvane {

using namespace palette;

namespace {

constexpr PixelSize kSampleSize{380, 230};
constexpr const char* kIdleStatus = "Click on an item above to change its color.";

// Keeps the working colors, the tab that shows and, for each sample, the marks of where its items
// were drawn. Colors changed on one tab stay in the copy when another tab is opened, but OK
// applies the tab that shows at that moment.
class ColorPaletteDialog {
 public:
  explicit ColorPaletteDialog(PaletteTab tab)
      : colors_(LiveSettings()), tab_(tab), dialog_("Color Palette Editor"), items_(new QComboBox) {
    FormTabs& tabs = dialog_.Tabs();
    const std::pair<const char*, const char*> pages[] = {
        {"WaveForm", "waveform"}, {"Schematic", "schematic"}, {"Netlist", "netlist"}};
    for (int page = 0; page < 3; ++page) {
      Form& form = tabs.Page(pages[page].first, pages[page].second);
      FormField& sample = form.Drawing(
          kSampleSize, [this, page](Canvas& canvas) { DrawSample(canvas, static_cast<PaletteTab>(page)); });
      sample.Widget()->setAccessibleName(ToQt(std::string(pages[page].first) + " sample"));
      WatchSample(*sample.Widget(), static_cast<PaletteTab>(page));
    }
    tabs.Select(static_cast<int>(tab));
    // Connected after Select, so that choosing the first tab cannot run ChangeTab. That would fill
    // the list and reach for sliders which do not exist yet.
    tabs.OnChange([this, &tabs] { ChangeTab(static_cast<PaletteTab>(tabs.Current())); });
    dialog_.Readout("", [this] { return status_; }).Widget()->setAccessibleName("Status");

    dialog_.Add(items_, "Selected Item:");
    QObject::connect(items_, &QComboBox::currentIndexChanged, items_, [this] { ShowItem(); });
    Form& mix = dialog_.Group("Selected Item Color Mix");
    const char* parts[] = {"Red:", "Green:", "Blue:"};
    for (int part = 0; part < 3; ++part) {
      Form& row = mix.Row();
      sliders_[part] = new QSlider(Qt::Horizontal);
      sliders_[part]->setRange(0, 255);
      row.Add(sliders_[part], parts[part]);
      sliders_[part]->setAccessibleName(ToQt(std::string(parts[part]) + " slider"));
      fields_[part] = new QLineEdit;
      fields_[part]->setMaximumWidth(fields_[part]->fontMetrics().horizontalAdvance("0") * 6);
      fields_[part]->setAccessibleName(parts[part]);
      row.Add(fields_[part]);
      // Both a drag and a typed number arrive here, because a finished field moves its slider.
      // This makes it the one way from the controls into the colors.
      QObject::connect(sliders_[part], &QSlider::valueChanged, sliders_[part], [this, part](int value) {
        fields_[part]->setText(QString::number(value));
        SetItemColor();
      });
      // Waits until typing is finished, so that a half-typed number is not corrected under the
      // cursor. The field is rewritten with the value really used: 300 becomes 255.
      QObject::connect(fields_[part], &QLineEdit::editingFinished, fields_[part], [this, part] {
        const int value = ReadColorComponent(FromQt(fields_[part]->text()));
        fields_[part]->setText(QString::number(value));
        sliders_[part]->setValue(value);
      });
    }
    // Takes effect at once; a Cancel afterwards does not bring the old colors back.
    dialog_.AddButton("Apply", [this] { ApplyPaletteTab(colors_, tab_); });
    // Resets the working copy and the sliders; the live colors wait for Apply or OK.
    dialog_.AddButton("Defaults", [this] {
      ResetPaletteTab(colors_, tab_);
      ShowItem();
    });
    // Comes last, since it sets the sliders and fields created above.
    FillItems();
  }

  void Run() {
    if (dialog_.Run()) ApplyPaletteTab(colors_, tab_);
  }

 private:
  void FillItems() {
    // Clearing and refilling would each change the current index and call ShowItem for a list that
    // is half built. The signals are held back and ShowItem is called once at the end.
    const QSignalBlocker quiet(items_);
    items_->clear();
    for (const std::string& name : PaletteItemNames(tab_)) items_->addItem(ToQt(name));
    items_->setCurrentIndex(0);
    ShowItem();
  }

  void ChangeTab(PaletteTab tab) {
    tab_ = tab;
    FillItems();
  }

  void ShowItem() {
    const int item = items_->currentIndex();
    // The index is -1 while the list has no current item.
    if (item < 0) return;
    const Color color = Color::FromValue(PaletteItemColor(colors_, tab_, item));
    // The sliders are set one after another, and each change signals. Without this flag, the first
    // signal would store the new red with the green and blue of the item shown before.
    showing_ = true;
    const int values[] = {color.red, color.green, color.blue};
    for (int part = 0; part < 3; ++part) {
      sliders_[part]->setValue(values[part]);
      // Set here as well, because a slider that already has the value sends no signal to update
      // its field.
      fields_[part]->setText(QString::number(values[part]));
    }
    showing_ = false;
    Repaint();
  }

  void SetItemColor() {
    const int item = items_->currentIndex();
    if (showing_ || item < 0) return;
    PaletteItemColor(colors_, tab_, item) =
        Color{static_cast<uint8_t>(sliders_[0]->value()), static_cast<uint8_t>(sliders_[1]->value()),
              static_cast<uint8_t>(sliders_[2]->value())}
            .Value();
    Repaint();
  }

  void Repaint() {
    // Includes the samples on hidden tabs; update only schedules the painting.
    for (QWidget* sample : samples_) sample->update();
  }

  Color Of(ColorValue value) const { return Color::FromValue(value); }

  void DrawSample(Canvas& canvas, PaletteTab tab) {
    SampleMarks& marks = marks_[static_cast<int>(tab)];
    // Cleared before each painting, so that the marks describe the picture now on the screen and
    // hits are not tested against an older one.
    marks.Clear();
    DrawPaletteSample(canvas, tab, [this, tab](int item) { return Of(PaletteItemColor(colors_, tab, item)); }, marks);
  }

  void WatchSample(QWidget& sample, PaletteTab tab) {
    samples_.push_back(&sample);
    // Without tracking, Qt reports moves only while a button is held, and hovering would not
    // change the status.
    sample.setMouseTracking(true);
    FilterEvents(sample, [this, &sample, tab](QEvent& event) {
      if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseMove) return false;
      const QPoint at = static_cast<QMouseEvent&>(event).position().toPoint();
      const int item = PaletteSampleItemAt(marks_[static_cast<int>(tab)], tab, {at.x(), at.y()});
      if (event.type() == QEvent::MouseButtonPress) {
        // The sample under the mouse belongs to the tab that shows, so its item number fits the
        // list. The change of index then calls ShowItem.
        items_->setCurrentIndex(item);
        return true;
      }
      // The pointer follows the background as mixed so far, so that it stays visible when the
      // background is turned from light to dark.
      const Color background = Of(PaletteItemColor(colors_, tab, BackgroundItem(tab)));
      sample.setCursor(PointerCursor(IsDarkColor(background) ? Pointer::kCrosshairLight : Pointer::kCrosshair));
      status_ = HoverText(tab, item);
      dialog_.Refresh();
      return false;
    });
  }

  static int BackgroundItem(PaletteTab tab) {
    switch (tab) {
      case PaletteTab::kWaveForm: return kWaveBackgroundItem;
      case PaletteTab::kSchematic: return Item(SchematicColor::kBackground);
      case PaletteTab::kNetlist: return kNetlistBackground;
    }
    return 0;
  }

  static std::string HoverText(PaletteTab tab, int item) {
    switch (tab) {
      case PaletteTab::kWaveForm:
        // Items count from 0 and traces from 1, so item 0 is V(1).
        if (item < kTraceCount) return Format("Click to edit trace V(%d) color", item + 1);
        if (item == kAxisItem || item == kInactiveAxisItem) return "Click to edit Axis color";
        return item == kGridItem ? "Click to edit Grid color" : "Click to edit Background color";
      case PaletteTab::kSchematic: {
        // Indexed by the item, so the order must be that of PaletteItemNames. The same holds for
        // the netlist texts below.
        static const char* const texts[] = {"Click to edit Wire color",
                                            "Click to edit Junction color",
                                            "Click to edit Component Body color",
                                            "Click to edit Graphic Flag color",
                                            "Click to edit Component Fill-in color",
                                            "Click to edit Component Text color",
                                            "Click to edit Text Flag color",
                                            "Click to edit SPICE Directive color",
                                            "Click to edit Comment Text color",
                                            "Click to edit Unconnected Pin color",
                                            "Click to edit Highlight color",
                                            "Click to edit Grid color",
                                            "Click to edit Background color"};
        return texts[item];
      }
      case PaletteTab::kNetlist: {
        static const char* const texts[] = {"Click to edit Normal text color", "Click to edit Comment text color",
                                            "Click to edit Dot command line text color",
                                            "Click to edit continuation line text color",
                                            "Click to edit Background color"};
        return texts[item];
      }
    }
    return kIdleStatus;
  }

  Settings colors_;
  PaletteTab tab_;
  FormDialog dialog_;
  QComboBox* items_;
  QSlider* sliders_[3] = {};
  QLineEdit* fields_[3] = {};
  std::vector<QWidget*> samples_;
  SampleMarks marks_[3];
  std::string status_ = kIdleStatus;
  // True while ShowItem sets the controls, which keeps SetItemColor from storing.
  bool showing_ = false;
};

}  // namespace

std::vector<std::string> PaletteItemNames(PaletteTab tab) {
  switch (tab) {
    case PaletteTab::kWaveForm: {
      std::vector<std::string> names;
      // Numbers below 10 get a second blank, so that V(9) lines up on the right with V(10).
      for (int trace = 1; trace <= kTraceCount; ++trace)
        names.push_back(Format(trace < 10 ? "Trace  V(%d)" : "Trace V(%d)", trace));
      names.insert(names.end(), {"Axis", "Inactive Axis", "Grid", "Background"});
      return names;
    }
    case PaletteTab::kSchematic:
      return {"Wires",
              "Junctions",
              "Component body",
              "Graphic Flag",
              "Component Fill-in",
              "Component Text",
              "Flag Text",
              "SPICE Directive Text",
              "Comment Text",
              "Unconnected Pin",
              "Highlight Color",
              "Grid",
              "Background"};
    case PaletteTab::kNetlist: return {"Normal Text", "Comment Text", "Dot command", "Continuation Text", "Background"};
  }
  return {};
}

// Gives a reference, so the same mapping serves for reading and for storing, and a new item needs
// its place defined here once.
ColorValue& PaletteItemColor(Settings& colors, PaletteTab tab, int item) {
  switch (tab) {
    case PaletteTab::kWaveForm:
      // In waveColors the background is entry 0 and the axis entry 1, so the traces begin at 2:
      // item 0, which is V(1), is entry 2.
      if (item < kTraceCount) return colors.waveColors[item + 2];
      if (item == kAxisItem) return colors.waveColors[1];
      if (item == kInactiveAxisItem) return colors.inactiveAxisColor;
      if (item == kGridItem) return colors.gridColor;
      return colors.waveColors[0];
    // An item outside the list falls on the first or last color instead of outside the array.
    case PaletteTab::kSchematic: return colors.schematicColors[std::clamp(item, 0, kSchematicColorCount - 1)];
    case PaletteTab::kNetlist:
      switch (item) {
        case kNormalText: return colors.netlistNormalTextColor;
        case kNetlistComment: return colors.netlistCommentTextColor;
        case kDotCommand: return colors.netlistDotcmdTextColor;
        case kContinuation: return colors.continuationLineColor;
        default: return colors.netlistBackgroundColor;
      }
  }
  return colors.waveColors[0];
}

void ResetPaletteTab(Settings& colors, PaletteTab tab) {
  // A default-constructed Settings supplies the original colors. Copying by item leaves the other
  // tabs alone.
  Settings defaults;
  for (int item = 0; item < std::ssize(PaletteItemNames(tab)); ++item)
    PaletteItemColor(colors, tab, item) = PaletteItemColor(defaults, tab, item);
}

void ApplyPaletteTab(const Settings& colors, PaletteTab tab) {
  Settings& live = LiveSettings();
  // A copy, because PaletteItemColor takes settings it could change and `colors` is const.
  Settings chosen = colors;
  for (int item = 0; item < std::ssize(PaletteItemNames(tab)); ++item)
    PaletteItemColor(live, tab, item) = PaletteItemColor(chosen, tab, item);
  // Without a workspace there are no windows to repaint, but the live colors are already set.
  if (!HasWorkspace()) return;
  switch (tab) {
    case PaletteTab::kWaveForm: return TheWorkspace().InvalidateTemplateViews(DocumentKind::kWaveform);
    case PaletteTab::kSchematic: return TheWorkspace().RedrawAllDrawingViews();
    case PaletteTab::kNetlist: return TheWorkspace().InvalidateTextViews();
  }
}

int ReadColorComponent(std::string_view text) {
  const std::optional<int> value = ParseInt(text);
  // Text that is not an integer counts as 0; -5 also gives 0, and 300 gives 255.
  return std::clamp(value.value_or(0), 0, 255);
}

void EditColorPalette(PaletteTab tab) { ColorPaletteDialog(tab).Run(); }

}  // namespace orvane
