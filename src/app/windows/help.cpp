#include "app/windows/help.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTextBrowser>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "foundation/version.h"
#include "platform/file_dialogs.h"
#include "platform/form.h"
#include "platform/qt_bridge.h"
#include "settings/settings_store.h"

namespace orvane {
namespace {

constexpr const char* kHelpTitle = "OrvaneHelp";

// Each chapter goes by its first heading.
void ListChapters(QListWidget& list, const std::string& folder) {
  for (const FolderEntry& entry : ListFolder(folder)) {
    const std::string path = JoinPath(folder, entry.name);
    const std::string text = HasExtension(path, ".md") ? ReadFileBytes(path).value_or("") : "";
    if (!text.starts_with("# ")) continue;
    auto* item = new QListWidgetItem(ToQt(SplitLines(text).front().substr(2)));
    item->setData(Qt::UserRole, QUrl::fromLocalFile(ToQt(path)));
    list.insertItem(entry.name == "README.md" ? 0 : list.count(), item);
  }
}

QDialog* MakeHelpWindow(QWidget& mainWindow) {
  auto* window = new QDialog(&mainWindow, Qt::Window);
  window->setObjectName(kHelpTitle);
  window->setWindowTitle(kHelpTitle);
  window->resize(1000, 700);
  auto* chapters = new QListWidget;
  chapters->setWordWrap(true);
  auto* page = new QTextBrowser;
  page->setOpenExternalLinks(true);
  page->document()->setDocumentMargin(16);
  auto* layout = new QHBoxLayout(window);
  layout->addWidget(chapters, 1);
  layout->addWidget(page, 3);

  QObject::connect(chapters, &QListWidget::currentItemChanged, page, [page](const QListWidgetItem* item) {
    if (item) page->setSource(item->data(Qt::UserRole).toUrl());
  });
  const std::string folder = JoinPath(InstallFolder(), "docs/manual");
  ListChapters(*chapters, folder);
  page->setPlainText(ToQt(Format("The manual is missing from \"%s\".", folder)));
  chapters->setCurrentRow(0);
  return window;
}

void AddLink(Form& form, const std::string& text, const std::string& address, const std::string& scheme = {}) {
  if (address.empty()) return;
  auto* link = new QLabel(QString("<a href=\"open\">%1</a>").arg(ToQt(text + address).toHtmlEscaped()));
  QObject::connect(link, &QLabel::linkActivated, [url = scheme + address] {
    if (!OpenWithDesktop(url)) MsgBoxF("Trouble finding web browser.");
  });
  form.Add(link);
}

}  // namespace

MakerAddresses ReadMakerAddresses(const IniFile& ini) {
  const auto read = [&](const char* key) { return ini.Get(kOptionsSection, key).value_or(""); };
  return {read("SupportAddress"), read("MailingListUrl"), read("WebSiteUrl")};
}

void ShowHelpTopics(QWidget& mainWindow) {
  QDialog* window = mainWindow.findChild<QDialog*>(kHelpTitle);
  if (!window) window = MakeHelpWindow(mainWindow);
  window->showNormal();
  window->raise();
  window->activateWindow();
}

void ShowAboutBox(const MakerAddresses& addresses) {
  constexpr int kIconSize = 72;
  FormDialog dialog("About Orvane IV");
  Form& row = dialog.Row();
  auto* icon = new QLabel;
  icon->setPixmap(LoadIcon("orvane").pixmap(kIconSize));
  icon->setContentsMargins(0, 0, 12, 0);
  row.Add(icon);
  Form& texts = row.Column();
  texts.Add(new QLabel("<h2>Orvane IV</h2>"));
  texts.Label("Schematic capture, circuit simulation and waveform analysis");
  texts.Label(Format("Version %s", kProductVersion));
  texts.Label(__DATE__ ", " __TIME__ " UTC");
  texts.Label("Brennick Corporation");
  AddLink(texts, "Support: ", addresses.supportMail, "mailto:");
  AddLink(texts, "Mailing list: ", addresses.mailingList);
  AddLink(texts, "Web site: ", addresses.webSite);
  dialog.SetButtons("OK", "");
  dialog.Run();
}

}  // namespace orvane
