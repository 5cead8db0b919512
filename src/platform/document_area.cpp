#include "platform/document_area.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/file_types.h"
#include "platform/qt_bridge.h"
#include "platform/view.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr QSize kLeastFrameSize(150, 100);
constexpr double kNewFrameShare = 0.8;
constexpr int kMostTilesInOneLane = 3;

class ChildFrame : public QMdiSubWindow {
 public:
  explicit ChildFrame(std::unique_ptr<Document> document) : document_(std::move(document)) {
    setWindowIcon(LoadIcon(InfoOf(document_->Kind()).icon));
    setMinimumSize(kLeastFrameSize);
  }
  // The view goes before its document.
  ~ChildFrame() override { delete widget(); }

  Document& GetDocument() const { return *document_; }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (document_->IsOpen()) TheWorkspace().CloseAsking(*document_);
  }

 private:
  std::unique_ptr<Document> document_;
};

// A run may close a window whose view is waiting for a dialog or a menu, and must find itself alive afterwards.
void DestroyWhenIdle(QWidget& frame) {
  constexpr int kRetryMilliseconds = 100;
  if (!QApplication::activeModalWidget() && !QApplication::activePopupWidget()) return frame.deleteLater();
  QTimer::singleShot(kRetryMilliseconds, &frame, [&frame] { DestroyWhenIdle(frame); });
}

// The `index`th of `count` equal parts of a length, as start and size.
std::pair<int, int> Share(int length, int index, int count) {
  const int start = length * index / count;
  return {start, length * (index + 1) / count - start};
}

}  // namespace

DocumentArea::DocumentArea(std::vector<DocumentTemplate> templates, std::function<void()> changed)
    : templates_(std::move(templates)), changed_(std::move(changed)) {
  SetTheWorkspace(this);
  // No window is active while the program is in the background, but the last one stays our active document.
  connect(this, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* frame) {
    Document* document = frame ? &static_cast<ChildFrame*>(frame)->GetDocument() : nullptr;
    if (document && std::ranges::count(documents_, document) > 0) SetActive(document);
  });
}

DocumentArea::~DocumentArea() {
  changed_ = [] {};
  while (!documents_.empty()) Close(*documents_.back());
  qDeleteAll(findChildren<QMdiSubWindow*>());
  SetTheWorkspace(nullptr);
}

const DocumentTemplate* DocumentArea::FindTemplate(DocumentKind kind) const {
  const auto found = std::ranges::find(templates_, kind, &DocumentTemplate::kind);
  return found == templates_.end() ? nullptr : &*found;
}

QMdiSubWindow& DocumentArea::FrameOf(const Document& document) {
  return *static_cast<QMdiSubWindow*>(document.GetView()->parentWidget());
}

std::unique_ptr<Document> DocumentArea::Make(DocumentKind kind, const OpenOptions& options) {
  const DocumentTemplate* pattern = FindTemplate(kind);
  if (!pattern) {
    MsgBoxF("There is no window for %s.", InfoOf(kind).filterName);
    return nullptr;
  }
  std::unique_ptr<Document> document = pattern->makeDocument();
  document->template_ = pattern;
  if (options.prepare) options.prepare(*document);
  return document;
}

Document* DocumentArea::Open(DocumentKind kind, const std::string& path, const OpenOptions& options) {
  const std::string fullPath = AbsolutePath(path);
  Document* document = FindTemplateDocument(kind, fullPath);
  if (document) {
    Activate(*document);
  } else if (!FileExists(fullPath)) {
    MsgBoxF("%s\nFile not found.\nPlease verify the correct filename was given.", fullPath);
  } else if (std::unique_ptr<Document> made = Make(kind, options)) {
    made->path_ = fullPath;
    if (made->OnOpen(fullPath)) document = Show(std::move(made), options);
  }
  if (document && options.addToRecentFiles) AddToRecentFiles(fullPath);
  return document;
}

Document* DocumentArea::New(DocumentKind kind, const OpenOptions& options) {
  std::unique_ptr<Document> document = Make(kind, options);
  if (!document) return nullptr;
  if (document->Title().empty()) document->title_ = InfoOf(kind).newName + std::to_string(++newDocumentCounts_[kind]);
  return document->OnNew() ? Show(std::move(document), options) : nullptr;
}

Document* DocumentArea::Show(std::unique_ptr<Document> owned, const OpenOptions& options) {
  Document& document = *owned;
  auto* frame = new ChildFrame(std::move(owned));
  View* view = document.Template().makeView(document).release();
  frame->setWidget(view);
  document.view_ = view;
  document.ShowTitle();
  connect(frame, &QWidget::windowTitleChanged, this, [this] { changed_(); });

  const bool maximized = active_ && FrameOf(*active_).isMaximized();
  frame->resize(viewport()->size() * kNewFrameShare);
  addSubWindow(frame);
  documents_.push_back(&document);
  frame->show();
  Activate(document);
  if (maximized) frame->showMaximized();

  const DocumentRef<> stillOpen(&document);
  view->OnInitialUpdate(options);
  return stillOpen.Get();
}

