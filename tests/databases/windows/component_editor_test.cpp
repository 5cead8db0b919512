/*
 * Drives the component editors through their dialogs and checks what they write back to the part.
 * A test places one part on a sheet, opens its editor with a callback that plays the user, and
 * then reads the part's attributes, symbol or netlist text. Selection dialogs draw on a library
 * file in the user's folder, on a document that is still open, or on the shipped database.
 * Expected messages are compared in their order.
 */
#include "databases/windows/editor_test.h"
#include "platform/clipboard.h"
#include "schematic/files/instance.h"
#include "schematic/files/instance_results.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using ComponentEditors = EditorTest;

TEST_F(ComponentEditors, SomeComponentsHaveNone) {
  // A charge expression, a repeated PWL and a controlled source can't be shown in the fields of an
  // editor, so no dialog is announced and the call must return without one.
  for (const auto& [symbol, value] :
       {std::pair{"cap", "q = 1n*x"}, {"voltage", "PWL REPEAT FOREVER (0 0 1 1) ENDREPEAT"}, {"e", "2"}}) {
    Place(symbol, value);
    EXPECT_EQ(EditComponent(Part(), sheet), ComponentEdit::kNoEditor) << symbol;
  }
}

TEST_F(ComponentEditors, AStockCapacitorKeepsItsNameUntilItsValueChanges) {
  // The list has one part below the wanted voltage, three usable ones and one far off in value, so
  // the short list and the full list differ.
  WriteUserLibrary(
      "standard.cap",
      Database(PartKind::kCapacitor,
               "1\tA\tlow\tX7R\t6.3\n1\tA\thigh\tX7R\t25\n"
               "1\tA\tB\tAl electrolytic\t16\t0.5\t0.02\t2\n1.5\tA\tnear\tX7R\t16\n4.7\tA\tfar\tX7R\t16\n"));
  Place("cap", "1u", "SYMATTR SpiceLine ic=1");
  Edit("Capacitor - U1", [&](DialogDriver& editor) {
    editor.SetText("Voltage Rating[V]:", "10");
    PressFor(editor, "Select Capacitor", "Select Stock Capacitor", [](DialogDriver& dialog) {
      auto& table = dialog.Find<RecordTable>();
      // At 1u and 10 V, "low" has too small a rating and "far" too large a value. B comes before
      // "high" because 16 V is closer to 10 V than 25 V is.
      EXPECT_THAT(Column(table, 3), ElementsAre("B", "high", "near"));
      dialog.Press("List All Capacitors in Database");
      // The second click on the heading reverses the order to 25, 16, 16, 16 and 6.3 V. B, near
      // and far tie at 16 V and keep the order of the database.
      ClickHeading(table, 4);
      ClickHeading(table, 4);
      EXPECT_THAT(Column(table, 3), ElementsAre("high", "B", "near", "far", "low"));
      // No row was clicked. B, the first of the short list, is still the one taken, so the
      // selection follows its part through the longer list and both sorts.
      dialog.Ok();
    });
  });
  EXPECT_EQ(Value(), "1µ");
  // The rating is now the part's 16 V and not the 10 V typed before, and the user's own ic=1
  // survives at the end.
  EXPECT_EQ(SpiceLine(), R"(V=16 Irms=500m Rser=0.02 Lser=2n mfg="A" pn="B" type="Al electrolytic" ic=1)");
  EXPECT_EQ(Part().symbolName, "polcap");
  EXPECT_THAT(FormatAscText(sheet), Not(HasSubstr("Description")));

  Edit("Capacitor - U1", [](DialogDriver& editor) {
    // 1000n equals 1µ, so the value hasn't changed and the part keeps its name although another
    // field is edited.
    editor.SetText("Capacitance[F]:", "1000n");
    editor.SetText("Equiv. Parallel Resistance[ohm]:", "{a + b}");
    EXPECT_EQ(editor.Text("Type:"), "Al electrolytic");
    editor.Ok();
  });
  Edit("Capacitor - U1", [](DialogDriver& editor) {
    EXPECT_EQ(editor.Text("Part Number:"), "B");
    // A real change of value removes maker, part number and type, but the ratings and the parallel
    // resistance stay.
    editor.SetText("Capacitance[F]:", "2u");
    EXPECT_EQ(editor.Text("Part Number:"), "--------");
    editor.Ok();
  });
  EXPECT_EQ(SpiceLine(), "V=16 Irms=500m Rser=0.02 Lser=2n Rpar={a + b} ic=1");
}

