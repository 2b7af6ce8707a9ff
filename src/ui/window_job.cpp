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

bool WindowJob::Start(std::function<void(Session&)> work) {
  if (thread_) return false;
  control_.Reset();
  holder_.store(Holder::Worker);
  thread_ = QThread::create([this, work = std::move(work)] { work(session_); });
  // Queued to this object's thread: Running() stays true until the window has seen the end.
  connect(thread_, &QThread::finished, this, [this] {
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    holder_.store(Holder::Window);
    emit Finished();
  }, Qt::QueuedConnection);
  thread_->start();
  return true;
}

Session* WindowJob::IdleSession() const {
  Q_ASSERT(QThread::currentThread() == thread());
  return holder_.load() == Holder::Worker ? nullptr : &session_;
}

void WindowJob::RunLent(const std::function<void()>& call) {
  Q_ASSERT(QThread::currentThread() == thread());
  const Holder before = holder_.exchange(Holder::WindowForWorker);
  call();
  holder_.store(before);
}

void WindowJob::WaitUntilFinished() {
  if (!thread_) return;
  QEventLoop loop;
  connect(this, &WindowJob::Finished, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace visograft
