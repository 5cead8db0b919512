/*
 * Runs the uninstall steps and the desktop registration on real files in a scratch folder and
 * checks what is left on disk. The first tests take the parts of an uninstall one at a time: a
 * folder is checked, its launcher list is read, launchers are removed and a tree is deleted. The
 * DesktopTest fixture then registers the program's file kinds below a data home of its own,
 * inspects the written files and takes the registration back. Some tests change the environment or
 * the working folder, which the whole process shares, so the order of changing, checking and
 * restoring matters in them.
 */
#include "update/uninstall.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <gmock/gmock.h>
#include <map>
#include <optional>

#include "foundation/format.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "support/recorded_messages.h"
#include "support/scratch_folder.h"
#include "update/desktop_integration.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

// The result of CheckUninstallFolder is true for a folder that may be deleted and carries a
// message otherwise. The same folder is tried again after each change, so each answer has one
// cause: the marker file is absent, then present, then the home folder lies inside.
TEST(Uninstall, OnlyAMarkedFolderThatHoldsNoHomeIsDeleted) {
  ScratchFolder scratch;
  scratch.Write("install/zorb3", "x");
  EXPECT_THAT(CheckUninstallFolder(scratch.PathOf("install")).Message(), HasSubstr("no installation"));
  // The marker counts by being there: a lone comment line without any launcher entry is enough.
  scratch.Write("install/uninstall.info", "; made by the installer\n");
  EXPECT_TRUE(CheckUninstallFolder(scratch.PathOf("install")));
  // A trailing slash names the same folder and must not change the answer.
  EXPECT_TRUE(CheckUninstallFolder(scratch.PathOf("install/")));

  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // The marker is still in place, so the refusal that follows can come from nothing but the home
  // folder inside.
  setenv("HOME", scratch.PathOf("install/home").c_str(), 1);
  fs::create_directory(scratch.PathOf("install/home"));
  EXPECT_THAT(CheckUninstallFolder(scratch.PathOf("install")).Message(), HasSubstr("holds the home folder"));
  setenv("HOME", home.c_str(), 1);
  // The last entry is /usr once its dots are resolved, so a check of the text as given would not
  // recognise it.
  for (const char* system : {"/", "/usr", "/usr/local/bin", "/tmp", "/tmp/../usr"}) {
    EXPECT_FALSE(CheckUninstallFolder(system)) << system;
  }
  // A link that leads there is judged by where it leads.
  fs::create_directory_symlink("/usr", scratch.PathOf("usr"));
  EXPECT_FALSE(CheckUninstallFolder(scratch.PathOf("usr")));
}

// The tree holds the two things that make deletion hard: entries without write permission, and
// links that lead out of it. The first must not stop the deletion, and the second must not carry
// it outside.
TEST(Uninstall, EmptiesTheTreeAndSparesWhatLinksPointTo) {
  ScratchFolder scratch;
  const std::string outside = scratch.Write("outside/keep.txt", "mine");
  scratch.Write("install/uninstall.info", "");
  scratch.Write("install/lib/sub/a.lib", "x");
  const std::string readOnly = scratch.Write("install/lib/sym/ro.asy", "x");
  chmod(readOnly.c_str(), 0444);
  // Deleting a file takes write permission on its folder, not on the file. With mode 0555 an
  // ordinary user cannot unlink ro.asy until the folder's mode is changed, so this folder is the
  // real obstacle. It is locked last, because the file has to be written into it first.
  chmod(scratch.PathOf("install/lib/sym").c_str(), 0555);
  // One link leads to the outside folder and the next straight to the file in it. Entering the
  // first during the walk would delete keep.txt, which is read back below.
  fs::create_directory_symlink(scratch.PathOf("outside"), scratch.PathOf("install/lib/linked"));
  fs::create_symlink(outside, scratch.PathOf("install/keep-link.txt"));

  std::vector<std::string> lines;
  // Both pauses are left empty, which DeleteTree has to accept.
  DeleteTree(scratch.PathOf("install"),
                         {.status = [&](const std::string& line) { lines.push_back(line); },
                          .filePause = {},
                          .folderPause = {}});
  EXPECT_FALSE(fs::exists(scratch.PathOf("install")));
  EXPECT_EQ(scratch.Read("outside/keep.txt"), "mine");
  // A link to a folder is reported with "Deleting:", a real folder with "Removing:". The word
  // shows that the link was taken as an entry of its own and not as a folder to empty.
  EXPECT_THAT(lines, testing::Contains("Deleting: " + scratch.PathOf("install/lib/linked")));
  EXPECT_THAT(lines, testing::Contains("Removing: " + scratch.PathOf("install/lib/sym")));
}

