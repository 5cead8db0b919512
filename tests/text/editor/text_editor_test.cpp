/*
 * Checks the text editor from the bottom up: the colour class of a line, the store of lines with
 * its title rule, the reading and writing of files, and the editor that moves a caret and edits
 * the store. The editor works on a store it does not own, so the tests read results either from
 * the store or from the caret and selection. Undo and redo are checked by single cases and by long
 * random runs from fixed seeds. Positions are given as column first, then line, both from zero.
 */
#include "text/editor/text_editor.h"

#include <gmock/gmock.h>

#include <random>

#include "text/editor/line_store.h"
#include "text/editor/text_file.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using enum LineCharClass;

// Spreads the compact colouring over the line, giving one class for each byte of the text.
std::vector<LineCharClass> Classes(std::string_view text, bool title = false) {
  return ExpandClasses(ClassifyNetlistLine(text, title), static_cast<int>(text.size()));
}

// Where the class changes, as (column, class) pairs.
std::vector<std::pair<int, LineCharClass>> Runs(std::string_view text, bool title = false) {
  std::vector<std::pair<int, LineCharClass>> runs;
  const std::vector<LineCharClass> classes = Classes(text, title);
  for (int i = 0; i < static_cast<int>(classes.size()); ++i) {
    // The first column always opens a run, so a line with text has at least one and an empty line
    // has none.
    if (i == 0 || classes[i] != classes[i - 1]) runs.emplace_back(i, classes[i]);
  }
  return runs;
}

// In "R1 a b 1k ; x" the semicolon stands at column 10, where the comment begins. The prefix
// "*!Orvane: " is 10 characters long, and what follows it is coloured as a line of its own, but
// only if the prefix starts at column 0. A comma in front counts as a dot. A semicolon inside a
// comment line changes nothing.
TEST(LineClassesTest, EachLineIsColouredByItsFirstCharacterAndItsSemicolon) {
  using Run = std::pair<int, LineCharClass>;
  const struct {
    const char* text;
    std::vector<Run> runs;
  } cases[] = {
      {"R1 a b 1k ; x", {{0, kNormal}, {10, kComment}}},
      {".param x=1 ; note", {{0, kDotCommand}, {11, kComment}}},
      {"+ c d ;x", {{0, kContinuation}, {6, kComment}}},
      {"* a;b", {{0, kComment}}},
      {"   * x", {{0, kComment}}},
      {"  .tran 1m", {{0, kDotCommand}}},
      {",tran 1m", {{0, kDotCommand}}},
      {"*!Orvane: .step param r 1 2 1", {{0, kComment}, {10, kDotCommand}}},
      {"*!Orvane: R1 a b 1", {{0, kComment}, {10, kNormal}}},
      {"*!Orvane: * x", {{0, kComment}}},
      {" *!Orvane: .step", {{0, kComment}}},
  };
  for (const auto& [text, runs] : cases) EXPECT_EQ(Runs(text), runs) << text;
  EXPECT_TRUE(Classes("").empty());
}

TEST(LineClassesTest, OnlyLineZeroIsATitleAndOnlyWhileTheFlagSaysSo) {
  TextLineStore store;
  store.Assign({".tran 1m", ".tran 1m", ""});
  EXPECT_EQ(store.GetLineClasses(0), std::vector(8, kComment));
  EXPECT_EQ(store.GetLineClasses(1), std::vector(8, kDotCommand));
  store.SetFirstLineIsTitle(false);
  EXPECT_EQ(store.GetLineClasses(0), std::vector(8, kDotCommand));
  store.SetFirstLineIsTitle(true);
  store.InsertLine("* new title", 0);
  EXPECT_EQ(store.GetLineClasses(1), std::vector(8, kDotCommand));
  store.RemoveLine(0);
  EXPECT_EQ(store.GetLineClasses(0), std::vector(8, kComment));
  EXPECT_EQ(store.LongestLine(), 8);
  store.Clear();
  EXPECT_EQ(store.GetLineCount(), 1);
  EXPECT_EQ(store.LongestLine(), 0);
  EXPECT_EQ(store.GetLine(-1), "");
}

