// The middle of the main window, where each document has a window of its own.
#pragma once

#include <QMdiArea>
#include <functional>
#include <map>

#include "platform/workspace.h"

namespace orvane {

class DocumentArea : public QMdiArea, public Workspace {
 public:
  static constexpr size_t kMostRecentFiles = 12;

  // `changed` is called when a window opens, closes, becomes the active one or gets another title.
  DocumentArea(std::vector<DocumentTemplate> templates, std::function<void()> changed);
  ~DocumentArea() override;

  Document* Open(DocumentKind kind, const std::string& path, const OpenOptions& options = {}) override;
  Document* New(DocumentKind kind, const OpenOptions& options = {}) override;
  void Close(Document& document) override;
  std::vector<Document*> Documents() const override { return documents_; }
  Document* ActiveDocument() const override { return active_; }
  void Activate(Document& document) override;
  void Maximize(Document& document) override;
  void Tile() override;
  bool IsSingleDocumentOpen() const override { return !openingSeveral_ && documents_.size() == 1; }
  void AddToRecentFiles(const std::string& path) override;

  const std::vector<DocumentTemplate>& Templates() const { return templates_; }
  const DocumentTemplate* FindTemplate(DocumentKind kind) const;
  // The latest first.
  std::vector<std::string>& RecentFiles() { return recentFiles_; }
  void SetOpeningSeveral(bool several) { openingSeveral_ = several; }
  static QMdiSubWindow& FrameOf(const Document& document);

  // `stacked`: one above the other. Tiles follow the size of the area until the user moves one.
  void TileWindows(bool stacked);
  void Cascade(bool restoreMinimized);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<Document> Make(DocumentKind kind, const OpenOptions& options);
  Document* Show(std::unique_ptr<Document> document, const OpenOptions& options);
  void SetActive(Document* document);
  void PlaceTiles();
  bool TilesAreInPlace() const;

  struct TileSlot {
    DocumentRef<> document;
    QRect place;
  };

  std::vector<DocumentTemplate> templates_;
  std::function<void()> changed_;
  std::vector<Document*> documents_;  // Each is owned by its frame.
  std::vector<Document*> history_;    // By the time of the last activation, the latest first.
  Document* active_ = nullptr;
  std::map<DocumentKind, int> newDocumentCounts_;
  std::vector<std::string> recentFiles_;
  bool openingSeveral_ = false;
  std::vector<TileSlot> tiles_;
  bool tilesStacked_ = true;
};

}  // namespace orvane
