#include <gmock/gmock.h>

#include "schematic/kit/kvd_files.h"
#include "schematic/kit/kvd_text_files.h"
#include "schematic/kit/schematic_test.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

using testing::HasSubstr;

class DesignEnvironmentDocument : public SchematicTest {
 protected:
  double OutputOf(const std::string& raw) const {
    const std::unique_ptr<CRawData> data = CRawData::Open(folder.PathOf(raw));
    if (!data) return -1;
    const std::size_t variable = data->FindVariable("V(out)").value();
    data->MarkNeeded(variable);
    data->LoadRawTraces();
    return data->Column(variable)[0];
  }
};

TEST_F(DesignEnvironmentDocument, ABinaryDividerOpensRunsAndIsSavedAsOneOfOurs) {
  const std::string bytes = kvd::DividerSchematic('v').Bytes();
  ASSERT_TRUE(Open(folder.Write("divider.sch", bytes)));
  ProcessEvents();
  EXPECT_EQ(Sheet().instances.size(), 3u);
  RunOperatingPoint();
  EXPECT_NEAR(OutputOf("divider.raw"), 7.5, 1e-9);

  Doc().Edit([](SchematicSheet& sheet) { sheet.texts.push_back({.anchor = {0, 320}, .text = "checked"}); });
  // Accepting the name that it came under saves it beside, as text.
  AnswerNextQuestion(Answer::kYes);
  ExpectFileDialog(folder.PathOf("divider.sch"));
  Execute(cmd::kSave);
  EXPECT_EQ(folder.Read("divider.sch"), bytes);
  EXPECT_THAT(folder.Read("divider.asc"), HasSubstr(";checked"));
  EXPECT_EQ(Sheet().path, folder.PathOf("divider.asc"));
}

TEST_F(DesignEnvironmentDocument, ATextDividerShowsItsTranslatedSymbolsAndRuns) {
  folder.Write("parts.slb", kvd::kPartsLibrary);
  ASSERT_TRUE(Open(folder.Write("divider.sch", kvd::kDividerText)));
  ProcessEvents();
  ASSERT_EQ(Sheet().instances.size(), 3u);
  for (const SchSymbolInst& instance : Sheet().instances) EXPECT_NE(instance.symbol, nullptr);
  EXPECT_THAT(messages, testing::IsEmpty());
  // Its texts are notes: the analysis is the user's to add.
  Doc().Edit([](SchematicSheet& sheet) {
    sheet.texts.push_back({.anchor = {0, 320}, .isDirective = true, .text = ".op"});
  });
  RunOperatingPoint();
  EXPECT_NEAR(OutputOf("divider.raw"), 7.5, 1e-9);
}

}  // namespace
}  // namespace orvane
