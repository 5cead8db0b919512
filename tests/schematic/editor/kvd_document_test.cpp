/*
 * Opens schematics of another format, one binary and two as text, and checks what becomes of them.
 * The two dividers turn into ordinary sheets that can be edited and simulated, and saving the
 * binary one moves the document to a new text file beside the source. A file with a damaged
 * version line is refused with a message. Answers to questions are queued before the command that
 * asks them.
 */
#include <gmock/gmock.h>

#include "schematic/kit/kvd_files.h"
#include "schematic/kit/kvd_text_files.h"
#include "schematic/kit/private_library.h"
#include "schematic/kit/schematic_test.h"
#include "support/first_value.h"

namespace orvane {
namespace {

using testing::HasSubstr;

using DesignEnvironmentDocument = SchematicTest;

// Follows one document through opening, running, a refused save and an accepted one. The order
// matters, as the second save relies on the edit that the first left unsaved.
TEST_F(DesignEnvironmentDocument, ABinaryDividerOpensRunsAndIsSavedAsOneOfOurs) {
  const std::string bytes = kvd::DividerSchematic('v').Bytes();
  ASSERT_TRUE(Open(folder.Write("divider.sch", bytes)));
  ProcessEvents();
  EXPECT_EQ(Sheet().instances.size(), 3u);
  RunOperatingPoint();
  // The run leaves its results beside the schematic under the same base name. The value is 10 * 3
  // / (1 + 3) for a divider of 1k and 3k at 10 V.
  EXPECT_NEAR(FirstValueOf(folder.PathOf("divider.raw"), "V(out)"), 7.5, 1e-9);

  // Makes the document modified. The text is no directive, so the saved file shows it with a
  // leading semicolon.
  Doc().Edit([](SchematicSheet& sheet) { sheet.texts.push_back({.anchor = {0, 320}, .text = "checked"}); });
  // Save writes it beside, as text, without asking for a name, and the document follows; a file that it would
  // replace is only replaced when the user agrees.
  folder.Write("divider.asc", "precious");
  AnswerNextQuestion(Answer::kNo);
  Execute(cmd::kSave);
  EXPECT_EQ(folder.Read("divider.asc"), "precious");
  EXPECT_EQ(Sheet().path, folder.PathOf("divider.sch"));
  // After a refusal the file, the path and the modified state all have to stay as they were, so
  // that nothing is lost.
  EXPECT_TRUE(Doc().IsModified());

  AnswerNextQuestion(Answer::kYes);
  Execute(cmd::kSave);
  // The source must keep its bytes even after a successful save.
  EXPECT_EQ(folder.Read("divider.sch"), bytes);
  EXPECT_THAT(folder.Read("divider.asc"), HasSubstr(";checked"));
  EXPECT_EQ(Sheet().path, folder.PathOf("divider.asc"));
  EXPECT_EQ(Doc().Path(), folder.PathOf("divider.asc"));
  EXPECT_FALSE(Doc().IsModified());
  EXPECT_THAT(messages, testing::ElementsAre(HasSubstr("divider.asc already exists"),
                                             HasSubstr("divider.asc already exists")));
}

TEST_F(DesignEnvironmentDocument, ATextDividerShowsItsTranslatedSymbolsAndRuns) {
  // Lives until the end of the test and comes before the file is opened, so the user library in
  // force is the one in the test's folder.
  const PrivateUserLibrary library(folder.PathOf("data"));
  folder.Write("parts.slb", kvd::kPartsLibrary);
  ASSERT_TRUE(Open(folder.Write("divider.sch", kvd::kDividerText)));
  ProcessEvents();
  ASSERT_EQ(Sheet().instances.size(), 3u);
  // A part whose symbol was not found would have a null pointer and could still be counted above.
  for (const SchSymbolInst& instance : Sheet().instances) EXPECT_NE(instance.symbol, nullptr);
  EXPECT_THAT(messages, testing::IsEmpty());
  // Its texts are notes: the analysis is the user's to add.
  Doc().Edit([](SchematicSheet& sheet) {
    sheet.texts.push_back({.anchor = {0, 320}, .isDirective = true, .text = ".op"});
  });
  RunOperatingPoint();
  EXPECT_NEAR(FirstValueOf(folder.PathOf("divider.raw"), "V(out)"), 7.5, 1e-9);
}

TEST_F(DesignEnvironmentDocument, ADamagedVersionLineIsReportedAndOpensNothing) {
  // The version is a readable number but far too large, so the check is on its range and not on
  // its form.
  EXPECT_FALSE(Open(folder.Write("damaged.sch", "*version 1e12 2\n@parts\npart 1 res 0 0 h\n")));
  EXPECT_THAT(messages, testing::ElementsAre(HasSubstr("The version on its first line is out of range.")));
}

}  // namespace
}  // namespace orvane
