/*
 * Checks how the text of a voltage or current source is taken apart, edited and put together
 * again. The first test feeds texts straight through parser and composer; the others go through
 * the source dialogs and compare the attributes written to the part. Point tables get the closest
 * look, because sorting must follow numeric time but must leave relative and named times alone.
 */
#include "databases/editors/source_value.h"
#include "databases/windows/editor_test.h"
#include "platform/list_edit.h"
#include "schematic/files/instance.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using SourceEditor = EditorTest;

TEST(SourceValue, KeepsItsMeaningWithoutEdits) {
  // The meaning stays while the spelling is unified: SIN becomes SINE, table becomes TBL, and
  // commas and inner brackets of points go. A number before a function gains "DC", while "dc 5"
  // alone loses it. Words such as ac and dc inside quotes, brackets or a trigger must not be taken
  // for keywords, and a comment is dropped.
  const struct {
    const char* text;
    SourceTexts expected;
    // True unless a row says otherwise, so the rows of current sources end in false; "load" is
    // understood for those.
    bool isVoltage = true;
  } cases[] = {
      {"{V1 * 2} ; note", {"{V1 * 2}"}},
      {"PULSE(0 1 0 1n 1n 5u 10u)", {"PULSE(0 1 0 1n 1n 5u 10u)"}},
      {"PWL(0 0 1m 1 2m 0 3m 1 4m 0)", {"PWL(0 0 1m 1 2m 0 3m 1 4m 0)"}},
      {"pwl (0,0) (1m,1)", {"PWL(0 0 1m 1)"}},
      {"PWL((0,0)(1m,1))", {"PWL(0 0 1m 1)"}},
      {"SIN(0 1 1k) AC=2", {"SINE(0 1 1k)", "AC 2"}},
      {"dc 5 ac 1 90 Rser=10", {"5", "AC 1 90", "Rser=10"}},
      {"DC 2 PULSE(0 1 0 1n 1n 5u 10u)", {"DC 2 PULSE(0 1 0 1n 1n 5u 10u)"}},
      {"SINE(0 1 1k) dc {vb} AC 1", {"DC {vb} SINE(0 1 1k)", "AC 1"}},
      {"2 EXP(0 1)", {"DC 2 EXP(0 1)"}, false},
      {"Cpar = 1p acphase=30 acmag={a} Rser={a + b}", {"", "AC {a} 30", "Rser={a + b} Cpar=1p"}},
      {"PULSE(0 'v + 1' vhigh 1n)", {"PULSE(0 'v + 1' vhigh 1n)"}},
      {"PULSE(0 1) trigger V(ac)>1 Rser=1", {"PULSE(0 1) trigger V(ac)>1", "", "Rser=1"}},
      {"wavefile=\"dc sine.wav\" chan=1", {"wavefile=\"dc sine.wav\" chan=1"}},
      {"PWL file=load.txt", {"PWL file=load.txt"}, false},
      {"PWL(file=\"my (ac) load.txt\") load", {"PWL file=\"my (ac) load.txt\"", "", "load"}, false},
      {"table(0 0 1 1m) load", {"TBL(0 0 1 1m)"}, false},
      {"{iload} step(1 2) m=2", {"{iload} step(1 2) m=2"}, false},
  };
  for (const auto& [text, expected, isVoltage] : cases) {
    // Value, AC part and parasitics are separate texts, and parts that the source lacks must come
    // out empty.
    const SourceTexts texts = ComposeSourceValue(ParseSourceValue(text, isVoltage));
    EXPECT_EQ(std::tie(texts.value, texts.ac, texts.parasitics),
              std::tie(expected.value, expected.ac, expected.parasitics))
        << text;
  }
}

