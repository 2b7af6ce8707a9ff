// A long command of the window (a load, a write) on a worker thread of its own, so that the
// window keeps painting while it runs. Its end is reported on the window's thread.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>

#include "common/job_control.h"

class QThread;

namespace visograft {

class WindowJob : public QObject {
  Q_OBJECT

 public:
  explicit WindowJob(QObject* parent = nullptr) : QObject(parent) {}
  ~WindowJob() override;

  // Runs work on a new worker thread. False, and nothing runs, while a job is running already.
  bool Start(std::function<void()> work);
  // True from Start until Finished has been delivered on the window's thread.
  bool Running() const { return thread_ != nullptr; }
  // Returns once the running job has ended, processing the window's events meanwhile: the
  // worker may be waiting for the window to answer a dialog.
  void WaitUntilFinished();

  // Asks the running job to stop at its next safe point. The flag is cleared by Start; the
  // commands read it through Control(), which they are given.
  void RequestCancel() { control_.cancel.store(true); }
  const std::atomic<bool>& CancelFlag() const { return control_.cancel; }
  // The cancel flag and the progress callback the job's command reports to. The callback is the
  // owner's to set, once, before the first Start; it is called on the worker.
  JobControl& Control() { return control_; }

 signals:
  void Finished();

 private:
  QThread* thread_ = nullptr;
  JobControl control_;
};

}  // namespace visograft
