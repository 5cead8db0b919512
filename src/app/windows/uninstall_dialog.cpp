/*
 * Removes an installation after asking twice. UninstallWithDialog checks the folder, then runs a
 * dialog whose worker thread deletes the tree while a timer on the dialog's thread shows the
 * progress. The two threads meet only in a shared Deletion object. Shortcuts and file types are
 * removed after the dialog reports that the worker has finished, so a canceled run leaves them in
 * place.
 */
#include "app/windows/uninstall_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "app/windows/request_server.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "platform/message_boxes.h"
#include "platform/qt_bridge.h"
#include "update/desktop_integration.h"
#include "update/uninstall.h"

namespace orvane {
namespace {

constexpr int kTimerMilliseconds = 200;
// Serves as the dialog's result too, so it must differ from QDialog::Accepted.
constexpr int kDeclinedExitCode = -1;
constexpr std::string_view kTitle = "Uninstall Orvane IV";
constexpr std::string_view kProductName = "Orvane IV";
constexpr size_t kLongestStatus = 323;

// What the deletion's worker shares with the dialog; the worker holds it as well.
struct Deletion {
  // Guards `status` alone; the two flags are atomic and are read without it.
  std::mutex mutex;
  std::string status;
  std::atomic<bool> done = false;
  std::atomic<bool> stop = false;
};

class CUninstallDlg : public QDialog {
 public:
  explicit CUninstallDlg(std::string folder) : folder_(std::move(folder)) {
    setWindowTitle(ToQt(kTitle));
    auto* question = new QLabel(ToQt(Format("Uninstalling %s will delete EVERY file in the directory\n\n%s\n\nDo you "
                                            "really wish to do this?",
                                            kProductName, folder_)));
    question->setAlignment(Qt::AlignCenter);
    status_ = new QLabel;
    status_->setMinimumWidth(480);
    status_->setTextFormat(Qt::PlainText);
    yes_ = new QPushButton("Yes");
    no_ = new QPushButton("No");
    // Enter must not start the deletion, so No is the default, and Yes is kept from becoming it
    // through auto-default.
    no_->setDefault(true);
    no_->setAutoDefault(true);
    yes_->setAutoDefault(false);
    connect(yes_, &QPushButton::clicked, this, &CUninstallDlg::accept);
    connect(no_, &QPushButton::clicked, this, &CUninstallDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes_);
    buttons->addWidget(no_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    question_ = question;
    connect(&timer_, &QTimer::timeout, this, &CUninstallDlg::Poll);
  }

  ~CUninstallDlg() override {
    if (!deletion_) return;
    // The stop request comes before the join, or closing would wait for the whole deletion. The
    // join itself is needed because destroying a joinable std::thread terminates the program.
    deletion_->stop = true;
    if (worker_.joinable()) worker_.join();
  }

  // Yes: asks once more, and then deletes.
  void accept() override {
    // Once a deletion exists, a further accept must not start a second worker.
    if (deletion_) return;
    // No is the default button of the second question too.
    QMessageBox sure(QMessageBox::Question, ToQt(kTitle),
                     ToQt(Format("Do you really wish to delete every file in\n%s?", folder_)),
                     QMessageBox::Yes | QMessageBox::No, this);
    sure.setDefaultButton(QMessageBox::No);
    if (sure.exec() != QMessageBox::Yes) return done(kDeclinedExitCode);
    yes_->setEnabled(false);
    question_->setEnabled(false);
    no_->setText("Cancel");
    deletion_ = std::make_shared<Deletion>();
    // The worker captures the shared state and a copy of the folder, but not the dialog: widgets
    // may be touched only from the GUI thread.
    worker_ = std::thread([deletion = deletion_, folder = folder_] {
      DeleteTree(folder, {.status = [&](const std::string& line) {
                                        const std::scoped_lock lock(deletion->mutex);
                                        deletion->status = line.substr(0, kLongestStatus);
                                      },
                                      .stop = &deletion->stop});
      // Set last, after DeleteTree has returned, because Poll takes it as the sign that the work
      // is over.
      deletion->done = true;
    });
    timer_.start(kTimerMilliseconds);
  }

  // No, Cancel and the Escape key: what is deleted stays deleted, and nothing more goes.
  void reject() override {
    // This only asks the worker to stop. The dialog's destructor waits for it, so no deletion is
    // still running when UninstallWithDialog returns.
    if (deletion_) deletion_->stop = true;
    done(kDeclinedExitCode);
  }

 private:
  void Poll() {
    {
      const std::scoped_lock lock(deletion_->mutex);
      status_->setText(ToQt(deletion_->status));
    }
    if (!deletion_->done) return;
    timer_.stop();
    // The base class is called directly, since the overridden accept() returns at once while
    // `deletion_` is set and the dialog would stay open.
    QDialog::done(QDialog::Accepted);
  }

  std::string folder_;
  QLabel* question_;
  QLabel* status_;
  QPushButton* yes_;
  QPushButton* no_;
  QTimer timer_;
  std::shared_ptr<Deletion> deletion_;
  std::thread worker_;
};

}  // namespace

int RunUninstall(const std::string& folder, const std::string& executable) {
  const MessageBoxes boxes;
  // No RequestServer is created on this path, so a single answering copy is already another one.
  if (CountRunningCopies() > 0) {
    MsgBoxF("%s can not be running\nduring the uninstall process.\n\nPlease close all instance(s) of\n%s before "
            "uninstalling",
            kProductName, kProductName);
    return 0;
  }
  return UninstallWithDialog(folder, executable);
}

int UninstallWithDialog(const std::string& folder, const std::string& executable) {
  if (const Status allowed = CheckUninstallFolder(folder); !allowed) {
    MsgBoxF("%s", allowed.Message());
    return 1;
  }
  // Read before the dialog runs, because the list comes from the folder that is about to be
  // deleted.
  const std::vector<std::string> links = ReadUninstallLinks(folder);
  CUninstallDlg dialog(folder);
  if (dialog.exec() != QDialog::Accepted) return kDeclinedExitCode;
  for (const std::string& link : links) {
    // A shortcut that cannot be removed is reported, and the rest are still tried.
    if (const Status removed = RemoveShortcut(link, executable); !removed) MsgBoxF("%s", removed.Message());
  }
  UnregisterFileTypes(DesktopDataHome(), folder);
  // Files of a folder that the user may not change, or of a read-only disk, stay where they are.
  std::error_code error;
  // Accepted says only that the worker ended, so the folder itself is checked. symlink_status does
  // not follow a link, so a dangling one still counts as present, and the error code keeps the
  // status query from throwing.
  if (std::filesystem::exists(std::filesystem::symlink_status(folder, error))) {
    MsgBoxF("Not every file in\n%s\ncould be deleted: those that are left are still there.", folder);
    return 1;
  }
  return 0;
}

}  // namespace orvane
