#include <gmock/gmock.h>

#include "foundation/text.h"
#include "schematic/attributes/attr_expansion.h"
#include "schematic/attributes/attr_help.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/instance.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_file.h"
#include "schematic/files/window_placement.h"
#include "settings/settings.h"
#include "support/recorded_messages.h"

namespace orvane {
namespace {

using enum Justification;
using testing::AllOf;
using testing::HasSubstr;

TEST(AttributeRegistry, KeepsTheLaterOfTwoDefinitions) {
  const std::string inventory = WriteAttributeInventory(AttrRegistry());
  const auto lines = SplitLines(inventory);
  ASSERT_EQ(lines.size(), 187U);
  EXPECT_EQ(lines[2], "  2]   RefName = 2,2");
  EXPECT_TRUE(lines[186].starts_with("186]   ModelFile = -10001 ; A file"));

  const std::pair<const char*, int> names[] = {{"nc", 171}, {"DefSubstrate", 47}, {"SpiceStop", -1}, {"38", 38},
                                               {"038", -1}, {"14", -1},           {"10000", -1},     {"", -1}};
  for (const auto& [name, id] : names) EXPECT_EQ(AttrRegistry().AttrIdFromName(name), id) << name;
}

TEST(AttributeRegistry, ReportsAWellKnownNameThatLostItsId) {
  RecordedMessages messages;
  AttributeRegistry registry;
  registry.LoadBuiltinAttrDefinitions();
  for (const char* text : {"MyAttr = -3,,9 ; note", "Nothing = abc"}) registry.ParseAttrDefinition(text);
  registry.FinishAttributeRegistry();
  EXPECT_EQ(registry.AttrNameFromId(3), "MyAttr");
  EXPECT_EQ(registry.AttrWindowFromId(3), 9);
  EXPECT_EQ(registry.FindAttrDefinitionByName("Nothing"), nullptr);
  EXPECT_EQ(messages.texts, std::vector<std::string>{"Trouble inializing symbol\nattribute ID for \"Value\""});
}

// A project may add attributes and redefine the program's own, but a line that gives a built-in id to another name
// would strip that attribute from every part: it is refused, with its line, and the attribute keeps its id.
TEST(AttributeRegistry, AProjectLineTakesNoBuiltinIdFromItsAttribute) {
  RecordedMessages messages;
  AttributeRegistry registry;
  registry.LoadBuiltinAttrDefinitions();
  ReadSymAttrNamesSection(
      "[SymAttrNames]\nA0 = $*0\nvalue = $3,30 ; its own name\nWellTie = 600\n  Tub = 171\n[Other]\nB0 = 0\n", registry,
      "design.ini");
  DesignProject().ParseKvdIniSections("[Controls]\n[SymAttrNames]\nA8 = 8\n", &registry, "project.ini");
  registry.FinishAttributeRegistry();
  EXPECT_EQ(registry.AttrNameFromId(0), "InstName");
  EXPECT_EQ(registry.AttrNameFromId(8), "Prefix");
  EXPECT_EQ(registry.AttrNameFromId(171), "Nc");
  EXPECT_EQ(registry.AttrIdFromName("A0"), kNoAttrId);
  EXPECT_EQ(registry.AttrWindowFromId(3), 30);
  EXPECT_EQ(registry.AttrIdFromName("WellTie"), 600);
  EXPECT_THAT(messages.texts, testing::ElementsAre(AllOf(HasSubstr("Line 2 of \"design.ini\""), HasSubstr("A0 = $*0"),
                                                         HasSubstr("attribute InstName")),
                                                   AllOf(HasSubstr("Line 5 of \"design.ini\""), HasSubstr("Tub = 171")),
                                                   AllOf(HasSubstr("Line 3 of \"project.ini\""), HasSubstr("A8 = 8"))));
}

TEST(AttrList, ACopyIsNotChangedThroughItsSource) {
  AttrList source;
  source.SetValue(3, " 1k ");
  const AttrList copy = source;
  source.SetValue(3, "2k");
  source.SetWindow(3, {{1, 2}, kTop});
  EXPECT_EQ(copy.Value(3), "1k");
  EXPECT_FALSE(copy.IsWindowVisible(3));
}

TEST(InstanceAttributes, NetlistTextFallsBackToTheSymbolOnlyWithoutAValue) {
  const int value = AttrIds().value;
  SchSymbolInst instance;
  instance.symbol = Symbols().LookupSymbol("res", {});
  instance.attrs.SetWindow(value, {{}, kLeft});
  EXPECT_EQ(GetInstanceAttrNetlistText(instance, value), instance.symbol->attrs.Value(value));
  instance.attrs.SetValue(value, "");
  EXPECT_EQ(GetInstanceAttrNetlistText(instance, value), "");
  instance.attrs.SetValue(value, " 10µ  x");
  LiveSettings().noGreekMus = true;
  EXPECT_EQ(GetInstanceAttrNetlistText(instance, value), "10u x");
  LiveSettings().noGreekMus = false;

  const std::pair<const char*, const char*> suffixes[] = {
      {"10M", "10m"}, {"10MEG", "10MEG"}, {"2U2", "2µ2"}, {"P", "P"}};
  for (const auto& [written, proper] : suffixes) {
    instance.attrs.SetValue(value, written);
    NormalizeValueSuffix(instance);
    EXPECT_EQ(instance.attrs.Value(value), proper);
  }
}

TEST(AttributeExpansion, ReplacesReferencesAndEvaluatesArithmetic) {
  AttrList instance;
  AttrList symbol;
  instance.SetValue(AttrRegistry().AttrIdFromName("Width"), "2");
  symbol.SetValue(AttrIds().spiceLine, "10u,#[Width]0u");
  const DesignProject project{.mode = DesignEnvironmentMode::kProject, .globalConstants = {{7, "VCC", "#35"}}};
  const std::pair<const char*, const char*> cases[] = {
      {"PULSE(0 1 (2*3))", "PULSE(0 1 6)"}, {"(#[Width]/3)", "0.667"},        {"@.#39\\2", "20u"},
      {"[a+b] (a+b)", "(a+b) (a+b)"},       {"$7 $[vcc] $[no]#999", "2 2 0"}, {"\"(1+2", "3"}};
  for (const auto& [text, expanded] : cases)
    EXPECT_EQ(EvaluateAttributeText(text, instance, symbol, project), expanded);
}

TEST(AttributeExpansion, SelfReferenceEndsWithOneMessage) {
  AttrList instance;
  instance.SetValue(AttrIds().value, "#3#3");
  const DesignProject project{.globalConstants = {{1, "twice", "$1$1"}}};
  for (const char* text : {"#3", "$1"}) {
    RecordedMessages messages;
    EvaluateAttributeText(text, instance, {}, project);
    ASSERT_EQ(messages.texts.size(), 1U);
    EXPECT_NE(messages.texts[0].find("Infinite recursion detected"), kNotFound);
  }
}

TEST(Orientation, JustificationsTurnWithTheSymbol) {
  const Justification stored[] = {kLeft, kRight, kTop, kBottom, kCenter, kVTop, kVBottom, kVRight, kVLeft, kVCenter};
  const std::pair<Orientation, std::vector<Justification>> rows[] = {
      {Orientation::kR90, {kVRight, kVLeft, kVBottom, kVTop, kVCenter, kTop, kBottom, kRight, kLeft, kCenter}},
      {Orientation::kM0, {kRight, kLeft, kTop, kBottom, kCenter, kVBottom, kVTop, kVRight, kVLeft, kVCenter}},
      {Orientation::kM270, {kVLeft, kVRight, kVBottom, kVTop, kVCenter, kBottom, kTop, kRight, kLeft, kCenter}}};
  for (const auto& [orientation, shown] : rows) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(OrientJustification(stored[i], orientation), shown[i]) << OrientationName(orientation) << i;
      EXPECT_EQ(UnorientJustification(shown[i], orientation), stored[i]);
    }
  }
}

