/*
 * Checks how net names are judged and edited, first through the plain functions that return an
 * objection or a normalised name, then through the dialog and a label on a sheet. The dialog tests
 * register a callback with ExpectDialog and then make the call that opens the dialog, so the steps
 * in a callback run before that call returns its result. Refusals and questions gather in the
 * shared messages list, in the order they came up.
 */
#include "schematic/editor/dialogs/net_name_dialog.h"

#include "schematic/kit/schematic_test.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(NetNames, AreRefusedWithTheirReason) {
  const struct {
    const char* name;
    const char* objection;  // Empty for none.
  } cases[] = {
      {"V#branch", "A net name can not end in \"#branch\""},
      {"Q1#base", "A net name can not end in \"#base\""},
      {"n#hi12", "A net name can not end in \"#hi12\""},
      {"n#hi", ""},
      {"n#Base", ""},
      {"NC_7", "\"NC_7\" is a reserved name."},
      {"mp_12", "\"mp_12\" is a reserved name."},
      {"N12[3]", "\"N12[3]\" is a reserved name."},
      {"n001[3]", "\"n001[3]\" is a reserved name."},
      {"NC_7x", ""},
      {"NC_", ""},
      {"N12", ""},
      {"N12[x]", ""},
      {"a b:", "Invalid character found in net name.  The space character is not allowed.\n   Please rename."},
      {"a\tb", "Invalid character found in net name.  The tab character is not allowed.\n   Please rename."},
      {"a(b", "Invalid character found in net name: \"(\"\n   Please rename."},
      {",a", "Invalid character found in net name: \",\"\n   Please rename."},
      {"$", "A node cannot be called \"$\".\n\n   Please rename."},
      {"D[0:7", "Invalid character found in net name: \":\"\n   Please rename."},
      {"a}", "Invalid character found in net name: \"}\"\n   Please rename."},
      {"D[0:7]", ""},
      {"", ""},
  };
  // An accepted name gives no value, which value_or turns into the empty string of the table. The
  // suffixes depend on case, as "n#Base" passes and "Q1#base" does not, while "n001[3]" is
  // reserved just like "N12[3]". Of two bad characters the first is reported: "a b:" complains of
  // the space. The colon is refused in "D[0:7" and passes in "D[0:7]", where the bracket is
  // closed.
  for (const auto& [name, objection] : cases) EXPECT_EQ(NetNameObjection(name).value_or(""), objection) << name;
  EXPECT_EQ(BusBracketObjection("A,B[0:3").value_or(""),
            "Invalid bus syntax in: \"A,B[0:3\"\n\n   Unmatched '[' charactor.");
  // Ground in mixed case becomes node 0 without a port type, and keeps its spelling with one.
  EXPECT_EQ(NormalizeNetName("GnD", IoKind::kNone), "0");
  EXPECT_EQ(NormalizeNetName("GnD", IoKind::kIn), "GnD");
}

class NetNameDialogTest : public WindowTest {
 protected:
  NetNameDialogTest() { Start({}); }
};

TEST_F(NetNameDialogTest, GroundIsZeroAndABusIsConfirmed) {
  ExpectDialog("Net Name", [](DialogDriver& dialog) {
    dialog.SetText("Net name", "gnd");
    EXPECT_TRUE(dialog.IsChecked("GND(global node 0)"));
    dialog.SetText("Net name", " gnd ");
    dialog.Ok();
  });
  EXPECT_EQ(EditNetName({}).value().name, "0");

  ExpectDialog("Net Name", [this](DialogDriver& dialog) {
    dialog.Press("COM");
    EXPECT_EQ(dialog.Text("Net name"), "COM");
    // The range has 2000000001 members, above the limit of 100000, so Ok leaves the dialog open
    // and the same callback can go on to a second name.
    dialog.SetText("Net name", "D[0:2000000000]");
    dialog.Ok();
    EXPECT_TRUE(dialog.IsOpen());
    dialog.SetText("Net name", "a,b");
    dialog.Choose("Port Type:", "Output");
    // The answer has to be queued before Ok, which asks about the bus.
    AnswerNextQuestion(Answer::kYes);
    dialog.Ok();
  });
  const std::optional<NetLabelName> bus = EditNetName({"old", IoKind::kIn});
  ASSERT_TRUE(bus);
  EXPECT_EQ(bus->name, "a,b");
  EXPECT_EQ(bus->port, IoKind::kOut);
  EXPECT_THAT(messages,
              ElementsAre("\"D[0:2000000000]\" has more than 100000 members.",
                          "\"a,b\" is a the name of a BUS with 2 conductors:\n\n a and b\n\n Is this what you want?"));

  ExpectDialog("Net Name", [](DialogDriver& dialog) { dialog.Ok(); });
  EXPECT_EQ(EditNetName({"A,B", IoKind::kNone}).value().name, "A,B");  // Unchanged: not asked again.
  // Still the two messages of the dialog before, so no question was added.
  EXPECT_EQ(messages.size(), 2u);
}

class NetLabelTest : public SchematicTest {};

TEST_F(NetLabelTest, AnEmptyNameRemovesTheLabelAsOneStep) {
  OpenSheet(kDivider);
  ExpectDialog("Net Name", [](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text("Net name"), "OUT");
    dialog.Choose("Port Type:", "Output");
    dialog.Ok();
  });
  EditNetLabel(Doc(), 2);
  EXPECT_EQ(Sheet().flags[2].ioKind, IoKind::kOut);
  ExpectDialog("Net Name", [](DialogDriver& dialog) {
    dialog.SetText("Net name", "");
    dialog.Ok();
  });
  EditNetLabel(Doc(), 2);
  EXPECT_EQ(Sheet().flags.size(), 2u);
  // One undo brings back the label with its output port, so the earlier change of port type is a
  // step of its own.
  Doc().Undo();
  EXPECT_EQ(Sheet().flags.size(), 3u);
  EXPECT_EQ(Sheet().flags[2].ioKind, IoKind::kOut);
}

}  // namespace
}  // namespace orvane