// RemoveShortcut goes by the program that a launcher's Exec line starts, so the files differ
// mainly in that line. The path in quotes with a field code after it and the bare path are the
// program's own and go; the other files stay.
TEST(Uninstall, TakesTenLaunchersAndDeletesOnlyItsOwn) {
  ScratchFolder scratch;
  // The key is matched with its capital letter: if this line counted, it would be the first link
  // in place of l0.
  std::string info = "link:/lower/case\n";
  // Twelve entries, l0 to l11, stand against a limit of ten, so the list ends before the last two.
  for (int i = 0; i < 12; ++i) info += Format("Link:%s\n", scratch.PathOf(Format("menu/l%d.desktop", i)));
  scratch.Write("install/uninstall.info", info);
  const std::vector<std::string> links = ReadUninstallLinks(scratch.PathOf("install"));
  ASSERT_EQ(links.size(), 10u);
  EXPECT_EQ(links.front(), scratch.PathOf("menu/l0.desktop"));

  const std::string executable = scratch.PathOf("install/zorb3");
  const std::string ours = scratch.Write("menu/l0.desktop", "[Desktop Entry]\nExec=\"" + executable + "\" %F\n");
  const std::string plain = scratch.Write("menu/l2.desktop", "[Desktop Entry]\nExec=" + executable + "\n");
  const std::string theirs = scratch.Write("menu/l1.desktop", "[Desktop Entry]\nExec=/usr/bin/other\n");
  // The program's path as a part of another's, or as an argument of another program.
  const std::string longer = scratch.Write("menu/l3.desktop", "[Desktop Entry]\nExec=\"" + executable + "-old\"\n");
  const std::string argument =
      scratch.Write("menu/l4.desktop", "[Desktop Entry]\nExec=/usr/bin/other " + executable + "\n");
  // The path is in the text, but the name does not end in .desktop and there is no [Desktop Entry]
  // group, so the file is kept.
  const std::string document = scratch.Write("menu/notes.txt", "Exec=" + executable);
  for (const std::string& path : {ours, plain, theirs, longer, argument, document}) {
    // The result is true for a file that was left alone too, so it does not tell whether anything
    // was deleted; the files themselves are looked at below.
    EXPECT_TRUE(RemoveShortcut(path, executable));
  }
  EXPECT_FALSE(fs::exists(ours));
  EXPECT_FALSE(fs::exists(plain));
  for (const std::string& path : {theirs, longer, argument, document}) EXPECT_TRUE(fs::exists(path)) << path;
}

// The installer's relative paths are relative to the installation, wherever the program was started.
TEST(Uninstall, ARelativeLauncherPathIsTakenInTheInstallation) {
  ScratchFolder scratch;
  scratch.Write("install/uninstall.info", "Link:menu/orvane.desktop\nLink:/abs/x.desktop\n");
  const fs::path working = fs::current_path();
  // A file with the same relative name waits in the working folder, so a path resolved from there
  // would lead to an existing file and still be the wrong one.
  scratch.Write("elsewhere/menu/orvane.desktop", "[Desktop Entry]\n");
  fs::current_path(scratch.PathOf("elsewhere"));
  EXPECT_THAT(ReadUninstallLinks(scratch.PathOf("install")),
              ElementsAre(scratch.PathOf("install/menu/orvane.desktop"), "/abs/x.desktop"));
  // The check above is an EXPECT, which goes on after a failure, so this line is reached and later
  // tests keep their working folder.
  fs::current_path(working);
}

// Each test gets an installation with one program file and a data home, both in the scratch
// folder, which keeps the registration away from the user's own desktop files. The two helpers ask
// the desktop's command line tools what they make of the written files, as a second reader beside
// the code under test.
class DesktopTest : public testing::Test {
 protected:
  DesktopTest() {
    scratch.Write("install/zorb3", "x");
    desktop.dataHome = scratch.PathOf("data");
    desktop.executable = scratch.PathOf("install/zorb3");
    desktop.installFolder = scratch.PathOf("install");
    // The icon's text repeats the name it was asked for, so a test can read that name from the
    // written file.
    desktop.iconSvg = [](std::string_view name) { return Format("<svg><!-- %s --></svg>", name); };
  }

