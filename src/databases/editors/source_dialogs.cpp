/*
 * Shows and edits an independent source, in a small dialog when a DC value and a series resistance
 * say enough, otherwise in the advanced one. The advanced dialog works on its own copy of the
 * source, to which its fields are bound by pointer, and the caller's source is overwritten only
 * after it is accepted. Choosing a function changes the kind in that copy, then ShowFunction()
 * relabels the shared parameter fields and refreshes what is visible and enabled. The points
 * dialog edits the same copy, so cancelling the advanced dialog drops its changes too.
 */
#include "databases/editors/source_dialogs.h"

#include <QLabel>

#include "databases/editors/keyed_line.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "platform/file_dialogs.h"
#include "platform/form.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

using enum SourceFunctionKind;

constexpr int kFieldWidth = 14;
constexpr const char* kShowOnSchematic = "Make this information visible on schematic:";

const char* SourceNoun(const SourceValue& source) { return source.isVoltage ? "Voltage Source" : "Current Source"; }

// "%s" stands for the unit of the source.
std::vector<const char*> ParameterLabels(const SourceValue& source) {
  // Label i belongs to parameters[i], so the order here must be that in which the function's
  // values are written. The number of labels also decides how many fields are visible, and must
  // not exceed kSourceParameterCount. A PWL or table shows its first four points this way.
  switch (source.function) {
    case kPulse:
      return {source.isVoltage ? "Vinitial[V]:" : "I1[A]:",
              source.isVoltage ? "Von[V]:" : "I2[A]:",
              "Tdelay[s]:",
              "Trise[s]:",
              "Tfall[s]:",
              "Ton[s]:",
              "Tperiod[s]:",
              "Ncycles:"};
    case kSine:
      return {"DC offset[%s]:", "Amplitude[%s]:", "Freq[Hz]:", "Tdelay[s]:", "Theta[1/s]:", "Phi[deg]:", "Ncycles:"};
    case kExp:
      return {"Vinitial[%s]:", "Vpulsed[%s]:", "Rise Delay[s]:", "Rise Tau[s]:", "Fall Delay[s]:", "Fall Tau[s]:"};
    case kSffm:
      return {"DC offset[%s]:", "Amplitude[%s]:", "Carrier Freq[Hz]:", "Modulation Index:", "Signal Freq[Hz]:"};
    case kPwl:
      return {"time1[s]:", "value1[%s]:", "time2[s]:", "value2[%s]:",
              "time3[s]:", "value3[%s]:", "time4[s]:", "value4[%s]:"};
    case kTable:
      if (source.isVoltage) return {};
      return {"voltage1[V]:", "value1[A]:", "voltage2[V]:", "value2[A]:",
              "voltage3[V]:", "value3[A]:", "voltage4[V]:", "value4[A]:"};
    default: return {};
  }
}

// So that the dialog keeps its size from one function to the next.
void KeepRoomWhenHidden(QWidget& widget) {
  QSizePolicy policy = widget.sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  widget.setSizePolicy(policy);
}

// The initializers read source_ and not the parameter, which has been moved from by then. For that
// reason source_ must stay the first member.
class SourceFunctionDialog {
 public:
  SourceFunctionDialog(SourceValue source, const SourceNames& names)
      : source_(std::move(source)),
        folder_(names.folder),
        chosenButton_(static_cast<int>(source_.function)),
        dialog_(Format("Independent %s - %s", SourceNoun(source_), names.instance)) {
    Form& halves = dialog_.Row();
    Form& functions = halves.Group("Functions");
    AddFunctionButtons(functions);
    AddParameters(functions);
    AddOtherGroups(halves.Column());
    // Has to come last, since it uses the field and button pointers that the calls above fill in.
    ShowFunction();
  }

  std::optional<SourceValue> Run() { return dialog_.Run() ? std::optional(source_) : std::nullopt; }

 private:
  std::function<bool()> WhileFunctionIs(SourceFunctionKind kind) const {
    // The test reads source_ when it is called, so it follows each later choice of function.
    return [this, kind] { return source_.function == kind; };
  }

  void AddFunctionButtons(Form& form) {
    const auto add = [this](Form& holder, SourceFunctionKind kind, const std::string& text) {
      // The radio group stores a plain int, so the handler sets the enum in source_ itself. It
      // captures `kind` by value because it outlives this call.
      holder.Radio(text, &chosenButton_, static_cast<int>(kind)).OnChange([this, kind] {
        source_.function = kind;
        ShowFunction();
      });
    };
    const bool voltage = source_.isVoltage;
    add(form, kNone, "(none)");
    add(form, kPulse, Format("PULSE(%s Tdelay Trise Tfall Ton Period Ncycles)", voltage ? "V1 V2" : "I1 I2"));
    add(form, kSine, Format("SINE(%s Freq Td Theta Phi Ncycles)", voltage ? "Voffset Vamp" : "Ioffset Iamp"));
    add(form, kExp, Format("EXP(%s Td1 Tau1 Td2 Tau2)", voltage ? "V1 V2" : "I1 I2"));
    add(form, kSffm, Format("SFFM(%s Fcar MDI Fsig)", voltage ? "Voff Vamp" : "Ioff Iamp"));
    add(form, kPwl, voltage ? "PWL(t1 v1 t2 v2...)" : "PWL(t1 i1 t2 i2...)");
    Form& fileRow = form.Row();
    add(fileRow, kPwlFile, "PWL FILE:");
    fileField_ = &fileRow.Text("", &source_.pwlFile).EnabledIf(WhileFunctionIs(kPwlFile));
    fileRow.Button("Browse", [this] { Browse(); }).EnabledIf(WhileFunctionIs(kPwlFile));
    if (!voltage) add(form, kTable, "TABLE(v1 i1 v2 i2...)");
  }