void DocumentArea::Close(Document& document) {
  if (!document.IsOpen()) return;
  QMdiSubWindow& frame = FrameOf(document);
  const bool maximized = frame.isMaximized();
  document.open_.reset();
  std::erase(documents_, &document);
  std::erase(history_, &document);
  if (active_ == &document) active_ = nullptr;
  document.OnClose();

  Document* next = history_.empty() ? nullptr : history_.front();
  frame.hide();
  removeSubWindow(&frame);
  frame.setParent(this);  // Hidden, and sure to go with the area at the latest.
  DestroyWhenIdle(frame);
  if (next) Activate(*next);
  if (next && maximized) Maximize(*next);
  changed_();
}

void DocumentArea::Activate(Document& document) {
  QMdiSubWindow& frame = FrameOf(document);
  if (frame.isMinimized()) frame.showNormal();
  setActiveSubWindow(&frame);
  SetActive(&document);
  document.GetView()->setFocus();
}

void DocumentArea::SetActive(Document* document) {
  if (document == active_) return;
  const Document* previous = std::exchange(active_, document);
  std::erase(history_, document);
  history_.insert(history_.begin(), document);
  if (previous) previous->GetView()->OnActivate(false);
  document->GetView()->OnActivate(true);
  changed_();
}

void DocumentArea::Maximize(Document& document) { FrameOf(document).showMaximized(); }

void DocumentArea::AddToRecentFiles(const std::string& path) {
  const std::string fullPath = AbsolutePath(path);
  std::erase(recentFiles_, fullPath);
  recentFiles_.insert(recentFiles_.begin(), fullPath);
  recentFiles_.resize(std::min(recentFiles_.size(), kMostRecentFiles));
}

void DocumentArea::Tile() { TileWindows(LiveSettings().tileHorizontally); }

void DocumentArea::TileWindows(bool stacked) {
  const std::vector<Document*> order = history_;
  tiles_.clear();
  tilesStacked_ = stacked;
  for (Document* document : order) {
    QMdiSubWindow& frame = FrameOf(*document);
    if (frame.isMinimized()) continue;
    if (frame.isMaximized()) frame.showNormal();
    tiles_.push_back({document, {}});
  }
  PlaceTiles();
  if (!tiles_.empty()) Activate(*tiles_.front().document.Get());
}

void DocumentArea::PlaceTiles() {
  const int count = tiles_.size();
  const int lanes = count <= kMostTilesInOneLane ? 1 : static_cast<int>(std::sqrt(count));
  const QSize room = tilesStacked_ ? viewport()->size() : viewport()->size().transposed();
  for (int lane = 0; lane < lanes; ++lane) {
    const auto [first, inLane] = Share(count, lane, lanes);
    const auto [x, width] = Share(room.width(), lane, lanes);
    for (int i = 0; i < inLane; ++i) {
      const auto [y, height] = Share(room.height(), i, inLane);
      TileSlot& tile = tiles_[first + i];
      QMdiSubWindow& frame = FrameOf(*tile.document.Get());
      frame.setGeometry(tilesStacked_ ? QRect(x, y, width, height) : QRect(y, x, height, width));
      tile.place = frame.geometry();
    }
  }
}

bool DocumentArea::TilesAreInPlace() const {
  return std::ranges::all_of(tiles_, [](const TileSlot& tile) {
    if (!tile.document) return false;
    const QMdiSubWindow& frame = FrameOf(*tile.document.Get());
    return !frame.isMaximized() && frame.geometry() == tile.place;
  });
}

void DocumentArea::resizeEvent(QResizeEvent* event) {
  const bool tiled = TilesAreInPlace();
  QMdiArea::resizeEvent(event);
  if (tiled) PlaceTiles();
}

void DocumentArea::Cascade(bool restoreMinimized) {
  constexpr int kStep = 28;
  const std::vector<Document*> order(history_.rbegin(), history_.rend());
  const QSize size = viewport()->size() * kNewFrameShare;
  const int steps = std::max((viewport()->height() - size.height()) / kStep, 0) + 1;
  int placed = 0;
  for (Document* document : order) {
    QMdiSubWindow& frame = FrameOf(*document);
    if (frame.isMinimized() && !restoreMinimized) continue;
    frame.showNormal();
    frame.setGeometry(QRect(QPoint(kStep, kStep) * (placed++ % steps), size));
    Activate(*document);
  }
}

}  // namespace orvane
