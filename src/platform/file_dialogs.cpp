#include "platform/file_dialogs.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include "foundation/files.h"
#include "foundation/paths.h"
#include "platform/qt_bridge.h"
#include "platform/workspace.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr int kRoomyWidth = 860;
constexpr int kRoomyHeight = 520;

// Qt's own dialog for existing files, but one that also takes the typed name of a missing file.
class OpenDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList files = selectedFiles();
    const bool missing = files.size() == 1 && !QFileInfo::exists(files.front());
    if (missing) {
      QDialog::accept();
    } else {
      QFileDialog::accept();
    }
  }
};

// Icons and types by the name alone. Qt's own provider reads a file to guess its type, and a special file, as those
// in /proc or a pipe, may never answer.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  QIcon icon(const QFileInfo& info) const override {
    if (!info.isFile()) return QFileIconProvider::icon(info.isDir() ? Folder : File);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(type.iconName(), QFileIconProvider::icon(File));
  }
  QString type(const QFileInfo& info) const override {
    if (!info.isFile()) return QFileIconProvider::type(info);
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
  }
  using QFileIconProvider::icon;
};

QAbstractFileIconProvider* NameOnlyIcons() {
  static NameOnlyIconProvider provider;
  return &provider;
}

std::string FolderOfActiveDocument() {
  const Document* active = HasWorkspace() ? TheWorkspace().ActiveDocument() : nullptr;
  if (!active || active->IsDraft() || active->Path().empty()) return {};
  const std::string folder = StripFileName(AbsolutePath(active->Path()));
  return DirectoryExists(folder) ? folder : std::string();
}

std::string UserDocumentsFolder() {
  const std::string documents = FromQt(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  return !documents.empty() && DirectoryExists(documents) ? documents : FromQt(QDir::homePath());
}

// Where the user expects a dialog to open: beside the active document, else in the folder of the file that was opened
// or saved last, else in the user's documents (or home) folder.
std::string StartFolder() {
  if (std::string folder = FolderOfActiveDocument(); !folder.empty()) return folder;
  const std::string& working = LiveSettings().workingDirectory;
  return !working.empty() && DirectoryExists(working) ? working : UserDocumentsFolder();
}

// Qt's own dialog is too narrow for its places and its columns of sizes, types and dates, and cuts them short. The
// columns are made as wide as their longest usual texts; measuring every row instead would be slow in a large folder.
void MakeRoomForColumns(QFileDialog& dialog) {
  dialog.resize(dialog.sizeHint().expandedTo(QSize(kRoomyWidth, kRoomyHeight)));
  auto* details = dialog.findChild<QTreeView*>("treeView");
  auto* places = dialog.findChild<QSplitter*>("splitter");
  if (!details || !places) return;
  const QFontMetrics metrics(details->font());
  const int margin = 3 * metrics.averageCharWidth();
  const int placesWidth = 16 * metrics.averageCharWidth();
  places->setSizes({placesWidth, dialog.width() - placesWidth});
  const char* const kWidest[] = {"999.9 KiB", "plain text document", "30 Sep 2000 00:00:00"};
  for (int column = 1; column <= 3; ++column)
    details->header()->resizeSection(column, metrics.horizontalAdvance(kWidest[column - 1]) + margin);
}

// Qt reads the patterns from the last parentheses, and is told not to show those.
QString NameFilter(const FileFilter& filter) {
  const QString patterns = ToQt(filter.patterns).replace(';', ' ');
  return QString("%1 (%2)").arg(ToQt(filter.name), patterns);
}

void Configure(QFileDialog& dialog, const FileRequest& request, const char* usualTitle) {
  dialog.setIconProvider(NameOnlyIcons());
  dialog.setWindowTitle(request.title.empty() ? usualTitle : ToQt(request.title));
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  QStringList filters;
  for (const FileFilter& filter : request.filters) filters << NameFilter(filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(ToQt(request.defaultExtension));

  const std::string start = AbsolutePath(request.path.empty() ? "." : request.path, StartFolder());
  const bool isFolder = DirectoryExists(start);
  dialog.setDirectory(ToQt(isFolder ? start : StripFileName(start)));
  if (!isFolder && !request.path.empty()) dialog.selectFile(ToQt(FileNameOf(start)));
  MakeRoomForColumns(dialog);
}

// Qt gives the chosen filter with or without its patterns, as it shows them.
int SelectedFilterIndex(const QFileDialog& dialog, const FileRequest& request) {
  const QString selected = dialog.selectedNameFilter();
  for (std::size_t index = 0; index < request.filters.size(); ++index) {
    const FileFilter& filter = request.filters[index];
    if (selected == NameFilter(filter) || selected == ToQt(filter.name)) return static_cast<int>(index);
  }
  return -1;
}

std::vector<std::string> Run(QFileDialog& dialog) {
  std::vector<std::string> paths;
  if (dialog.exec() != QDialog::Accepted) return paths;
  for (const QString& file : dialog.selectedFiles()) paths.push_back(FromQt(file));
  return paths;
}

std::optional<std::string> RunForOne(QFileDialog& dialog) {
  const std::vector<std::string> paths = Run(dialog);
  return paths.empty() ? std::nullopt : std::optional(paths.front());
}

}  // namespace

std::optional<std::string> AskOpenPath(const FileRequest& request) {
  QFileDialog dialog(DialogParent());
  dialog.setFileMode(QFileDialog::ExistingFile);
  Configure(dialog, request, "Open");
  if (request.filterIndex) dialog.selectNameFilter(dialog.nameFilters().value(*request.filterIndex));
  const std::optional<std::string> path = RunForOne(dialog);
  if (path && request.filterIndex) *request.filterIndex = SelectedFilterIndex(dialog, request);
  return path;
}

std::vector<std::string> AskOpenPaths(const FileRequest& request) {
  OpenDialog dialog(DialogParent());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  Configure(dialog, request, "Open");
  // Qt disables the button for a missing file.
  auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
  QObject::connect(name, &QLineEdit::textChanged, &dialog, [&] {
    if (!name->text().isEmpty())
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->setEnabled(true);
  });
  return Run(dialog);
}

std::optional<std::string> AskSavePath(const FileRequest& request) {
  QFileDialog dialog(DialogParent());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  Configure(dialog, request, "Save As");
  if (request.filterIndex) dialog.selectNameFilter(dialog.nameFilters().value(*request.filterIndex));
  const std::optional<std::string> path = RunForOne(dialog);
  if (path && request.filterIndex) *request.filterIndex = SelectedFilterIndex(dialog, request);
  return path;
}

std::optional<std::string> AskFolder(const std::string& start) {
  QFileDialog dialog(DialogParent());
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  Configure(dialog, {.path = start}, "Select the directory");
  return RunForOne(dialog);
}

bool OpenWithDesktop(const std::string& pathOrUrl) {
  return QDesktopServices::openUrl(IsAbsolutePath(pathOrUrl) ? QUrl::fromLocalFile(ToQt(pathOrUrl))
                                                             : QUrl(ToQt(pathOrUrl)));
}

}  // namespace orvane