TEST_F(SourceEditor, AdvancedTurnsADcSourceIntoASine) {
  Place("voltage", "5");
  const ComponentEdit outcome = Edit("Voltage Source - U1", [&](DialogDriver& simple) {
    EXPECT_EQ(simple.Text("DC value[V]:"), "5");
    // Typed in the simple editor but never accepted there, so its presence in the result shows
    // that Advanced carries pending edits along.
    simple.SetText("Series Resistance[ohm]:", "50");
    PressFor(simple, "Advanced", "Independent Voltage Source - U1", [](DialogDriver& dialog) {
      dialog.Press("SINE(Voffset Vamp Freq Td Theta Phi Ncycles)");
      // A source that was plain DC loses its DC field once a function is chosen, and the old 5
      // doesn't appear in the result.
      EXPECT_FALSE(dialog.IsEnabled("DC value:"));
      dialog.SetText("Amplitude[V]:", "2");
      dialog.SetText("Freq[Hz]:", "1k");
      dialog.SetText("AC Amplitude:", "1");
      dialog.Ok();
    });
  });
  EXPECT_EQ(outcome, ComponentEdit::kAccepted);
  // The untouched offset is written as 0 to keep amplitude and frequency in their places, while
  // empty fields at the end are left out.
  EXPECT_EQ(NetlistFields(Part()), " SINE(0 2 1k) AC 1 Rser=50");
  // Gives 0 for a text that isn't shown. The strict comparisons below demand three different
  // heights, so that newly shown texts don't lie on top of one another.
  const auto heightOf = [&](int id) {
    return Part().attrs.IsWindowVisible(id) ? Part().attrs.FindWindow(id)->anchor.y : 0;
  };
  EXPECT_LT(heightOf(AttrIds().value), heightOf(AttrIds().value2));
  EXPECT_LT(heightOf(AttrIds().value2), heightOf(AttrIds().spiceLine));

  // With a function in its value, the source now opens the full dialog directly. Clearing the mark
  // hides the function's text, and the AC text in Value2 stays visible.
  Edit("Independent Voltage Source - U1", [](DialogDriver& dialog) {
    dialog.SetChecked("Make this information visible on schematic:", false);
    dialog.Ok();
  });
  EXPECT_FALSE(Part().attrs.IsWindowVisible(AttrIds().value));
  EXPECT_TRUE(Part().attrs.IsWindowVisible(AttrIds().value2));
}

TEST_F(SourceEditor, AFileBesideTheSchematicNeedsNoFolder) {
  Place("current", "PWL file=old.txt");
  Edit("Independent Current Source - U1", [&](DialogDriver& dialog) {
    // The file is written into the folder that the sheet's path names, so its bare name is enough.
    // The blank in the name forces the quotes.
    ExpectFileDialog(folder.Write("two words.txt", "0 0"));
    dialog.Press("Browse");
    dialog.SetChecked("This is an active load:", true);
    dialog.Ok();
  });
  EXPECT_EQ(NetlistFields(Part()), " PWL file=\"two words.txt\" load");
}

TEST_F(SourceEditor, PointsAreCheckedAndSorted) {
  // Five complete points and a last one, 1k, without a value. Two points share the time 2m, which
  // shows whether the sort keeps equal times in order.
  Place("voltage", "PWL(1meg 1 2m 2 1u 3 9 9 2m 4 1k)");
  Edit("Independent Voltage Source - U1", [&](DialogDriver& source) {
    PressFor(source, "Additional PWL Points", "Piece-wise Linear Points", [&](DialogDriver& dialog) {
      auto& table = dialog.Find<ListEditCtrl>();
      // Row 3 is the point 9 9. Once it is deleted, 1k is the fifth point, as the message says;
      // the inserted blank point leaves no trace in the result.
      ClickRow(table, 3);
      PressKey("Del");
      dialog.Press("Insert Point");
      dialog.Ok();
      EXPECT_THAT(messages, ElementsAre("Point 5 is missing the value"));
      // The open cell editor has to be closed before the cell is set, so that it can't write its
      // old text back.
      table.CommitEdit();
      table.SetCellText(4, 1, "5");
      dialog.Ok();
    });
    EXPECT_EQ(source.Text("time1[s]:"), "1u");
    source.Ok();
  });
  // Sorted by numeric value with suffixes, so 1k comes before 1meg, and 2m 2 stays ahead of 2m 4.
  EXPECT_EQ(Value(), "PWL(1u 3 2m 2 2m 4 1k 5 1meg 1)");
}

TEST_F(SourceEditor, RelativeTimesKeepTheirOrder) {
  // "+1" counts from the point before it, so moving it would change its time. Sorting is refused
  // with a message and the text stays as it was.
  Place("voltage", "PWL(2 0 +1 1)");
  Edit("Independent Voltage Source - U1", [&](DialogDriver& source) {
    PressFor(source, "Additional PWL Points", "Piece-wise Linear Points", [&](DialogDriver& dialog) {
      ClickHeading(dialog.Find<ListEditCtrl>(), 0);
      dialog.Ok();
    });
    source.Ok();
  });
  EXPECT_THAT(messages, ElementsAre("Can't sort incrementized time data!"));
  EXPECT_EQ(Value(), "PWL(2 0 +1 1)");
}

