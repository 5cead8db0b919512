/*
 * Shows the manual in a window with a list of chapters beside a page, and the About box. Selecting
 * a chapter loads it, and a page reached by a link selects its chapter; each side checks for a
 * real change, so the two don't chase each other. The page fits its pictures again whenever its
 * source or its size changes. The window is made on first use and found again by its object name.
 */
#include "app/windows/help.h"

#include <algorithm>

#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QScreen>
#include <QTextImageFormat>
#include <vector>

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

// Both the window's title and the object name by which it is found again.
constexpr const char* kHelpTitle = "OrvaneHelp";

// A chapter's pictures are shown at their own size, or narrowed with their proportions kept to the width of the pane.
// A narrowed picture is scaled smoothly once, into an image of its own, since the page would drop the thin lines of a
// drawing if it scaled the picture itself.
class HelpPage : public QTextBrowser {
 public:
  HelpPage() { connect(this, &QTextBrowser::sourceChanged, this, &HelpPage::FitImages); }

  // The picture as the file has it, behind one that is shown narrowed.
  static constexpr int kOriginalName = QTextFormat::UserProperty + 1;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    // The base class goes first, so that the viewport already has its new size when the pictures
    // are measured.
    QTextBrowser::resizeEvent(event);
    FitImages();
  }

 private:
  // The document may hold a picture decoded or as the bytes of its file. If neither gives an image
  // the result is null, and the caller leaves that picture alone.
  QImage Natural(const QString& name) {
    const QVariant data = document()->resource(QTextDocument::ImageResource, QUrl(name));
    if (data.canConvert<QImage>()) return data.value<QImage>();
    return QImage::fromData(data.toByteArray());
  }

  // Works in two passes: it first collects the new formats and then applies them, because changing
  // the document during the walk would disturb the iterators.
  void FitImages() {
    // The scroll bar's width is taken off even when no bar is shown, so that its coming and going
    // doesn't change the width of the pictures.
    const qreal room = viewport()->width() - 2 * document()->documentMargin() - verticalScrollBar()->sizeHint().width();
    struct Picture {
      int position;
      int length;
      QTextImageFormat format;
    };
    std::vector<Picture> pictures;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.charFormat().isImageFormat()) continue;
        QTextImageFormat format = fragment.charFormat().toImageFormat();
        // Once a picture has been fitted, its name may be that of a narrowed copy. Starting from
        // the original each time keeps repeated resizing from scaling a scaled image.
        const QString original =
            format.hasProperty(kOriginalName) ? format.stringProperty(kOriginalName) : format.name();
        const QImage natural = Natural(original);
        if (natural.isNull()) continue;
        // Pictures are never enlarged, and the lower limit of 1 keeps the size valid in a pane
        // with no room left.
        const qreal width = std::max<qreal>(1, std::min<qreal>(natural.width(), room));
        // Nothing to do for a picture already fitted to this width, such as a small one while the
        // window grows.
        if (format.width() == width && format.hasProperty(kOriginalName)) continue;
        const qreal height = width * natural.height() / natural.width();
        format.setProperty(kOriginalName, original);
        // Back to the file's own picture, which is what shows if the pane has become wide enough;
        // a narrowed copy replaces the name below.
        format.setName(original);
        if (width < natural.width()) {
          const qreal ratio = devicePixelRatioF();
          // Scaled to the pixels of the screen, not of the layout: a picture 1200 wide in a room
          // of 600 is laid out at 600, and at a ratio of 2 its copy has 1200 pixels.
          QImage scaled = natural.scaled(QSize(qRound(width * ratio), qRound(height * ratio)), Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
          scaled.setDevicePixelRatio(ratio);
          // The page looks a name up as a link from itself, so the copy is filed under the whole address.
          QUrl name = document()->baseUrl().resolved(QUrl(original));
          // The width in the name gives each size its own entry, so a copy made for another width
          // is not shown by mistake.
          name.setQuery("width=" + QString::number(scaled.width()));
          document()->addResource(QTextDocument::ImageResource, name, scaled);
          format.setName(name.toString());
        }
        format.setWidth(width);
        format.setHeight(height);
        pictures.push_back({fragment.position(), fragment.length(), format});
      }
    }
    // Only formats change here and no text is added or removed, so the positions collected above
    // stay right throughout.
    for (const Picture& picture : pictures) {
      QTextCursor cursor(document());
      cursor.setPosition(picture.position);
      cursor.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
      cursor.setCharFormat(picture.format);
    }
  }
};

// Two addresses in the same chapter compare equal: the part after "#" is dropped, and "a/../b.md"
// becomes "b.md".
QUrl WithoutFragment(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments); }