// CR LF is one break, while LF followed by CR is two and leaves an empty line between. The list
// ends with an empty line even if the file had no final break, and saving does not write that last
// line as an extra break. Trailing blanks stay in memory and are dropped on saving. The UTF-16 row
// passes its length of 12 because the bytes contain zeros, at which a plain C string would end.
TEST(TextFileTest, LinesEndAtEitherBreakAndSaveWithoutTrailingBlanks) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
    std::string saved;
  } cases[] = {
      {"a\r\nb  ", {"a", "b  ", ""}, "a\nb\n"},
      {"a\r\nb\r\n", {"a", "b", ""}, "a\nb\n"},
      {"a\nb", {"a", "b", ""}, "a\nb\n"},
      {"\na", {"", "a", ""}, "\na\n"},
      {"a\rb\n\rc", {"a", "b", "", "c", ""}, "a\nb\n\nc\n"},
      {"a\n \t", {"a", " \t", ""}, "a\n\n"},
      {"", {""}, ""},
      {std::string("\xFF\xFE"
                   "a\0b\0c\0\r\0\n\0",
                   12),
       {"abc", ""},
       "abc\n"},
  };
  for (const auto& [bytes, lines, saved] : cases) {
    const LoadedText loaded = SplitTextFile(bytes);
    EXPECT_EQ(loaded.lines, lines) << bytes;
    EXPECT_EQ(JoinTextLines(loaded.lines, TextEncoding::kUtf8), saved);
  }
}

TEST(TextFileTest, UnicodeFilesKeepTheirCharactersAndTheirEncoding) {
  // Two bytes of mark and eight characters of two bytes make 18. The literal is split where a
  // digit follows an escape: joined up, the 1 would be read as part of the hexadecimal or octal
  // number.
  const std::string utf16(
      "\xFF\xFE"
      "1\0\xB5\0F\0 \0"
      "1\0k\0\xA9\x03\n\0",
      18);
  const LoadedText loaded = SplitTextFile(utf16);
  EXPECT_THAT(loaded.lines, ElementsAre("1µF 1kΩ", ""));
  EXPECT_EQ(JoinTextLines(loaded.lines, loaded.encoding), utf16);
  // Without the second byte of the mark, 0xFF is an ordinary character. It becomes ÿ, which takes
  // two bytes in UTF-8, hence the substring of length 2.
  EXPECT_EQ(SplitTextFile("\xFF"
                          "ab")
                .lines.front()
                .substr(0, 2),
            "ÿ");
}

class TextEditorTest : public testing::Test {
 protected:
  // The caret goes back to the start because its old position may lie outside the new text. The
  // undo history is not cleared here, so a test that undoes everything must do that itself.
  void Load(std::vector<std::string> lines) {
    store.Assign(std::move(lines));
    editor.SetSelection({0, 0}, {0, 0});
  }
  std::vector<std::string> Text() const {
    std::vector<std::string> lines;
    for (int i = 0; i < store.GetLineCount(); ++i) lines.push_back(store.GetLine(i));
    return lines;
  }
  // Anchor and caret on the same spot make an empty selection.
  void Put(int column, int line) { editor.SetSelection({column, line}, {column, line}); }
  int CaretColumnAfter(std::string_view line, int column, CaretMove move) {
    Load({std::string(line)});
    Put(column, 0);
    // The second argument makes the caret go by words, the third extends the selection.
    editor.Move(move, true, false);
    return editor.Caret().column;
  }

  // Must stay declared above the editor, which is built from it, since members are initialized in
  // the order of their declaration.
  TextLineStore store;
  int changes = 0;
  TextEditor editor{store, [this] { ++changes; }};
};