TEST_F(ComponentEditors, AResistorsToleranceIsInPercentAndItsMakerCannotEndTheLine) {
  // The parts are built directly because a line of text is one part and couldn't hold the line
  // break. With tol=2 wanted, "wide" at 5% is out and "tight" at 1% is offered although its value
  // is 1.1k.
  const StockParts stock = {
      {.partNumber = "wide", .value = 1000, .tolerance = 0.05f},
      {.manufacturer = "A\"\nB", .partNumber = "tight", .value = 1100, .power = 0.25f, .tolerance = 0.01f}};
  WriteUserLibrary("standard.res", EncodeStockParts(PartKind::kResistor, stock));
  Place("res", "1k", "SYMATTR SpiceLine tol=2 tc=1m,2u ; hot");
  Edit("Resistor - U1", [&](DialogDriver& editor) {
    PressFor(editor, "Select Resistor", "Select Standard Resistor", [](DialogDriver& dialog) { dialog.Ok(); });
  });
  // The quote and the line break in the maker's name become one blank; left in, they would end the
  // quoted text and the line. The stored 0.01 is written as 1 percent, and the coefficients and
  // the comment stay behind the new fields.
  EXPECT_EQ(NetlistFields(Part()), R"( 1.1K tol=1 pwr=0.25 mfg="A B" pn="tight" tc=1m,2u ; hot)");
}

TEST_F(ComponentEditors, QuitAndEditOpensTheDatabaseWhoseUnsavedPartsAreThenOffered) {
  Place("ind", "10u");
  // Returns the outcome of the inductor's editor, so a test can tell whether the work in the inner
  // dialog ended the edit.
  const auto select = [&](std::function<void(DialogDriver&)> work) {
    return Edit("Inductor - U1", [=, this](DialogDriver& editor) {
      PressFor(editor, "Select Inductor", "Select Stock Inductor", work);
    });
  };
  // Leaving for the database cancels the edit and makes the inductor database the active document,
  // which the paste below needs.
  EXPECT_EQ(select([](DialogDriver& dialog) { dialog.Press("Quit and Edit Database"); }), ComponentEdit::kCancelled);
  SetClipboardText("10\tMine\tX\t0.01\t2\t0\t0\n");
  Execute(cmd::kPaste);
  // Nothing has been saved yet, so the pasted part can come only from the open document.
  select([](DialogDriver& dialog) { dialog.Ok(); });
  EXPECT_THAT(SpiceLine(), HasSubstr("Mine"));

  Execute(cmd::kSave);
  // Saving goes to the user's library folder, whichever file the parts were first read from.
  EXPECT_EQ(TheWorkspace().ActiveDocument()->Path(), JoinPath(UserLibraryFolder(), "cmp/standard.ind"));
}

TEST_F(ComponentEditors, AnUnusableDatabaseIsAskedFor) {
  // One byte is too short to be a stock file, so the load fails and the editor asks for another
  // database. Leaving that dialog without a choice adds the second message and keeps the
  // resistor's editor open.
  WriteUserLibrary("standard.res", "x");
  Place("res", "1k");
  Edit("Resistor - U1", [&](DialogDriver& editor) {
    PressFor(editor, "Select Resistor", "Select Resistor DataBase", [](DialogDriver&) {});
    EXPECT_TRUE(editor.IsOpen());
  });
  EXPECT_THAT(messages, ElementsAre("Unexpected file format.", "No resistors found in the database."));
}

TEST_F(ComponentEditors, OnlyAnUncoupledInductorChangesItsDot) {
  Place("ind", "1m");
  Edit("Inductor - U1", [](DialogDriver& editor) {
    editor.SetChecked("Show Phase Dot", true);
    editor.Ok();
  });
  EXPECT_EQ(Part().symbol->name, "ind2");

  // The second InstName replaces U1, as the title shows. The K statement couples L1, and that
  // alone turns off the dot and the selection for the same kind of part.
  Place("ind2", "1m", "SYMATTR InstName L1\n" + DirectiveText("K1 L1 L2 1"));
  Edit("Transformer Winding - L1", [](DialogDriver& editor) {
    EXPECT_FALSE(editor.IsEnabled("Show Phase Dot"));
    EXPECT_FALSE(editor.IsEnabled("Select Inductor"));
  });
}

TEST_F(ComponentEditors, ABeadShowsItsImpedanceAndCanShedItsSymbolsDefaults) {
  Place("FerriteBead", "1u", "SYMATTR SpiceLine Rser=0.1 Rpar=600 Cpar=1p");
  Edit("Ferrite Bead - U1", [&](DialogDriver& editor) {
    // The same bead as in the first row of the impedance test, so both must give 519.4.
    EXPECT_EQ(editor.Text("Impedance @ 100Mhz[ohm]:"), "519.4");
    PressFor(editor, "Select Ferrite Bead", "Select Stock Ferrite Bead", [](DialogDriver&) {});
    for (const char* label : {"Series Resistance[ohm]:", "Parallel Resistance[ohm]:", "Parallel Capacitance[F]:"})
      editor.SetText(label, "");
    EXPECT_EQ(editor.Text("Max Impedance[ohm]:"), "-- N/A--");
    editor.Ok();
  });
  // The sheet is written as text and read again, because the cleared fields must not return as the
  // symbol's defaults when the schematic is loaded.
  EXPECT_EQ(NetlistFields(SheetOf(FormatAscText(sheet)).instances.front()), " 1µ");
}

