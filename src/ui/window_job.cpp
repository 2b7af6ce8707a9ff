#include "ui/window_job.h"

#include <QEventLoop>
#include <QThread>

namespace visograft {

WindowJob::~WindowJob() {
  // The window waits for its job before it goes; this only guards against a thread left behind.
  if (thread_) {
    thread_->wait();
    delete thread_;
  }
}

bool WindowJob::Start(std::function<void()> work) {
  if (thread_) return false;
  control_.cancel.store(false);
  thread_ = QThread::create(std::move(work));
  // Queued to this object's thread: Running() stays true until the window has seen the end.
  connect(thread_, &QThread::finished, this, [this] {
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    emit Finished();
  }, Qt::QueuedConnection);
  thread_->start();
  return true;
}

void WindowJob::WaitUntilFinished() {
  if (!thread_) return;
  QEventLoop loop;
  connect(this, &WindowJob::Finished, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace visograft