// A move to the left passes blanks and then stops at the start of a word, so from the end of "foo
// " it reaches 0. A move to the right passes blanks and then stops at the end of the next word, so
// from 3 in "foo  bar" it reaches 8. Any other character is a stop of its own. At the end of a
// line the move goes just to the start of the next.
TEST_F(TextEditorTest, WordsAreLettersDigitsDotsColonsAndUnderscores) {
  EXPECT_EQ(CaretColumnAfter("a +", 3, CaretMove::kLeft), 2);
  EXPECT_EQ(CaretColumnAfter("foo bar", 7, CaretMove::kLeft), 4);
  EXPECT_EQ(CaretColumnAfter("foo ", 4, CaretMove::kLeft), 0);
  EXPECT_EQ(CaretColumnAfter("v1.n:x_2 (", 10, CaretMove::kLeft), 9);
  EXPECT_EQ(CaretColumnAfter("foo bar", 0, CaretMove::kRight), 3);
  EXPECT_EQ(CaretColumnAfter("foo  bar", 3, CaretMove::kRight), 8);
  EXPECT_EQ(CaretColumnAfter("(x", 0, CaretMove::kRight), 1);

  Load({"ab", "cd"});
  Put(2, 0);
  editor.Move(CaretMove::kRight, true, false);
  EXPECT_EQ(editor.Caret(), (TextPosition{0, 1}));

  Load({"x = V(out)"});
  editor.SelectWordAt({2, 0});
  EXPECT_EQ(editor.SelectedText(), "=");
  editor.SelectWordAt({7, 0});
  EXPECT_EQ(editor.SelectedText(), "out");
  // The caret is at the left end of a selected word, with the anchor at its right.
  EXPECT_EQ(editor.Caret(), (TextPosition{6, 0}));
}

// Moving down from column 6 leaves the caret at column 6 of "ab", beyond its text. Typing there
// appends directly after the b without filling the gap, so the caret is then at 3, and one step
// left gives 2.
TEST_F(TextEditorTest, TheCaretKeepsItsColumnOverShortLinesAndStopsAtTheEnds) {
  Load({"a long line", "ab", ""});
  Put(6, 0);
  editor.Move(CaretMove::kDown, false, false);
  EXPECT_EQ(editor.Caret(), (TextPosition{6, 1}));
  editor.Type("x", false);
  EXPECT_EQ(store.GetLine(1), "abx");
  editor.Move(CaretMove::kLeft, false, false);
  EXPECT_EQ(editor.Caret(), (TextPosition{2, 1}));
  Put(0, 2);
  editor.Move(CaretMove::kRight, false, false);
  EXPECT_EQ(editor.Caret(), (TextPosition{0, 2}));
  Put(0, 0);
  editor.Move(CaretMove::kLeft, false, false);
  EXPECT_EQ(editor.Caret(), (TextPosition{0, 0}));

  Load({"0123456", "0123456", "0123456"});
  Put(3, 0);
  // The anchor stays at column 3 of the first line. Down, down and up leave the caret on the
  // second line, so the selection shrinks again instead of keeping the third line.
  editor.Move(CaretMove::kDown, false, true);
  editor.Move(CaretMove::kDown, false, true);
  editor.Move(CaretMove::kUp, false, true);
  EXPECT_EQ(editor.SelectedText(), "3456\n012");
}

TEST_F(TextEditorTest, EditsJoinSplitAndReplaceAsTheKeysSay) {
  Load({"abcdef", ""});
  Put(3, 0);
  editor.Enter();
  EXPECT_THAT(Text(), ElementsAre("abc", "def", ""));
  editor.Backspace();
  EXPECT_THAT(Text(), ElementsAre("abcdef", ""));
  EXPECT_EQ(editor.Caret(), (TextPosition{3, 0}));
  // With true the character overwrites: X takes the place of d. At the end of the line there is
  // nothing to replace, so Y is appended.
  editor.Type("X", true);
  EXPECT_EQ(store.GetLine(0), "abcXef");
  Put(6, 0);
  editor.Type("Y", true);
  EXPECT_EQ(store.GetLine(0), "abcXefY");
  // A control character is ignored, not stored.
  editor.Type("\x07", false);
  EXPECT_EQ(store.GetLine(0), "abcXefY");

  Load({"1µ2", ""});
  Put(1, 0);
  // The µ is two bytes long, and one Delete has to remove both.
  editor.Delete();
  EXPECT_EQ(store.GetLine(0), "12");

  Load({"line one", "line two", ""});
  Put(5, 0);
  // The text before the caret joins the first pasted line, and the final break pushes the rest,
  // "one", onto a line of its own. The whole paste is one undo step.
  editor.Paste("A\r\nB\n");
  EXPECT_THAT(Text(), ElementsAre("line A", "B", "one", "line two", ""));
  EXPECT_EQ(editor.Caret(), (TextPosition{0, 2}));
  editor.Undo();
  EXPECT_THAT(Text(), ElementsAre("line one", "line two", ""));
  EXPECT_EQ(editor.Caret(), (TextPosition{5, 0}));
}