// Each chapter goes by its first heading, in the order in which the index links to them; the index comes first and
// a chapter that it doesn't name comes last.
void ListChapters(QListWidget& list, const std::string& folder) {
  const std::string index = ReadFileBytes(JoinPath(folder, "README.md")).value_or("");
  // The place is where the index has "(name)", plus one, so that even a link at its very start
  // comes after the index's own 0. A name not found gets the index's size plus one, beyond any
  // link.
  const auto place = [&](const std::string& name) {
    if (name == "README.md") return std::string::size_type{0};
    const std::string::size_type link = index.find("(" + name + ")");
    return link == std::string::npos ? index.size() + 1 : link + 1;
  };
  std::vector<std::pair<std::string::size_type, QListWidgetItem*>> chapters;
  for (const FolderEntry& entry : ListFolder(folder)) {
    const std::string path = JoinPath(folder, entry.name);
    // Files of other kinds give an empty text and are dropped by the next test, as are chapters
    // that don't open with a top heading.
    const std::string text = HasExtension(path, ".md") ? ReadFileBytes(path).value_or("") : "";
    if (!text.starts_with("# ")) continue;
    auto* item = new QListWidgetItem(ToQt(SplitLines(text).front().substr(2)));
    item->setData(Qt::UserRole, QUrl::fromLocalFile(ToQt(path)));
    chapters.emplace_back(place(entry.name), item);
  }
  // Stable, so chapters that the index doesn't name keep the order of the folder listing. The
  // items belong to no one until addItem() hands them to the list.
  std::ranges::stable_sort(chapters, {}, &std::pair<std::string::size_type, QListWidgetItem*>::first);
  for (const auto& [where, item] : chapters) list.addItem(item);
}

// The main window is the parent: it owns the help window and is where the callers look for it.
QDialog* MakeHelpWindow(QWidget& mainWindow) {
  auto* window = new QDialog(&mainWindow, Qt::Window);
  window->setObjectName(kHelpTitle);
  window->setWindowTitle(kHelpTitle);
  // As large as it is meant to be, within the screen.
  QSize size(1000, 700);
  // At most nine tenths of the free screen: with 1024 by 768 available, the size becomes 922 by
  // 691.
  if (const QScreen* screen = mainWindow.screen()) size = size.boundedTo(screen->availableGeometry().size() * 0.9);
  window->resize(size);
  auto* chapters = new QListWidget;
  chapters->setWordWrap(true);
  auto* page = new HelpPage;
  page->setOpenExternalLinks(true);
  page->document()->setDocumentMargin(16);
  auto* layout = new QHBoxLayout(window);
  layout->addWidget(chapters, 1);
  layout->addWidget(page, 3);

  QObject::connect(chapters, &QListWidget::currentItemChanged, page, [page](const QListWidgetItem* item) {
    if (!item) return;
    const QUrl chapter = item->data(Qt::UserRole).toUrl();
    // Without this test, following a link to a section would select its chapter, load it again
    // without the section and so jump to the top.
    if (WithoutFragment(page->source()) != WithoutFragment(chapter)) page->setSource(chapter);
  });
  // A link followed inside a chapter, or Back and Forward, selects the chapter shown.
  QObject::connect(page, &QTextBrowser::sourceChanged, chapters, [chapters](const QUrl& source) {
    for (int row = 0; row < chapters->count(); ++row) {
      if (WithoutFragment(chapters->item(row)->data(Qt::UserRole).toUrl()) == WithoutFragment(source))
        return chapters->setCurrentRow(row);
    }
  });
  const std::string folder = JoinPath(InstallFolder(), "docs/manual");
  ListChapters(*chapters, folder);
  // Stays visible only if no chapter was found: otherwise selecting the first row loads a chapter
  // over it. That selection must come after the connections and the filling of the list.
  page->setPlainText(ToQt(Format("The manual is missing from \"%s\".", folder)));
  chapters->setCurrentRow(0);
  return window;
}

// An empty address adds no line. The link's own target is a placeholder; the handler carries the
// real address, with the scheme that the visible text leaves out.
void AddLink(Form& form, const std::string& text, const std::string& address, const std::string& scheme = {}) {
  if (address.empty()) return;
  auto* link = new QLabel(QString("<a href=\"open\">%1</a>").arg(ToQt(text + address).toHtmlEscaped()));
  QObject::connect(link, &QLabel::linkActivated, [url = scheme + address] {
    if (!OpenWithDesktop(url)) MsgBoxF("Trouble finding web browser.");
  });
  form.Add(link);
}

}  // namespace

// A missing key reads as an empty text, which the About box then leaves out.
MakerAddresses ReadMakerAddresses(const IniFile& ini) {
  const auto read = [&](const char* key) { return ini.Get(kOptionsSection, key).value_or(""); };
  return {read("SupportAddress"), read("MailingListUrl"), read("WebSiteUrl")};
}

void ShowHelpTopics(QWidget& mainWindow) {
  // Closing only hides the window, so a later call finds it again with its chapter still shown;
  // showNormal() also brings it back when minimized.
  QDialog* window = mainWindow.findChild<QDialog*>(kHelpTitle);
  if (!window) window = MakeHelpWindow(mainWindow);
  window->showNormal();
  window->raise();
  window->activateWindow();
}

void CloseHelpWindow(QWidget& mainWindow) {
  if (QDialog* window = mainWindow.findChild<QDialog*>(kHelpTitle)) window->close();
}

// The addresses come from the caller, and each appears only if it is set.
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
