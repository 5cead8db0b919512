// The windows of the field update and of the uninstall.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/kit/app_test.h"
#include "foundation/format.h"
#include "app/windows/application.h"
#include "app/windows/field_update_dialog.h"
#include "app/windows/uninstall_dialog.h"
#include "support/loopback_server.h"
#include "update/desktop_integration.h"
#include "update/release_signature.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::HasSubstr;

// The seed is fixed, so each test signs with the same key and the public key stays the same from
// run to run.
constexpr const char* kSeed = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
// The installing and the generating dialog share this title, so one constant serves the
// expectations for both.
constexpr const char* kTitle = "Brennick Field Update Utility";

// Sets up a release in folder a, an older installation in folder b, and a local server that offers
// the release. An update run against them should turn b into a.
class FieldUpdateWindowTest : public AppTest {
 protected:
  FieldUpdateWindowTest() {
    // A variable that wasn't set gets no entry in the map. The destructor relies on this to tell
    // it from one with an empty value.
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) {
      if (const char* value = std::getenv(name)) previous_[name] = value;
    }
    setenv("XDG_RUNTIME_DIR", folder.PathOf("run").c_str(), 1);
    setenv("XDG_DATA_HOME", folder.PathOf("data").c_str(), 1);
    fs::create_directories(folder.PathOf("run"));
    const std::string key = folder.Write("release.key", kSeed);
    chmod(key.c_str(), 0600);
    SigningKey signing;
    EXPECT_TRUE(ReadSigningKey(key, signing));
    // The public half of the key that signs the release in Publish. The update checks against
    // these settings, so the two have to belong together.
    settings.updatePublicKey = signing.publicKey;
    settings.allowPlainHttpUpdates = true;
    settings.internetConnectionType = InternetConnectionType::kDirect;