  void AddParameters(Form& form) {
    // The eight fields are made once and serve all functions. A text typed for one function
    // therefore stays in its slot when another is chosen: the third is Tdelay of a PULSE and Freq
    // of a SINE.
    for (size_t i = 0; i < kSourceParameterCount; ++i) {
      FormField& field = form.Text(Format("param%d:", i + 1), &source_.parameters[i]);
      field.VisibleIf([this, i] { return i < ParameterLabels(source_).size(); });
      KeepRoomWhenHidden(*field.Widget());
      parameterFields_.push_back(&field);
    }
    // This can change the first eight values, which are the parameters shown above, as well as the
    // extra ones.
    pointsButton_ = &form.Button("", [this] { EditPwlPoints(source_); });
    pointsButton_->EnabledIf([this] { return source_.HasPointList(); });
    form.Check(kShowOnSchematic, &source_.showValue).EnabledIf([this] { return source_.function != kNone; });
  }

  void AddOtherGroups(Form& form) {
    Form& dc = form.Group("DC Value");
    dc.Box().EnabledIf([this] { return source_.function == kNone || source_.dcBesideFunction; });
    dc.Text("DC value:", &source_.dcValue);
    // Bound to the same flag as the box under the functions, because the DC value and the function
    // end up in one text.
    dc.Check(kShowOnSchematic, &source_.showValue);

    Form& ac = form.Group("Small signal AC analysis(.AC)");
    ac.Text("AC Amplitude:", &source_.acAmplitude);
    ac.Text("AC Phase:", &source_.acPhase);
    ac.Check(kShowOnSchematic, &source_.showAc);

    Form& parasitics = form.Group("Parasitic Properties");
    if (source_.isVoltage) {
      parasitics.Text("Series Resistance[ohm]:", &source_.seriesResistance);
      parasitics.Text("Parallel Capacitance[F]:", &source_.parallelCapacitance);
    } else {
      // ComposeSourceValue writes no "load" for a table, so the box is disabled there.
      parasitics.Check("This is an active load:", &source_.isLoad).EnabledIf([this] {
        return source_.function != kTable;
      });
    }
    parasitics.Check(kShowOnSchematic, &source_.showParasitics);
    form.Stretch();
  }

  void ShowFunction() {
    const std::vector<const char*> labels = ParameterLabels(source_);
    // Only the labelled fields are touched; the others are hidden by the refresh below. The
    // accessible name has to follow the caption, or a screen reader would announce the previous
    // function's parameter.
    for (size_t i = 0; i < labels.size(); ++i) {
      const QString label = ToQt(Format(labels[i], source_.isVoltage ? "V" : "A"));
      static_cast<QLabel*>(parameterFields_[i]->Caption())->setText(label);
      parameterFields_[i]->Widget()->setAccessibleName(label);
    }
    const bool isTable = source_.function == kTable;
    pointsButton_->Widget()->setProperty("text", isTable ? "Additional Table Points" : "Additional PWL Points");
    dialog_.Refresh();
    // After the refresh, as a disabled field can't take the focus.
    if (source_.function == kPwlFile) fileField_->Focus();
  }

  void Browse() {
    const std::optional<std::string> path =
        AskOpenPath({.title = "Piecewise Linear File",
                     .path = AbsolutePath(WithoutQuotes(TrimBlanks(source_.pwlFile)), folder_),
                     .filters = {{"ASCII Files (*.txt)", "*.txt"}, kAllFiles}});
    if (!path) return;
    const std::string name = FileNameOf(*path);
    // A file in the schematic's folder is written by its name alone: with the folder /a, /a/in.txt
    // becomes in.txt, while /b/in.txt keeps its path.
    const std::string written = IsSameFile(*path, AbsolutePath(name, folder_)) ? name : *path;
    // A name with a space needs quotes to stay one word when the value is parsed again.
    source_.pwlFile = written.find(' ') == kNotFound ? written : Format("\"%s\"", written);
  }

  SourceValue source_;
  std::string folder_;
  int chosenButton_;
  FormDialog dialog_;
  FormField* fileField_ = nullptr;
  FormField* pointsButton_ = nullptr;
  std::vector<FormField*> parameterFields_;
};

bool EditSourceFunction(SourceValue& source, const SourceNames& names) {
  // The dialog gets a copy of the source, so a cancelled edit leaves the caller's untouched.
  const std::optional<SourceValue> edited = SourceFunctionDialog(source, names).Run();
  if (edited) source = *edited;
  return edited.has_value();
}

// True when the source has something for which the small dialog has no field. The leftover
// `otherWords` don't count, since the advanced dialog doesn't show them either.
bool NeedsAdvancedDialog(const SourceValue& source) {
  return source.function != kNone || !source.acAmplitude.empty() || !source.acPhase.empty() ||
         !source.parallelCapacitance.empty() || source.isLoad;
}

}  // namespace

bool EditSource(SourceValue& source, const SourceNames& names) {
  if (NeedsAdvancedDialog(source)) return EditSourceFunction(source, names);
  FormDialog dialog(Format("%s - %s", SourceNoun(source), names.instance));
  dialog.Text(source.isVoltage ? "DC value[V]:" : "DC value[A]:", &source.dcValue).Width(kFieldWidth).Focus();
  if (source.isVoltage) dialog.Text("Series Resistance[ohm]:", &source.seriesResistance);
  dialog.AddButton("Advanced", [&] {
    // Accepting the advanced dialog accepts this one as well; cancelling it leads back here.
    if (EditSourceFunction(source, names)) dialog.Accept();
  });
  return dialog.Run();
}

}  // namespace orvane