  // What the desktop's own tool says opens a kind of file; empty where that tool is missing.
  std::optional<std::string> DefaultFor(const std::string& mimeType) const {
    // A missing tool gives nullopt, which keeps it apart from a tool that ran and printed nothing.
    if (system("command -v xdg-mime >/dev/null 2>&1") != 0) return std::nullopt;
    // The config and none folders are not filled by any test here, so the defaults of the machine
    // cannot answer in place of the registration.
    const std::string command = Format("env XDG_DATA_HOME='%s' XDG_CONFIG_HOME='%s' XDG_DATA_DIRS='%s' xdg-mime query default %s",
                                       desktop.dataHome, scratch.PathOf("config"), scratch.PathOf("none"), mimeType);
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      // The variable is an int because EOF has to be told apart from the byte 0xFF.
      for (int c; (c = fgetc(pipe)) != EOF;) output += static_cast<char>(c);
      pclose(pipe);
    }
    return std::string(TrimBlanks(output));
  }

  // The kind of file that the desktop's own tool sees, with the given folder as the system's database; empty where
  // the tools are missing.
  std::string KindOf(const std::string& path, const std::string& systemData) const {
    if (system("command -v gio >/dev/null 2>&1 && command -v update-mime-database >/dev/null 2>&1") != 0) return {};
    // The desktop reads the compiled database and not the XML packages, so the system's folder is
    // compiled first. The data home is not compiled here: the program's kinds show up only if the
    // registration has seen to that itself.
    EXPECT_EQ(system(Format("update-mime-database '%s/mime' >/dev/null 2>&1", systemData).c_str()), 0);
    const std::string command =
        Format("env XDG_DATA_HOME='%s' XDG_DATA_DIRS='%s' GIO_USE_VFS=local gio info -a standard::content-type '%s'",
               desktop.dataHome, systemData, path);
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      for (int c; (c = fgetc(pipe)) != EOF;) output += static_cast<char>(c);
      pclose(pipe);
    }
    const size_t kind = output.find("content-type: ");
    // The label "content-type: " is 14 characters long, so the value starts 14 places after the
    // match. The question mark means that the tools ran but named no kind; it fails a comparison,
    // where an empty result makes the caller skip.
    return kind == std::string::npos ? "?" : std::string(TrimBlanks(output.substr(kind + 14)));
  }

  ScratchFolder scratch;
  DesktopIntegration desktop;
};

// Without a home, nothing lands in the working folder in its place.
TEST_F(DesktopTest, WithoutAHomeNothingIsRegistered) {
  // A variable that was not set is kept as nullopt, so that it is unset again at the end and not
  // set to an empty text.
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
    const char* value = std::getenv(name);
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  const fs::path working = fs::current_path();
  // Whatever is written to a relative path from now on lands in the scratch folder, where the last
  // two checks look for it.
  fs::current_path(scratch.Path());
  for (const char* home : {"", "relative/home"}) {
    // By the desktop's rules this variable goes before HOME, so it has to be gone for HOME to
    // count.
    unsetenv("XDG_DATA_HOME");
    if (*home) {
      setenv("HOME", home, 1);
    } else {
      unsetenv("HOME");
    }
    // Asked anew in each pass, after the environment is set: first with no HOME at all, then with
    // one that has no leading slash and would mean another place from each working folder.
    desktop.dataHome = DesktopDataHome();
    EXPECT_FALSE(RegisterFileTypes(desktop)) << home;
    UnregisterFileTypes(desktop.dataHome, desktop.installFolder);
  }
  fs::current_path(working);
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  EXPECT_FALSE(fs::exists(scratch.PathOf(".local")));
  EXPECT_FALSE(fs::exists(scratch.PathOf("relative")));
}

// The desktop's own database takes *.asc for plain text; a schematic is still the program's.
TEST_F(DesktopTest, ItsDocumentsAreItsOwnWhereTheSystemNamesTheirExtensionsOtherwise) {
  // Serves as the system's database. Its claim on *.asc competes with the one in the user's data
  // home, and the user's has to win.
  scratch.Write("system/mime/packages/system.xml",
                "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                "  <mime-type type=\"text/plain\"><glob pattern=\"*.asc\"/><glob pattern=\"*.txt\"/></mime-type>\n"
                "</mime-info>\n");
  const std::string schematic = scratch.Write("work/amplifier.asc", "Version 4\nSHEET 1 880 680\n");
  // Begins with the same line as the schematic, which shows that the program claims its documents
  // by extension and does not take a text file that merely starts alike.
  const std::string notes = scratch.Write("work/notes.txt", "Version 4\n");
  ASSERT_TRUE(RegisterFileTypes(desktop));
  const std::string kind = KindOf(schematic, scratch.PathOf("system"));
  if (kind.empty()) GTEST_SKIP() << "The desktop's tools are not installed";
  EXPECT_EQ(kind, "application/x-orvane-schematic");
  EXPECT_EQ(KindOf(notes, scratch.PathOf("system")), "text/plain");
}

