// The engineering view's Probe action: the counterfeit-capacity probe on the console's chosen
// drive, on a thread of its own, with a progress bar and the result in words. It runs only when
// the user asks; closing the window stops it, and its blocks go back before the panel is gone.
#pragma once

#include <QGroupBox>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "console/capacity_probe.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace brevan::gui {

class CapacityProbePanel : public QGroupBox {
  Q_OBJECT

 public:
  // `drive` gives the name of the drive to probe when the button is pressed.
  explicit CapacityProbePanel(std::function<std::string()> drive, QWidget* parent = nullptr);
  // Stops a running probe and waits until its blocks are back.
  ~CapacityProbePanel() override;

  QPushButton* ProbeButton() const { return button_; }
  QProgressBar* Bar() const { return bar_; }
  QLabel* Result() const { return result_; }
  bool Running() const { return worker_.joinable() && busy_; }

  // The result in words, as the panel shows it.
  static QString ResultText(const console::ProbeReport& report);

 private:
  void Start();
  void Stop();
  void Finished(const QString& text);

  std::function<std::string()> drive_;
  QPushButton* button_;
  QProgressBar* bar_;
  QLabel* result_;
  std::thread worker_;
  std::atomic<bool> run_{true};
  bool busy_ = false;
};

}  // namespace brevan::gui
