// The engineering view's table of readers: every removable drive with its current state and
// verdict, each drive followed by a detection cycle of its own on its own thread. Shown only in
// the engineering view; the verdict window and the tray keep to the desktop's one-card cycle.
// The cycles start the first time the table is shown, and then keep going until Stop: nothing
// probes the readers in the background for a technician who never looks at the table.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "detection/result_state.h"
#include "gui/main_thread_queue.h"
#include "platform/device_event.h"

class QTableWidget;

namespace brevan::detection {
class AllDrivesWatch;
}

namespace brevan::gui {

class ReadersPage : public QWidget {
  Q_OBJECT

 public:
  // Column order of the table.
  enum Column { kDriveColumn = 0, kStateColumn = 1, kVerdictColumn = 2 };

  explicit ReadersPage(QWidget* parent = nullptr);
  // Stops the cycles first.
  ~ReadersPage() override;

  // Starts a cycle for every removable drive, and looks for new drives once a second. Does
  // nothing once started or stopped.
  void Start();
  // Ends every cycle (waiting for them) and drops their pending reports.
  void Stop();
  // A device event: to the drive's cycle, or a new reader picked up.
  void OnDeviceChange(const platform::DeviceEvent& event);

  QTableWidget* Table() const { return table_; }
  // Takes up the drives' reports now (tests; the event loop does it otherwise).
  void PickUpDrives();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // On the main thread: the row of the drive (added when new) shows the state.
  void ShowState(const std::string& drive, detection::ResultState state);
  int RowOf(const std::string& drive);

  QTableWidget* table_;
  MainThreadQueue queue_;
  QTimer listTimer_;
  std::unique_ptr<detection::AllDrivesWatch> watch_;
  bool stopped_ = false;
};

}  // namespace brevan::gui
