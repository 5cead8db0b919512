/*
 * Checks how a library reference typed as free text becomes an include or library directive, first
 * through the plain functions and then through the dialog that edits such a text. The dialog works
 * on the caller's text object, and its result tells whether it was accepted or cancelled. It can
 * also open the named file in the text editor, for which the fixture registers the netlist
 * document type. The last test covers downloading a library into a folder.
 */
#include "schematic/editor/dialogs/library_text_dialog.h"

#include "platform/workspace.h"
#include "text/netlist/netlist_view.h"
#include "window_kit/window_test.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using enum LibraryTextKind;

TEST(LibraryText, BecomesADirectiveOfTheChosenKind) {
  const struct {
    const char* text;
    LibraryTextKind kind;
    const char* expected;
  } cases[] = {
      {"foo bar.lib", kInclude, ".inc \"foo bar.lib\""}, {"foo.lib", kLibrary, ".lib foo.lib"},
      {".lib foo.lib", kLibrary, ".lib foo.lib"},        {".lib  foo.lib", kInclude, ".inc foo.lib"},
      {".inc foo.lib", kComment, ".inc foo.lib"},
  };
  for (const auto& [text, kind, expected] : cases) EXPECT_EQ(AsLibraryDirective(text, kind), expected) << text;
  EXPECT_EQ(LibraryFileNameOf(".inc \"foo bar.lib\""), "foo bar.lib");
  // Either kind of quote is removed, and what follows the closing one is ignored.
  EXPECT_EQ(LibraryFileNameOf(".lib 'my.lib' x"), "my.lib");
  EXPECT_EQ(LibraryFileNameOf(".lib \"my.lib\" x"), "my.lib");
  EXPECT_EQ(LibraryFileNameOf("plain.lib"), "plain.lib");
}

class LibraryTextDialogTest : public WindowTest {
 protected:
  LibraryTextDialogTest() { Start({NetlistTemplate()}); }
};

TEST_F(LibraryTextDialogTest, AKindButtonConvertsTheText) {
  SchText text{.text = "foo bar.lib"};
  ExpectDialog(".lib/.inc Editor", [](DialogDriver& dialog) {
    // A text that is not a directive starts as a comment.
    EXPECT_TRUE(dialog.IsChecked("Comment"));
    dialog.Press("SPICE .inc directive");
    // The conversion shows in the dialog at once, before it is confirmed.
    EXPECT_EQ(dialog.Text("Text"), ".inc \"foo bar.lib\"");
    dialog.Choose("Justification:", "Right");
    dialog.Ok();
  });
  ASSERT_TRUE(EditLibraryText(text, folder.Path()));
  EXPECT_EQ(text.text, ".inc \"foo bar.lib\"");
  EXPECT_TRUE(text.isDirective);
  EXPECT_EQ(text.justification, Justification::kRight);

  ExpectDialog(".lib/.inc Editor", [](DialogDriver& dialog) {
    dialog.SetText("Text", "ab.lib");
    dialog.Press("SPICE .lib directive");
    // The dialog is closed by this press, so there must be no Ok after it.
    dialog.Press("SPICE .lib directive");  // A double click confirms.
    EXPECT_FALSE(dialog.IsOpen());
  });
  ASSERT_TRUE(EditLibraryText(text, folder.Path()));
  EXPECT_EQ(text.text, ".lib ab.lib");
}

TEST_F(LibraryTextDialogTest, OpenReportsAFileThatIsNotThere) {
  SchText text{.isDirective = true, .text = ".lib missing.lib"};
  ExpectDialog(".lib/.inc Editor", [](DialogDriver& dialog) {
    dialog.Press("Open");
    // A failed search leaves the dialog open, so the name can be corrected. It is the cancel below
    // that makes the call return false.
    EXPECT_TRUE(dialog.IsOpen());
    dialog.Cancel();
  });
  EXPECT_FALSE(EditLibraryText(text, folder.Path()));
  EXPECT_THAT(messages, ElementsAre("Couldn't find any hierarchical resolution of:  \"missing.lib\""));
}

TEST_F(LibraryTextDialogTest, OpenShowsTheLibraryInTheTextEditor) {
  const std::string library = folder.Write("my parts.lib", "* mine\n");
  SchText text{.isDirective = true, .text = ".inc \"my parts.lib\""};
  // When the file does open, the dialog closes by itself and counts as accepted, which is why
  // nothing is pressed after it.
  ExpectDialog(".lib/.inc Editor", [](DialogDriver& dialog) { dialog.Press("Open"); });
  EXPECT_TRUE(EditLibraryText(text, folder.Path()));
  const auto* opened =
      dynamic_cast<const CNetListDoc*>(TheWorkspace().FindTemplateDocument(DocumentKind::kNetlist, library));
  ASSERT_TRUE(opened);
  EXPECT_FALSE(opened->Lines().FirstLineIsTitle()) << "coloured as a library, whose first line is no title";

  // The document from the first round is still open, so the second attempt reports that and the
  // dialog stays.
  ExpectDialog(".lib/.inc Editor", [](DialogDriver& dialog) {
    dialog.Press("Open");
    EXPECT_TRUE(dialog.IsOpen());
    dialog.Cancel();
  });
  EXPECT_FALSE(EditLibraryText(text, folder.Path()));
  EXPECT_THAT(messages, ElementsAre("You already have \"" + library + "\" open"));
}

TEST_F(LibraryTextDialogTest, ADownloadAsksBeforeItReplacesAFile) {
  const std::string kept = folder.Write("parts.lib", "* mine\n");
  AnswerNextQuestion(Answer::kNo);
  // Backslashes are accepted in place of slashes, and the last piece becomes the file name. After
  // a No the existing file is kept, and its path is still returned as the one to use.
  EXPECT_EQ(DownloadLibrary("http:\\\\example.invalid\\models\\parts.lib", folder.Path()), kept);
  EXPECT_EQ(folder.Read("parts.lib"), "* mine\n");
  // An address that ends in a slash names no file, so there is no path to return.
  EXPECT_EQ(DownloadLibrary("http://example.invalid/models/", folder.Path()), std::nullopt);
  EXPECT_THAT(messages, ElementsAre(testing::HasSubstr("exists already"),
                                    "Trouble downloading \"http://example.invalid/models/\""));
}

}  // namespace
}  // namespace orvane
