/*
 * Runs a field update, or the generation of a release database, on a worker thread while a modal
 * dialog polls it. Each entry point fills an UpdateJob, runs the dialog on it and waits for the
 * worker before it reads the outcome. Within a step the worker writes its results first and the
 * stage last; the dialog's timer reads the stage and only then touches those results and starts
 * the next step. An update fetches the list, scans the installation, compares the two and
 * installs, while a generation is a single step.
 */
#include "app/windows/field_update_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <memory>
#include <thread>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

// The stage is looked at about eight times a second, so a finished step waits at most about this
// long for the next one.
constexpr int kTimerMilliseconds = 125;
constexpr std::string_view kTitle = "Brennick Field Update Utility";
constexpr std::string_view kProductName = "Orvane IV";

// Each step has two values: the dialog sets the one for running before it starts the worker, and
// the worker sets the one for finished when its results are in place. The dialog alone sets
// kEnded.
enum class Stage {
  kEnded,
  kFetchingList,
  kListFetched,
  kScanning,
  kScanned,
  kInstalling,
  kInstalled,
  kGenerating,
  kGenerated
};

// All that a worker touches. The worker holds it too, so that one which outlives its dialog writes only here.
struct UpdateJob {
  Settings settings;
  InstallRequest request;
  UpdateTransferState progress;
  // Atomic, so that a thread which sees the new stage also sees the results written before it. The
  // initial value suits an update; a generation replaces it before its worker starts.
  std::atomic<Stage> stage = Stage::kFetchingList;
  std::atomic<bool> working = false;
  FetchedReleaseList fetched;
  ReleaseList local;
  // Points to records and doesn't own them. The two lists that the table is built from stay in the
  // job while the files are installed.
  std::vector<const ReleaseRecord*> fetch;
  InstallOutcome outcome;
  // The generate mode.
  bool generate = false;
  std::string keyFile;
  Status generated;
  std::string publicKey;
};

