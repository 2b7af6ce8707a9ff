// A long command of the window (a load, a write) on a worker thread of its own, so that the
// window keeps painting while it runs. The session goes with the job: from Start until the
// window's thread has seen the job end, the worker holds it, and the window's thread reaches it
// only while the worker waits for the window to answer it (a dialog, the faces shown anew).
#pragma once

#include <QObject>
#include <atomic>
#include <functional>

#include "common/job_control.h"

class QThread;

namespace visograft {

struct Session;

class WindowJob : public QObject {
  Q_OBJECT

 public:
  WindowJob(Session& session, QObject* parent = nullptr) : QObject(parent), session_(session) {}
  ~WindowJob() override;

  // Runs work on a new worker thread, handing it the session. False, and nothing runs, while a
  // job is running already.
  bool Start(std::function<void(Session&)> work);
  // True from Start until Finished has been delivered on the window's thread.
  bool Running() const { return thread_ != nullptr; }
  // Returns once the running job has ended, processing the window's events meanwhile: the
  // worker may be waiting for the window to answer a dialog.
  void WaitUntilFinished();

  // On the window's thread: the session, or null while the worker holds it.
  Session* IdleSession() const;
  // On the window's thread, for a worker that waits for it: runs call with the session the
  // window's, and takes it back for the worker before the worker goes on.
  void RunLent(const std::function<void()>& call);

  // Asks the running job to stop at its next safe point. The flag is cleared by Start; the
  // commands read it through Control(), which they are given.
  void RequestCancel() { control_.Cancel(); }
  const std::atomic<bool>& CancelFlag() const { return control_.cancel; }
  // The cancel flag and the progress callback the job's command reports to. The callback is the
  // owner's to set, once, before the first Start; it is called on the worker.
  JobControl& Control() { return control_; }

 signals:
  void Finished();

 private:
  enum class Holder { Window, Worker, WindowForWorker };

  Session& session_;
  std::atomic<Holder> holder_{Holder::Window};
  QThread* thread_ = nullptr;
  JobControl control_;
};

}  // namespace visograft