TEST(Orientation, ComposingEqualsTransformingTwice) {
  const SheetPoint point{3, 7};
  for (int i = 0; i < kOrientationCount * kOrientationCount; ++i) {
    const auto first = static_cast<Orientation>(i / kOrientationCount);
    const auto then = static_cast<Orientation>(i % kOrientationCount);
    EXPECT_EQ(TransformPoint(ComposeOrientations(first, then), point),
              TransformPoint(then, TransformPoint(first, point)));
    EXPECT_EQ(InverseTransformPoint(first, TransformPoint(first, point)), point);
  }
}

class WindowPlacement : public testing::Test {
 protected:
  SchSymbolInst Turned(Orientation orientation) {
    SchSymbolInst instance;
    instance.transform.orientation = orientation;
    BindInstance(instance, symbol_);
    instance.attrs.SetValue(ids_.spiceLine, "tol=1");
    instance.attrs.SetWindow(ids_.spiceLine, {{}, kLeft});
    PlaceInstanceAttrWindows(instance);
    return instance;
  }

  std::vector<SheetPoint> Anchors(const SchSymbolInst& instance) const {
    std::vector<SheetPoint> anchors;
    for (const int id : {ids_.instName, ids_.value, ids_.spiceLine})
      anchors.push_back(instance.attrs.FindWindow(id)->anchor);
    return anchors;
  }

  const WellKnownAttrIds& ids_ = AttrIds();
  SymbolData symbol_ = ParseAsyText(
      "RECTANGLE Normal 0 32 32 80\nWINDOW 0 36 40 Left 2\nWINDOW 3 36 76 Left 2\nSYMATTR Value R\n"
      "PIN 16 16 NONE 0\nPIN 16 96 NONE 0\n",
      "r.asy");
};

TEST_F(WindowPlacement, TheNameStaysOnTop) {
  using Points = std::vector<SheetPoint>;
  EXPECT_EQ(Anchors(Turned(Orientation::kR90)), (Points{{0, 56}, {32, 56}, {53, 56}}));
  EXPECT_EQ(Anchors(Turned(Orientation::kR270)), (Points{{32, 56}, {0, 56}, {-21, 56}}));
  EXPECT_EQ(Anchors(Turned(Orientation::kR180)), (Points{{36, 76}, {36, 40}, {36, 19}}));
  symbol_.pins.clear();
  EXPECT_EQ(Anchors(Turned(Orientation::kR90)), (Points{{36, 40}, {36, 76}, {0, 0}}));
}

TEST_F(WindowPlacement, ANewTextGoesBelowTheLowest) {
  const SchSymbolInst edited = Turned(Orientation::kR0);
  SchSymbolInst before = edited;
  before.attrs.ClearValue(ids_.spiceLine);
  SchSymbolInst stacked = edited;
  EXPECT_TRUE(StackNewAttrWindows(before, stacked));
  EXPECT_EQ(Anchors(stacked).back(), (SheetPoint{36, 104}));
  EXPECT_FALSE(StackNewAttrWindows(SchSymbolInst(stacked), stacked));
}

}  // namespace
}  // namespace orvane