TEST_F(SourceEditor, PointsBeyondTheFourthBecomeAdditionalPoints) {
  // Six points out of order, two more than the dialog has fields for.
  Place("voltage", "PWL(2m 0 1u 1 1meg 2 1k 3 0 4 5 5)");
  Edit("Independent Voltage Source - U1", [&](DialogDriver& source) {
    PressFor(source, "Additional PWL Points", "Piece-wise Linear Points", [&](DialogDriver& dialog) {
      auto& table = dialog.Find<ListEditCtrl>();
      // A missing value in the middle is reported by its place counted from 1, so row 1 is point
      // 2. The dialog stays open for the repair.
      table.SetCellText(1, 1, "");
      dialog.Ok();
      EXPECT_THAT(messages, ElementsAre("Point 2 is missing the value"));
      table.CommitEdit();
      table.SetCellText(1, 1, "1");
      dialog.Ok();
    });
    // After sorting, the four earliest points fill the dialog's own fields, and 1k and 1meg remain
    // as additional points.
    EXPECT_EQ(std::vector<std::string>({source.Text("time1[s]:"), source.Text("time2[s]:"), source.Text("time3[s]:"),
                                        source.Text("time4[s]:")}),
              std::vector<std::string>({"0", "1u", "2m", "5"}));
    source.Ok();
  });
  EXPECT_EQ(Value(), "PWL(0 4 1u 1 2m 0 5 5 1k 3 1meg 2)");
}

TEST_F(SourceEditor, NamedTimesKeepTheirOrder) {
  // A time in braces and a bare name are both unknown numbers here. The click gives one message
  // for each source, and accepting the dialog must not sort either.
  for (const char* value : {"PWL({tstop} 1 0 0)", "PWL(0 0 1 1 2 2 3 3 tstop 1 5 0)"}) {
    Place("voltage", value);
    Edit("Independent Voltage Source - U1", [&](DialogDriver& source) {
      PressFor(source, "Additional PWL Points", "Piece-wise Linear Points", [&](DialogDriver& dialog) {
        ClickHeading(dialog.Find<ListEditCtrl>(), 0);
        dialog.Ok();
      });
      source.Ok();
    });
    EXPECT_EQ(Value(), value);
  }
  EXPECT_THAT(messages, ElementsAre("Can't sort parameterized time data!", "Can't sort parameterized time data!"));
}

TEST_F(SourceEditor, ADcValueBesideAFunctionIsKeptAndCanBeEdited) {
  Place("voltage", "DC 2 PULSE(0 1 0 1n 1n 5u 10u)");
  Edit("Independent Voltage Source - U1", [](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text("DC value:"), "2");
    // Unlike a plain DC source switched to a function, a text that holds both keeps its DC field
    // enabled, and the value goes back in front of the function.
    EXPECT_TRUE(dialog.IsEnabled("DC value:"));
    dialog.Ok();
  });
  EXPECT_EQ(Value(), "DC 2 PULSE(0 1 0 1n 1n 5u 10u)");
  Edit("Independent Voltage Source - U1", [](DialogDriver& dialog) {
    dialog.SetText("DC value:", "3");
    dialog.Ok();
  });
  EXPECT_EQ(Value(), "DC 3 PULSE(0 1 0 1n 1n 5u 10u)");
}

TEST_F(SourceEditor, AnotherFunctionKeepsTheFieldsThatItHas) {
  Place("voltage", "PULSE(0 1 2n 3n 4n 5u 10u 7)");
  Edit("Independent Voltage Source - U1", [&](DialogDriver& dialog) {
    dialog.Press("SINE(Voffset Vamp Freq Td Theta Phi Ncycles)");
    // Fields move over by position, not by meaning: the seventh entry of the pulse, 10u, turns up
    // as Ncycles. SINE has no eighth field, so its control is gone and the 7 is dropped.
    EXPECT_EQ(dialog.Text("DC offset[V]:"), "0");
    EXPECT_EQ(dialog.Text("Ncycles:"), "10u");
    EXPECT_THROW(dialog.Control("param8:"), std::runtime_error);
    dialog.Ok();
  });
  EXPECT_EQ(Value(), "SINE(0 1 2n 3n 4n 5u 10u)");
}

}  // namespace
}  // namespace orvane