TEST_F(ComponentEditors, ShowTheLastRun) {
  // The extremes are uneven, so each figure shows how it is made: the peak is the larger
  // magnitude, 2 A, peak-to-peak is 1 - (-2) = 3 A, and the reverse voltage is the minimum turned
  // round, 30 V.
  const PortStatistics port{.current = {.rms = 0.5, .minimum = -2, .maximum = 1},
                            .voltage = {.minimum = -30, .maximum = 4}};
  const auto results = std::make_shared<InstanceResults>(PowerTableEntry{.averagePower = 0.25, .ports = {port}},
                                                         std::vector<std::string>{"Too hot"});
  const char* cases[][4] = {{"res", "Resistor", "Peak Current:", "2A"},
                            {"cap", "Capacitor", "Peak-to-peak Current:", "3A"},
                            {"nmos", "MOSFET", "Peak Reverse Voltage:", "30V"}};
  for (const auto& row : cases) {
    Place(row[0], "1");
    // The results must be set after Place, which puts a new sheet in place of the old one.
    Part().results = results;
    // For the MOSFET the warning opens before the editor, so it has to be announced first.
    if (GetInstancePrefix(Part()) == 'M')
      ExpectDialog("Warning - U1", [](DialogDriver& dialog) { EXPECT_THAT(dialog.AllLabels(), HasSubstr("Too hot")); });
    Edit(Format("%s - U1", row[1]), [&](DialogDriver& editor) {
      EXPECT_EQ(editor.Text(row[2]), row[3]);
      EXPECT_EQ(editor.Text("Power Dissipation:"), "250mW");
    });
  }
}

TEST_F(ComponentEditors, ATransistorIsPickedFromItsPolarityInTheOpenLibrary) {
  Open(WriteUserLibrary("standard.bjt", ".model QP PNP\n"));
  // QA exists only in the open view while the file has just QP, so finding it proves that the
  // unsaved text is searched.
  ActiveView<NoteView>().Text() += ".model QA NPN(Is=1e-14\n+ Vceo = 45 IcRating=200m mfg=Acme_Semi)\n";
  TheWorkspace().ActiveDocument()->SetModified();
  Place("npn", "NPN");
  Edit("Bipolar Transistor - U1", [&](DialogDriver& editor) {
    EXPECT_EQ(editor.Text("Polarity"), "npn");
    PressFor(editor, "Pick New Transistor", "Select Bipolar Transistor", [](DialogDriver& dialog) {
      auto& table = dialog.Find<RecordTable>();
      int column = 0;
      // One row is expected: QP has the other polarity. The last cell shows 200m as 200, in
      // milliamperes.
      for (const char* cell : {"QA", "Acme Semi", "npn", "45.0", "200"})
        EXPECT_THAT(Column(table, column++), ElementsAre(cell));
      PressKey("Ctrl+C");
      EXPECT_THAT(GetClipboardText(), HasSubstr(".model QA"));
      DoubleClickRow(table, 0);
    });
  });
  EXPECT_EQ(Value(), "QA");
}

TEST_F(ComponentEditors, ADiodeTakesTheSymbolOfItsModel) {
  // No library is written here, so the model comes from the shipped diodes. It is found despite
  // its lower case and takes the library's spelling once accepted.
  Place("diode", "dz_5v1");
  Edit("Diode - U1", [&](DialogDriver& editor) {
    EXPECT_EQ(editor.Text("Breakdown Voltage[V]:"), "5.1");
    PressFor(editor, "Pick New Diode", "Select Diode", [](DialogDriver& dialog) { dialog.Ok(); });
  });
  EXPECT_EQ(Value(), "DZ_5V1");
  EXPECT_EQ(Part().symbol->name, "zener");
}

TEST_F(ComponentEditors, AMonolithicMosfetsFieldsAndLineFollowEachOther) {
  Place("nmos4", "NMOS1 l=1u", "SYMATTR SpiceLine W=10u nf=4 off");
  Edit("Monolithic MOSFET - U1", [](DialogDriver& editor) {
    EXPECT_EQ(editor.Text("Width(W):"), "10u");
    editor.SetText("Width(W):", "20u");
    editor.Ok();
  });
  EXPECT_EQ(Value(), "NMOS1");
  // The parameters behind the model name and those of the SpiceLine are gathered in Value2. The
  // edited width keeps its place, and "nf=4 off", for which the test uses no field, passes
  // through.
  EXPECT_EQ(Value2(), "l=1u w=20u nf=4 off");
  EXPECT_EQ(SpiceLine(), "");
}

}  // namespace
}  // namespace orvane
