// The engineering console's page: device set-up, the command block editor with its presets, the
// data set-up, Execute and Stop. A thin front end: it converts its fields into ConsoleSettings,
// calls its own ConsoleController (which owns the worker) and shows the controller's view again.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/console_controller.h"
#include "console/console_settings.h"
#include "gui/qt_main_loop.h"
#include "gui/widget_memo.h"

namespace Ui {
class ConsolePage;
}

class QLineEdit;

namespace brevan::gui {

class ConsolePage : public QWidget {
  Q_OBJECT

 public:
  explicit ConsolePage(QWidget* parent = nullptr);
  // The drive chosen in the device list, as its text reads.
  std::string ChosenDrive() const;
  // Ends the worker before the memo and the loop it posts to go.
  ~ConsolePage() override;

  // Shows a message box (text); replaced by tests.
  void SetMessageBox(std::function<void(const QString&)> box) { messageBox_ = std::move(box); }
  // Asks for a file to open; an empty name means cancelled. Replaced by tests.
  void SetOpenFileDialog(std::function<QString()> dialog) { openDialog_ = std::move(dialog); }

  // Where the jobs write their files and look for the list (a full path); the memo names the
  // full path of each. Takes effect at the next Connect.
  void SetFilesFolder(const std::string& folder);
  // The program is ending: a running job ends after its chunk in progress, as on "Stop", and
  // Execute starts nothing more.
  void EndJobs();

  Ui::ConsolePage& ui() { return *ui_; }
  console::ConsoleController& Controller() { return *controller_; }

  // Handlers.
  void nyxBtDpScanDevClick();
  void nyxBtDpConnectClick();
  void nyxClDpScCmdClick();
  void nyxClDpVcCmdClick();
  void nyxBtDpExeClick();
  void nyxBtDpSTTClick();
  void nyxRbDpWPClick();
  void nyxRbDpWFClick();
  void Button1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class ProgressBar;

  // The fields as settings; a text that is not a number shows the conversion error and gives
  // nothing. Execute needs the command block too.
  std::optional<console::ConsoleSettings> ReadSettings(bool withBlock);
  // Preset results back into the fields: the sixteen bytes, their mode, vendor list, direction.
  void ShowBlock(const console::ConsoleSettings& settings);
  void ShowLengths(const console::ConsoleSettings& settings);
  void ShowView();
  void ConversionError(const QString& text);
  bool FilterKey(QLineEdit* edit, QEvent* event);
  // What the field's key filter lets through of a text that reached it otherwise (pasted,
  // dropped): the same characters a key press may type.
  void FilterPasted(QLineEdit* edit);
  bool IsHexField(const QLineEdit* edit) const;
  void AdvanceFrom(int byteIndex);
  void AlignAddress();
  void DefaultLength();

  std::unique_ptr<Ui::ConsolePage> ui_;
  QLineEdit* bytes_[16] = {};
  QtMainLoop mainLoop_;
  WidgetMemo memo_;
  std::unique_ptr<ProgressBar> progress_;
  std::unique_ptr<console::ConsoleController> controller_;
  std::function<void(const QString&)> messageBox_;
  std::function<QString()> openDialog_;
};

}  // namespace brevan::gui