// The list of default programs is the user's: only the lines of the program's kinds change.
TEST_F(DesktopTest, TheUsersListOfDefaultProgramsKeepsAllElse) {
  // Has one of each thing that must survive: comments in both styles, blank lines, other groups, a
  // symbol default that names another program, and netlists taken away from this one. Schematics
  // have no line yet and get one.
  const std::string users =
      "# Mine.\n[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
      "text/html=browser.desktop\n; Another note.\napplication/x-orvane-symbol=drawer.desktop;\n\n"
      "[Removed Associations]\ntext/x-orvane-netlist=orvane.desktop;\n";
  scratch.Write("data/applications/mimeapps.list", users);
  ASSERT_TRUE(RegisterFileTypes(desktop));
  const std::string registered = scratch.Read("data/applications/mimeapps.list");
  // New lines go to the end of the existing group, before its blank line. The symbol line with
  // drawer.desktop is neither replaced nor repeated.
  EXPECT_THAT(registered, testing::StartsWith("# Mine.\n[Added Associations]\ntext/plain=editor.desktop;\n\n"
                                              "[Default Applications]\ntext/html=browser.desktop\n; Another note.\n"
                                              "application/x-orvane-symbol=drawer.desktop;\n"
                                              "application/x-orvane-schematic=orvane.desktop;\n"));
  EXPECT_THAT(registered, testing::EndsWith("application/x-orvane-resistors=orvane.desktop;\n\n[Removed Associations]\n"
                                            "text/x-orvane-netlist=orvane.desktop;\n"));
  // The user took netlists away from the program: they are not given back to it.
  EXPECT_EQ(registered.find("text/x-orvane-netlist="), registered.rfind("text/x-orvane-netlist="));
  UnregisterFileTypes(desktop.dataHome, desktop.installFolder);
  // The file is the same to the byte. The removed netlist line stays although it names
  // orvane.desktop, so lines are not dropped for that name alone.
  EXPECT_EQ(scratch.Read("data/applications/mimeapps.list"), users);
}

// A folder's name is the user's text: in the entry it is escaped, so that it can add no line of its own.
TEST_F(DesktopTest, AFolderNameAddsNoLineToTheEntry) {
  // Written as it is, this text would put a second Exec line into the entry, one that starts a
  // shell.
  const std::string folder = scratch.PathOf("inst\nExec=sh -c 'touch $HOME/owned'\nX");
  scratch.Write(FileNameOf(folder) + "/zorb3", "x");
  desktop.installFolder = folder;
  desktop.executable = folder + "/zorb3";
  ASSERT_TRUE(RegisterFileTypes(desktop));
  const std::string entry = scratch.Read("data/applications/orvane.desktop");
  // The views point into entry, which has to outlive them.
  std::vector<std::string_view> execs;
  for (std::string_view line : SplitLines(entry)) {
    if (line.starts_with("Exec=")) execs.push_back(line);
  }
  ASSERT_EQ(execs.size(), 1u) << entry;
  // Skips the five characters of "Exec=" and undoes the escapes, which must give the exact path
  // back, line breaks included.
  EXPECT_EQ(ProgramOfExec(execs[0].substr(5)), desktop.executable);
  // Each line break becomes a backslash and an n, so the value stays on one line. It has to decode
  // to the same folder, or the next call would take the entry for another installation's.
  EXPECT_THAT(entry, HasSubstr("X-Orvane-Installation=" + ReplaceAll(folder, "\n", "\\n") + "\n"));
  EXPECT_FALSE(RegisterFileTypes(desktop));  // Read back as the same installation.
  UnregisterFileTypes(desktop.dataHome, desktop.installFolder);
  EXPECT_FALSE(fs::exists(scratch.PathOf("data/applications/orvane.desktop")));

  // A control character that the entry has no escape for, or a name that is no UTF-8: not registered, and said so.
  for (const std::string name : {"inst\x01X", "inst\xFF"}) {
    // Made anew in each pass, so the one message expected belongs to this name. The hex escape in
    // the first name ends before the X, which is no hex digit, so its byte is 0x01.
    RecordedMessages messages;
    desktop.installFolder = scratch.PathOf(name);
    desktop.executable = desktop.installFolder + "/zorb3";
    EXPECT_FALSE(RegisterFileTypes(desktop));
    EXPECT_THAT(messages.texts, ElementsAre(HasSubstr("is not registered with the desktop")));
    EXPECT_FALSE(fs::exists(scratch.PathOf("data/applications/orvane.desktop")));
    EXPECT_FALSE(fs::exists(scratch.PathOf("data/mime/packages/orvane.xml")));
  }
}