TEST_F(TextEditorTest, CutThenUndoRestoresTheTextAndTheSelection) {
  Load({"l0", "l1 abc", "l2", "l3", "l4 xyz", "l5", ""});
  editor.SetSelection({3, 1}, {2, 4});
  EXPECT_EQ(editor.SelectedText(), "abc\nl2\nl3\nl4");
  EXPECT_EQ(editor.Cut(), "abc\nl2\nl3\nl4");
  EXPECT_THAT(Text(), ElementsAre("l0", "l1  xyz", "l5", ""));
  editor.Undo();
  EXPECT_THAT(Text(), ElementsAre("l0", "l1 abc", "l2", "l3", "l4 xyz", "l5", ""));
  EXPECT_EQ(editor.Anchor(), (TextPosition{3, 1}));
  EXPECT_EQ(editor.Caret(), (TextPosition{2, 4}));
  EXPECT_TRUE(editor.CanRedo());
  editor.Type("q", false);
  EXPECT_FALSE(editor.CanRedo());
}

// Random edits, then all undone and all redone.
TEST_F(TextEditorTest, UndoingEverythingGivesTheFirstTextAndRedoingTheLast) {
  // Fixed seeds make a failure repeatable, and the seed is printed with it.
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    std::mt19937 random(seed);
    Load({"* title", "R1 a b 1k", "+ tc=1", ""});
    editor.ClearUndoHistory();
    const std::vector<std::string> first = Text();
    const auto pick = [&](int count) { return static_cast<int>(random() % count); };
    // Columns run up to two past the end of the line, so edits also start from a caret beyond the
    // text.
    const auto somewhere = [&] {
      const int line = pick(store.GetLineCount());
      return TextPosition{pick(static_cast<int>(store.GetLine(line).size()) + 3), line};
    };
    std::optional<TextPosition> firstCaret;
    for (int step = 0; step < 200; ++step) {
      const TextPosition at = somewhere();
      // About one step in three works on a selection, the others on a bare caret.
      editor.SetSelection(pick(3) == 0 ? somewhere() : at, at);
      const TextPosition before = editor.Caret();
      switch (pick(6)) {
        case 0: editor.Type(std::string(1, "abc ;+*\t"[pick(8)]), pick(4) == 0); break;
        case 1: editor.Enter(); break;
        case 2: editor.Delete(); break;
        case 3: editor.Backspace(); break;
        case 4: editor.Cut(); break;
        case 5: editor.Paste(pick(2) ? "x\ny" : "pasted"); break;
      }
      // A step that changes nothing, such as a cut without a selection, records no undo. The caret
      // to expect after undoing everything is therefore the one before the first step that did
      // record something.
      if (!firstCaret && editor.CanUndo()) firstCaret = before;
    }
    const std::vector<std::string> last = Text();
    const TextPosition lastCaret = editor.Caret();
    while (editor.CanUndo()) editor.Undo();
    EXPECT_EQ(Text(), first);
    EXPECT_EQ(editor.Caret(), firstCaret) << seed;
    while (editor.CanRedo()) editor.Redo();
    EXPECT_EQ(Text(), last);
    EXPECT_EQ(editor.Caret(), lastCaret) << seed;
  }
}

// From the start the matches end at columns 2 and 5. The third search finds nothing more and
// leaves the caret at the end of the text without a selection, which tells the user it has run
// out; the next search starts again from the top.
TEST_F(TextEditorTest, FindGoesForwardIgnoresCaseAndStartsAgainAtTheEnd) {
  Load({"Rx rX", "none", ""});
  const auto find = [&] {
    editor.FindNext("rx");
    return std::pair(editor.Caret(), editor.HasSelection());
  };
  EXPECT_EQ(find(), std::pair(TextPosition{2, 0}, true));
  EXPECT_EQ(find(), std::pair(TextPosition{5, 0}, true));
  EXPECT_EQ(find(), std::pair(TextPosition{0, 2}, false));
  EXPECT_EQ(find(), std::pair(TextPosition{2, 0}, true));
}

}  // namespace
}  // namespace orvane
