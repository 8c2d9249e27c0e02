// The information window: a read-only report log that can be saved in the lasting folder, and an
// erase-count chart with minimum, maximum and average fields. The program puts nothing in it
// itself: it shows whatever its log holds.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TnyxInfoForm;
}
class QScatterSeries;

namespace brevan::gui {

class TnyxInfoForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kResizeMargin = 30;

  explicit TnyxInfoForm(QWidget* parent = nullptr);
  ~TnyxInfoForm() override;

  // The folder the technician's files go to (see LastingFolder); the log is saved to its
  // "Log/SMART.txt", the Log folder made when missing.
  void SetFilesFolder(std::string folder) { filesFolder_ = std::move(folder); }
  // How a failed save is reported (a message box unless replaced).
  void SetErrorReporter(std::function<void(const QString&)> report) {
    reportError_ = std::move(report);
  }
  // Brings the window up, maximised, without touching its contents.
  void ShowWindow();

  Ui::TnyxInfoForm& ui() { return *ui_; }
  QScatterSeries* Series1() const { return series1_; }
  std::string LogFilePath() const;

  // Handlers, named after their controls and events.
  void FormCreate();
  void nyxBtnSaveLogClick();
  // Before the new size applies: the memo and the chart follow the width the window had.
  void FormCanResize(int widthBeforeChange);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetUpChart();
  void PlaceEditLabels();

  std::unique_ptr<Ui::TnyxInfoForm> ui_;
  QScatterSeries* series1_ = nullptr;  // owned by the chart
  std::string filesFolder_;
  std::function<void(const QString&)> reportError_;
};

}  // namespace brevan::gui
