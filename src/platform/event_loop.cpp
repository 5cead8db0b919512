/*
 * Runs work on the window thread, later through QTimer or a queued call, or at once through a call
 * that waits. The posting functions go through the application object, which must exist before
 * they are used.
 */
#include "platform/event_loop.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace orvane {

Timer::Timer() : timer_(std::make_unique<QTimer>()) {
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    // The local copy keeps the function alive while it runs, even if action_ is replaced
    // meanwhile.
    const auto action = action_;  // The action may restart or destroy the timer.
    action();
  });
}

Timer::~Timer() = default;

void Timer::StartRepeating(int milliseconds, std::function<void()> action) {
  Start(milliseconds, false, std::move(action));
}

void Timer::StartOnce(int milliseconds, std::function<void()> action) { Start(milliseconds, true, std::move(action)); }

void Timer::Start(int milliseconds, bool once, std::function<void()> action) {
  action_ = std::move(action);
  timer_->setSingleShot(once);
  timer_->start(milliseconds);
}

void Timer::Stop() { timer_->stop(); }

bool Timer::IsRunning() const { return timer_->isActive(); }

void PostToWindowThread(std::function<void()> action) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

bool IsWindowThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

void CallOnWindowThread(const std::function<void()>& action) {
  // A blocking call to the caller's own thread would wait for itself forever, so there the action
  // runs directly.
  const auto connection = IsWindowThread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
  QMetaObject::invokeMethod(QCoreApplication::instance(), action, connection);
}

}  // namespace orvane