class CWebUpdateDlg : public QDialog {
 public:
  // The first worker starts here, before exec(), but its stage is not looked at until the dialog's
  // event loop delivers the timer.
  explicit CWebUpdateDlg(std::shared_ptr<UpdateJob> job) : job_(std::move(job)) {
    setWindowTitle(ToQt(kTitle));
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
    status_ = new QLabel("Status:");
    detail_ = new QLabel;
    for (QLabel* label : {status_, detail_}) {
      label->setMinimumWidth(460);
      label->setWordWrap(true);
    }
    // Room for two lines is held even when the text is empty, so that the dialog doesn't change
    // its height between stages.
    detail_->setMinimumHeight(detail_->fontMetrics().lineSpacing() * 2);
    auto* cancel = new QPushButton("Cancel");
    connect(cancel, &QPushButton::clicked, this, &CWebUpdateDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(detail_);
    layout->addLayout(buttons);

    if (job_->generate) {
      status_->setText("Generating release database file...");
      // The stage is set before the worker starts. In the other order a quick worker could report
      // kGenerated and have it overwritten, and the dialog would wait for ever.
      job_->stage = Stage::kGenerating;
      Start([](UpdateJob& job) {
        job.generated = GenerateReleaseDatabase(job.request.installFolder, job.keyFile, job.settings, job.progress,
                                                &job.publicKey);
        job.stage = Stage::kGenerated;
      });
    } else {
      status_->setText(ToQt(Format("Getting update information from %s ...\nIf you use a modem for internet "
                                   "connections you should check that it's online.",
                                   job_->settings.updateSiteUrl)));
      Start([](UpdateJob& job) {
        job.fetched = FetchReleaseList(job.settings, job.progress, job.request.installFolder);
        job.stage = Stage::kListFetched;
      });
    }
    // Fires once for each start, so no step can overlap another, and the polling ends when Step()
    // returns without starting it again.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CWebUpdateDlg::Step);
    timer_.start(kTimerMilliseconds);
  }

  const std::string& Message() const { return message_; }

  // The Cancel button, and the Escape key alike.
  void reject() override {
    // The question runs an event loop of its own. With the timer stopped, no step can start a
    // worker or close the dialog beneath it; the worker already running goes on.
    timer_.stop();
    const std::string question =
        job_->generate ? "Really quit generating the database file?"
                       : Format("%s is not yet updated...\n\n   Do you really want to you quit now?", kProductName);
    const Answer answer = ShowMessage({.text = question,
                                       .kind = MessageKind::kQuestion,
                                       .buttons = MessageButtons::kYesNo,
                                       .safeAnswer = Answer::kNo,
                                       .title = std::string(kTitle)});
    if (answer == Answer::kYes) {
      // This only asks the worker to stop. The base call then ends exec() with Rejected, by which
      // the callers tell a cancel from an end.
      job_->progress.canceled = true;
      QDialog::reject();
    } else {
      // Polling resumes, and a stage that was reached while the question was open is handled at
      // the next tick.
      timer_.start(kTimerMilliseconds);
    }
  }

 private:
  // Takes a plain function pointer, so the work can't capture the dialog and reaches everything
  // through the job. The thread is detached and has its own share of the job, which therefore
  // lives until the work returns.
  void Start(void (*work)(UpdateJob&)) {
    job_->working = true;
    std::thread([job = job_, work] {
      work(*job);
      job->working = false;
    }).detach();
  }

  // Failures end here too: exec() returns Accepted whenever the work came to an end, and the text
  // alone tells how it went. An empty text is success.
  void End(const std::string& text) {
    job_->stage = Stage::kEnded;
    message_ = text;
    accept();
  }

  // One tick, on the dialog's thread. Cases that break are polled again; cases that return are
  // final.
  void Step() {
    UpdateJob& job = *job_;
    switch (job.stage.load()) {
      case Stage::kFetchingList: detail_->setText(ToQt(job.progress.Progress())); break;
      case Stage::kListFetched:
        if (!job.fetched.list) return End(job.fetched.error);
        status_->setText("Received update information");
        detail_->clear();
        // Cleared before the next worker starts, so that the texts of the last step don't show up
        // as those of the new one.
        job.progress.SetStatus("");
        job.progress.SetProgress("");
        status_->setText("Reading local directory tree for local revision level...");
        job.stage = Stage::kScanning;
        Start([](UpdateJob& job) {
          job.local = ScanInstallation(job.request.installFolder, job.settings, &job.progress);
          job.stage = Stage::kScanned;
        });
        break;
      case Stage::kScanning: detail_->setText(ToQt(job.progress.Status())); break;
      case Stage::kScanned: {
        job.progress.SetStatus("");
        job.progress.SetProgress("");
        status_->setText("Building Discrepancy Table...");
        detail_->clear();
        int64_t total = 0;
        job.fetch = BuildDiscrepancyTable(job.local, *job.fetched.list, total);
        if (job.fetch.empty()) {
          // The release's order is recorded even when no file differs; failing to record it is
          // reported in place of the usual text.
          if (job.fetched.order && !RememberReleaseOrder(job.request.installFolder, *job.fetched.order)) {
            return End("Nothing to update, but the release's order could not be kept in the installation folder.");
          }
          return End(std::string(kNothingToUpdate));
        }
        // The totals, digests and order must be in the job before the worker starts, since from
        // then on the worker reads them.
        job.progress.bytesExpected = total;
        job.request.digests = job.fetched.digests;
        job.request.releaseOrder = job.fetched.order;
        job.progress.bytesReceived = 0;
        status_->setText("Downloading required files...");
        job.stage = Stage::kInstalling;
        Start([](UpdateJob& job) {
          job.outcome = InstallUpdatedFiles(job.settings, job.request, job.fetch, job.progress);
          job.stage = Stage::kInstalled;
        });
        break;
      }
      case Stage::kInstalling:
        status_->setText(ToQt(job.progress.Status()));
        detail_->setText(ToQt(job.progress.Progress()));
        break;
      case Stage::kInstalled: return End(job.outcome.error);
      case Stage::kGenerating: detail_->setText(ToQt(job.progress.Progress())); break;
      case Stage::kGenerated: return End(job.generated.Message());
      case Stage::kEnded: return;
    }
    timer_.start(kTimerMilliseconds);
  }

  std::shared_ptr<UpdateJob> job_;
  QLabel* status_;
  QLabel* detail_;
  QTimer timer_;
  std::string message_;
};

// A canceled worker stops at its next look at the cancel, or runs to its end; the program may end soon after, so it
// is awaited.
void AwaitWorker(const UpdateJob& job) {
  // Sleeps 400 times 25 ms, so it waits 10 seconds or somewhat longer, as handling events takes up
  // to 25 ms more a round. Windows still repaint, but clicks and keys are held back. If the time
  // runs out it returns with the worker still going.
  for (int i = 0; i < 400 && job.working; ++i) {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 25);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

}  // namespace

Status GenerateReleaseDatabaseWithDialog(const std::string& folder, const std::string& keyFile,
                                         const Settings& settings, std::string* publicKey) {
  auto job = std::make_shared<UpdateJob>();
  job->settings = settings;
  job->request.installFolder = folder;
  job->keyFile = keyFile;
  job->generate = true;
  CWebUpdateDlg dialog(job);
  const bool ended = dialog.exec() == QDialog::Accepted;
  AwaitWorker(*job);
  // A cancel wins here even if the worker finished in the meantime, and the caller's key is left
  // untouched.
  if (!ended) return Status::Failure("Canceled by request");
  if (publicKey) *publicKey = job->publicKey;
  return job->generated;
}

WebUpdateResult RunWebUpdate(const Settings& settings, const InstallRequest& request) {
  const Answer go = ShowMessage(
      {.text = Format("This utility will check the Brennick web site for\nnew models and a new version of %s.\n\nYou "
                      "may want to establish your internet connection\nin your usual manner before selecting \"OK\" "
                      "to continue",
                      kProductName),
       .kind = MessageKind::kWarning,
       .buttons = MessageButtons::kOkCancel,
       .safeAnswer = Answer::kCancel,
       .title = std::string(kProductName)});
  if (go != Answer::kOk) return {"Canceled"};
  // The address is checked before a job or a dialog exists, so a refused one starts no worker.
  if (const Status allowed = CheckUpdateUrl(ReleaseLogUrl(settings.updateSiteUrl), settings); !allowed) {
    return {allowed.Message()};
  }

  auto job = std::make_shared<UpdateJob>();
  job->settings = settings;
  job->request = request;
  CWebUpdateDlg dialog(job);
  const bool ended = dialog.exec() == QDialog::Accepted;
  AwaitWorker(*job);
  // While the cancel's question waited for its answer, the worker may have put the files in place and started the
  // helper: then the update is done, and the helper waits for this process to end.
  const bool installed = !job->working && job->stage == Stage::kInstalled && job->outcome.installed;
  if (!ended && !installed) return {"Canceled by request"};
  // After a cancel the dialog never set its message, so the text comes from the outcome of the
  // install that finished anyway.
  return {ended ? dialog.Message() : job->outcome.error, job->outcome.restartPending};
}

}  // namespace orvane