    // The readme differs between the folders and the library file is missing from b, so an update
    // has one file to replace and one to add.
    folder.Write("a/readme.txt", "Release two.\n");
    folder.Write("a/lib/sub/big.lib", "* big\n" + std::string(3000, '*') + "\n");
    folder.Write("b/readme.txt", "Release one.\n");
    Publish();
  }

  // The server's /updates folder holds the generated tree.
  void Publish() {
    // The database is generated first, so that the files it adds to the folder are served too. The
    // replies hold the bytes as they are now: a file changed in a later is not offered until this
    // is called again. As an example, a/lib/sub/big.lib is served as /updates/lib/sub/big.lib.
    UpdateTransferState progress;
    EXPECT_TRUE(GenerateReleaseDatabase(folder.PathOf("a"), folder.PathOf("release.key"), settings, progress));
    std::map<std::string, std::string> replies;
    for (const auto& entry : fs::recursive_directory_iterator(folder.PathOf("a"))) {
      if (entry.is_regular_file()) {
        replies["/updates/" + fs::relative(entry.path(), folder.PathOf("a")).string()] =
            HttpResponse(200, *ReadFileBytes(entry.path()));
      }
    }
    server = std::make_unique<LoopbackServer>(replies);
    // Each call starts another server, so the address has to be taken from the new one.
    settings.updateSiteUrl = server->Url("/");
  }

  ~FieldUpdateWindowTest() override {
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) {
      if (previous_.contains(name)) {
        // Puts the environment back as it was, since it belongs to the whole test process and not
        // to this fixture.
        setenv(name, previous_[name].c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

  // Runs the whole update, including its question and its dialog, so answers and expected dialogs
  // must be set before the call. An empty text means that the update went through.
  WebUpdateResult Update() {
    return RunWebUpdate(settings, {.installFolder = folder.PathOf("b"), .userLibraryFolder = folder.PathOf("own")});
  }

  // Separate from LiveSettings(): the update and the generation get these passed in, whereas the
  // menus and the Control Panel use the live ones.
  Settings settings;
  std::unique_ptr<LoopbackServer> server;

 private:
  std::map<std::string, std::string> previous_;
};

TEST_F(FieldUpdateWindowTest, TheDialogShowsEachStageAndInstallsTheRelease) {
  StartApp();
  AnswerNextQuestion(Answer::kOk);
  ExpectDialog(kTitle, [](DialogDriver& dialog) {
    EXPECT_THAT(dialog.AllLabels(), HasSubstr("Getting update information from http://127.0.0.1:"));
    // The dialog has no button pressed here; it must close by itself when the work is done.
    EXPECT_TRUE(WaitFor([&] { return !dialog.IsOpen(); }));
  });
  EXPECT_EQ(Update().text, "");
  EXPECT_EQ(folder.Read("b/readme.txt"), "Release two.\n");
  EXPECT_EQ(folder.Read("b/lib/sub/big.lib"), folder.Read("a/lib/sub/big.lib"));

  AnswerNextQuestion(Answer::kOk);
  ExpectDialog(kTitle, [](DialogDriver& dialog) { EXPECT_TRUE(WaitFor([&] { return !dialog.IsOpen(); })); });
  // The first update made b equal to the release, so a second finds no work.
  EXPECT_EQ(Update().text, kNothingToUpdate);

  // Turned down at the first question, the update ends before its dialog opens, hence no
  // expectation for one. The text also differs from "Canceled by request", which a cancel in the
  // open dialog gives.
  AnswerNextQuestion(Answer::kCancel);
  EXPECT_EQ(Update().text, "Canceled");
}

TEST_F(FieldUpdateWindowTest, TheDialogShowsTheGenerationOfARelease) {
  StartApp();
  const std::string key = folder.PathOf("release.key");
  ExpectDialog(kTitle, [](DialogDriver& dialog) {
    EXPECT_THAT(dialog.AllLabels(), HasSubstr("Generating release database file..."));
    EXPECT_TRUE(WaitFor([&] { return !dialog.IsOpen(); }));
  });
  std::string publicKey;
  // The release is made from folder b this time, with the same key, so the public key returned
  // must be the one already in the settings.
  EXPECT_TRUE(GenerateReleaseDatabaseWithDialog(folder.PathOf("b"), key, settings, &publicKey));
  EXPECT_EQ(publicKey, settings.updatePublicKey);
  // The log writes its paths with a backslash, here as .\readme.txt.
  EXPECT_THAT(folder.Read("b/release.log"), HasSubstr(".\\readme.txt"));
  ReportReleaseGenerated(folder.PathOf("b"), publicKey);  // News, not a warning.
  EXPECT_THAT(messages.back(), HasSubstr("this public key: " + publicKey));
  EXPECT_TRUE(messageLooks.back().second);

  ExpectDialog(kTitle, [this](DialogDriver&) {
    // The answer has to be waiting before the key is pressed, since Escape raises the question at
    // once.
    AnswerNextQuestion(Answer::kYes);
    PressKey("ESC");
  });
  EXPECT_EQ(GenerateReleaseDatabaseWithDialog(folder.PathOf("b"), key, settings, &publicKey).Message(),
            "Canceled by request");
  EXPECT_THAT(messages, Contains("Really quit generating the database file?"));
}

// Escape asks as the Cancel button does; No goes on, Yes ends the update before anything is installed.
TEST_F(FieldUpdateWindowTest, EscapeIsCancel) {
  StartApp();
  AnswerNextQuestion(Answer::kOk);
  ExpectDialog(kTitle, [this](DialogDriver& dialog) {
    AnswerNextQuestion(Answer::kNo);
    PressKey("ESC");
    EXPECT_TRUE(dialog.IsOpen());
    AnswerNextQuestion(Answer::kYes);
    PressKey("ESC");
    EXPECT_FALSE(dialog.IsOpen());
  });
  EXPECT_EQ(Update().text, "Canceled by request");
  EXPECT_THAT(messages, Contains(HasSubstr("is not yet updated")));
  EXPECT_EQ(folder.Read("b/readme.txt"), "Release one.\n");
}

// The worker may put everything in place while the cancel's question waits for its answer: then the update is done,
// and the program must end for the helper, as after any update that replaced the executable.
TEST_F(FieldUpdateWindowTest, ACancelAfterTheFilesWentInPlaceReportsTheUpdate) {
  // The helper trundle is the same on both sides, while zorb3 holds "a" or "b". So the update has
  // to replace the executable, which is what makes a restart necessary.
  for (const char* side : {"a", "b"}) {
    chmod(folder.Write(std::string(side) + "/trundle", "#!/bin/sh\n").c_str(), 0755);
    folder.Write(std::string(side) + "/zorb3", side);
  }
  // Folder a has gained files since the fixture published it, so the database and the replies must
  // be made again.
  Publish();
  StartApp();
  AnswerNextQuestion(Answer::kOk);
  ExpectDialog(kTitle, [this](DialogDriver& dialog) {
    EXPECT_TRUE(WaitFor([&] { return dialog.AllLabels().find("Downloading required files") != std::string::npos; }));
    // The dialog's next look is held back until the installing worker is done, as while a question is open.
    for (int i = 0; i < 500 && !fs::exists(folder.PathOf("b/zorb3.new")); ++i) usleep(10000);
    AnswerNextQuestion(Answer::kYes);
    PressKey("ESC");
  });
  const WebUpdateResult result = Update();
  // The question was asked and answered with Yes, yet the result is that of a finished update,
  // because the files were already in place.
  EXPECT_EQ(result.text, "");
  EXPECT_TRUE(result.restartPending);
  EXPECT_EQ(folder.Read("b/readme.txt"), "Release two.\n");
  EXPECT_THAT(messages, Contains(HasSubstr("is not yet updated")));
}

// The first start after the executable was replaced keeps the time of the update in the settings file at once, not
// only when the program ends.
TEST_F(FieldUpdateWindowTest, TheTimeOfTheUpdateIsKeptAtOnce) {
  const std::string ini = folder.Write("orvane.ini", "[Options]\nLastWebUpdateTime=1000\nDraftingFont=Mine\n");
  StartApp();
  static_cast<MainFrame&>(Frame()).Start({.iniPath = ini, .afterUpdate = true});
  EXPECT_THAT(messages, Contains("The Orvane IV executable has been successfully updated"));
  // The file is loaded while the application is still running, so a time that was written only at
  // the end would not be found. The unrelated font entry must survive the writing.
  const IniFile kept = IniFile::Load(ini);
  EXPECT_EQ(kept.Get("Options", "LastWebUpdateTime"), Format("%d", LiveSettings().lastWebUpdateTime));
  EXPECT_NE(LiveSettings().lastWebUpdateTime, 1000);
  EXPECT_EQ(kept.Get("Options", "DraftingFont"), "Mine");
}

// Sync Release closes the documents first, and the program then ends to start again as the installation now is.
TEST_F(FieldUpdateWindowTest, SyncReleaseClosesTheDocumentsAndEndsTheProgram) {
  StartApp();
  // Without a server the update fails at once and needs no network. The program must still ask for
  // a restart, since the documents are closed by then.
  LiveSettings().updateSiteUrl = "";
  Open(folder.Write("one.cir", "* one\n.end\n"));
  // With No the document stays open and no restart is requested.
  AnswerNextQuestion(Answer::kNo);
  ChooseMenu({"Help", "Sync Release"});
  EXPECT_EQ(Frame().Area().Documents().size(), 1u);
  EXPECT_FALSE(IsRestartRequested());

  // Two answers are queued and are used in order: Yes to go ahead, then OK for the question that
  // follows.
  AnswerNextQuestion(Answer::kYes);
  AnswerNextQuestion(Answer::kOk);
  ChooseMenu({"Help", "Sync Release"});
  EXPECT_THAT(messages, Contains(HasSubstr("The update was not completed.\n\n  No update server is set")));
  EXPECT_TRUE(IsRestartRequested());
  EXPECT_FALSE(Frame().isVisible());
}

TEST_F(FieldUpdateWindowTest, TheInternetPageSetsTheServerAndItsKey) {
  StartApp();
  ExpectDialog("Control Panel", [](DialogDriver& panel) {
    panel.SelectTab("Internet");
    SaveShot(panel.Window(), "page-Internet-update");
    EXPECT_FALSE(panel.IsChecked("Don't verify checksums"));
    panel.SetText("Brennick Site[*]:", "https://updates.example.com");
    panel.SetChecked("Allow updates over plain http[*]", true);
    panel.Ok();
  });
  ChooseMenu({"Tools", "Control Panel"});
  EXPECT_EQ(LiveSettings().updateSiteUrl, "https://updates.example.com");
  EXPECT_TRUE(LiveSettings().allowPlainHttpUpdates);
  // The test enters no key, and the fixture put its own only into its separate settings, so this
  // one was in the live settings already.
  EXPECT_FALSE(LiveSettings().updatePublicKey.empty());
}

// Adds an installation to the scratch folder. The base fixture has already pointed XDG_DATA_HOME
// there, so the desktop entries made and deleted here are not the user's.
class UninstallWindowTest : public FieldUpdateWindowTest {
 protected:
  UninstallWindowTest() {
    // The marker file names a menu entry outside the installation, which the uninstall has to
    // delete as well.
    folder.Write("install/uninstall.info", "Link:" + folder.PathOf("menu/orvane.desktop") + "\n");
    folder.Write("install/lib/sub/a.lib", "* a\n");
    folder.Write("install/zorb3", "x");
    folder.Write("menu/orvane.desktop", "[Desktop Entry]\nExec=" + folder.PathOf("install/zorb3") + "\n");
    folder.Write("mine/keep.txt", "mine");
    // A link inside the installation leads to a folder of the user's. The uninstall may delete the
    // link but must not follow it, which the check of mine/keep.txt proves.
    fs::create_directory_symlink(folder.PathOf("mine"), folder.PathOf("install/linked"));
    RegisterFileTypes(
        {folder.PathOf("data"), folder.PathOf("install/zorb3"), folder.PathOf("install"), nullptr});
  }

  // Returns 0 when everything is gone, -1 when the user declines, and 1 when the folder is refused
  // or a file stays.
  int Uninstall() { return UninstallWithDialog(folder.PathOf("install"), folder.PathOf("install/zorb3")); }
};

TEST_F(UninstallWindowTest, NoChangesNothingAndYesTwiceEmptiesTheInstallation) {
  StartApp();
  // There are two confirmations, the dialog and then a question. The first attempt stops at the
  // dialog, the second at the question, and the third passes both.
  ExpectDialog("Uninstall Orvane IV", [](DialogDriver& dialog) {
    EXPECT_THAT(dialog.AllLabels(), HasSubstr("will delete EVERY file in the directory"));
    dialog.Press("No");
  });
  EXPECT_EQ(Uninstall(), -1);
  AnswerNextQuestion(Answer::kNo);
  ExpectDialog("Uninstall Orvane IV", [](DialogDriver& dialog) { dialog.Press("Yes"); });
  EXPECT_EQ(Uninstall(), -1);
  EXPECT_EQ(folder.Read("install/lib/sub/a.lib"), "* a\n");
  EXPECT_TRUE(fs::exists(folder.PathOf("data/applications/orvane.desktop")));

  AnswerNextQuestion(Answer::kYes);
  ExpectDialog("Uninstall Orvane IV", [](DialogDriver& dialog) {
    dialog.Press("Yes");
    SaveShot(dialog.Window(), "Uninstall-deleting");
    EXPECT_TRUE(WaitFor([&] { return !dialog.IsOpen(); }));
  });
  EXPECT_EQ(Uninstall(), 0);
  EXPECT_THAT(messages, Contains(HasSubstr("Do you really wish to delete every file in")));
  EXPECT_FALSE(fs::exists(folder.PathOf("install")));
  EXPECT_EQ(folder.Read("mine/keep.txt"), "mine");
  EXPECT_FALSE(fs::exists(folder.PathOf("menu/orvane.desktop")));
  EXPECT_FALSE(fs::exists(folder.PathOf("data/applications/orvane.desktop")));
}

// A file that can't be deleted, as on a read-only disk, is no uninstall that went well.
TEST_F(UninstallWindowTest, AFileThatStaysIsReported) {
  const std::string kept = folder.PathOf("install/lib/sub/a.lib");
  // An immutable file can't be deleted even by its owner or by root. Setting the attribute needs
  // privileges and a file system that supports it, so the test is skipped where that fails.
  if (system(Format("chattr +i '%s' 2>/dev/null", kept).c_str()) != 0) GTEST_SKIP() << "Files can't be made immutable";
  StartApp();
  AnswerNextQuestion(Answer::kYes);
  ExpectDialog("Uninstall Orvane IV", [](DialogDriver& dialog) {
    dialog.Press("Yes");
    EXPECT_TRUE(WaitFor([&] { return !dialog.IsOpen(); }));
  });
  const int exitCode = Uninstall();
  // The attribute is taken off right after the uninstall, before the results are checked, so that
  // the scratch folder can be deleted afterwards. The exit code is kept in a variable for that
  // reason.
  EXPECT_EQ(system(Format("chattr -i '%s'", kept).c_str()), 0);
  EXPECT_EQ(exitCode, 1);
  EXPECT_THAT(messages, Contains(HasSubstr("Not every file in\n" + folder.PathOf("install"))));
  EXPECT_EQ(folder.Read("install/lib/sub/a.lib"), "* a\n");
}

TEST_F(UninstallWindowTest, AFolderWithoutTheMarkerIsRefused) {
  StartApp();
  // Without the marker the folder could be any folder, so the uninstall must stop before its
  // dialog opens and leave every file alone.
  RemoveFile(folder.PathOf("install/uninstall.info"));
  EXPECT_EQ(Uninstall(), 1);
  EXPECT_THAT(messages, Contains(HasSubstr("no installation of Orvane")));
  EXPECT_EQ(folder.Read("install/lib/sub/a.lib"), "* a\n");
}

}  // namespace
}  // namespace orvane