// Follows one registration through its life: made, repeated, contested by a second installation
// and taken back. Each stage works on the files that the one before left, so the blocks cannot be
// reordered. RegisterFileTypes returns true where it registered something and false where it left
// things as they were.
TEST_F(DesktopTest, RegistersTheLauncherTheKindsAndTheirIconsAndTakesThemBack) {
  scratch.Write("data/applications/mimeapps.list", "[Default Applications]\ntext/x-orvane-diodes=editor.desktop;\n"
                                                   "text/plain=editor.desktop;\n");
  ASSERT_TRUE(RegisterFileTypes(desktop));
  EXPECT_FALSE(RegisterFileTypes(desktop));  // All in place already.

  const std::string entry = scratch.Read("data/applications/orvane.desktop");
  EXPECT_THAT(entry, HasSubstr("Exec=\"" + desktop.executable + "\" %f\n"));
  EXPECT_THAT(entry, HasSubstr("MimeType=application/x-orvane-schematic;"));
  EXPECT_THAT(scratch.Read("data/mime/packages/orvane.xml"), HasSubstr("<glob pattern=\"*.raw\""));
  // The file is named after the kind, with its slash turned into a hyphen, while the icon itself
  // is asked for by the short name schematic.
  EXPECT_EQ(scratch.Read("data/icons/hicolor/scalable/mimetypes/application-x-orvane-schematic.svg"),
            "<svg><!-- schematic --></svg>");
  EXPECT_TRUE(fs::exists(scratch.PathOf("data/icons/hicolor/scalable/apps/orvane.svg")));

  const IniFile defaults = IniFile::Load(scratch.PathOf("data/applications/mimeapps.list"));
  // The list ends a value with a semicolon and Get returns it as it stands; the answer of the
  // desktop's tool below has none.
  EXPECT_EQ(defaults.Get("Default Applications", "application/x-orvane-schematic"), "orvane.desktop;");
  EXPECT_EQ(defaults.Get("Default Applications", "text/x-orvane-diodes"), "editor.desktop;");  // The user's choice.
  for (const char* type : {"application/x-orvane-schematic", "application/x-orvane-symbol",
                           "application/x-orvane-waveform", "text/x-orvane-netlist"}) {
    if (const auto chosen = DefaultFor(type)) {
      EXPECT_EQ(*chosen, "orvane.desktop") << type;
    }
  }

  // Another installation leaves them to this one while it is there, and takes them once it is gone.
  DesktopIntegration other = desktop;
  // No program file is written for this second installation, so it exists as a path alone, which
  // matters when the first one returns.
  other.installFolder = scratch.PathOf("other");
  other.executable = scratch.PathOf("other/zorb3");
  EXPECT_FALSE(RegisterFileTypes(other));
  // The entry still names install/zorb3, which the move takes away, so the second installation may
  // now replace it.
  fs::rename(scratch.PathOf("install"), scratch.PathOf("moved"));
  EXPECT_TRUE(RegisterFileTypes(other));
  EXPECT_THAT(scratch.Read("data/applications/orvane.desktop"), HasSubstr(other.executable));
  fs::rename(scratch.PathOf("moved"), scratch.PathOf("install"));
  // The entry now names other/zorb3, a file that does not exist, so the first installation gets it
  // back in the same way.
  EXPECT_TRUE(RegisterFileTypes(desktop));

  // Another installation leaves them alone at its uninstall; this one takes them all back.
  UnregisterFileTypes(desktop.dataHome, scratch.PathOf("elsewhere"));
  EXPECT_TRUE(fs::exists(scratch.PathOf("data/applications/orvane.desktop")));
  UnregisterFileTypes(desktop.dataHome, desktop.installFolder);
  for (const char* path : {"data/applications/orvane.desktop", "data/mime/packages/orvane.xml",
                           "data/icons/hicolor/scalable/apps/orvane.svg",
                           "data/icons/hicolor/scalable/mimetypes/text-x-orvane-netlist.svg"}) {
    EXPECT_FALSE(fs::exists(scratch.PathOf(path))) << path;
  }
  EXPECT_EQ(scratch.Read("data/applications/mimeapps.list"),
            "[Default Applications]\ntext/x-orvane-diodes=editor.desktop;\ntext/plain=editor.desktop;\n");
  // An empty optional differs from the text as well, so this holds where the tool is missing.
  EXPECT_NE(DefaultFor("application/x-orvane-schematic"), "orvane.desktop");
}

}  // namespace
}  // namespace orvane
