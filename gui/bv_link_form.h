// The result window: one borderless picture per verdict, two link areas over it that open web
// pages, and a close image that restarts the USB hubs and ends the program.
#pragma once

#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TnyxFormBvLink;
}

namespace brevan::gui {

class PictureBox;

// The footer under each verdict picture, and what it adds where Escape is grabbed.
inline constexpr const char* kFooterText = "Take the card out to check another one.";
inline constexpr const char* kEscapeHintText = "Esc hides this window.";

// The pages the link areas lead to.
inline constexpr const char* kMakerContactPage = "https://www.example.com/brevan/contact";
inline constexpr const char* kSecondHelpPage = "https://www.example.com/brevan/help/card-check";

// The names the link and close areas give to screen readers.
inline constexpr const char* kContactAreaName = "Contact Brevan (opens a web page)";
inline constexpr const char* kHelpAreaName = "Card check help (opens a web page)";
inline constexpr const char* kCloseAreaName = "Close Brevan Inside";

// Where the close image looks for the hub-restart program and whether it may start it.
struct CloseImageSettings {
  // Ends with the separator; the hub-restart program is sysFolder + "restartHub" (with ".exe" on
  // Windows, as it is unpacked there).
  std::string sysFolder;
  bool sysFolderIsOurs = false;  // never start a program from a folder someone else owns
  std::uint8_t hubRestartFlag = 1;
};

class TnyxFormBvLink : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCloseImageLeft = 736;
  static constexpr int kRunningLift = 50;
  static constexpr int kHubRestartWaitMs = 60000;
  // The footer's band: inset from the picture's sides and above its bottom edge.
  static constexpr int kFooterInset = 24;
  static constexpr int kFooterTop = 34;
  static constexpr int kFooterHeight = 28;

  explicit TnyxFormBvLink(QWidget* parent = nullptr);
  ~TnyxFormBvLink() override;

  // Switches the window to a result state. `soundStep` runs for states 1 and 3 after the
  // window is made visible and before it is shown. Any other state than 0, 1, 2, 3 and 255
  // changes nothing.
  void ApplyResultState(std::uint8_t state, const std::function<void()>& soundStep);

  void SetCloseImageSettings(const CloseImageSettings& settings) { closeSettings_ = settings; }
  // Whether the footer says that Escape hides the window: only true where the global key was
  // grabbed (not on Wayland, not where another client holds Escape).
  void SetEscapeHint(bool shown);
  // How a page is opened (the desktop's URL opener unless replaced).
  void SetUrlOpener(std::function<void(const QUrl&)> opener) { openUrl_ = std::move(opener); }
  // How the hub-restart program is run: path and longest wait (started hidden, waited for).
  void SetHubRestartRunner(std::function<void(const QString&, int)> runner) {
    runHubRestart_ = std::move(runner);
  }
  // How the application is ended after the close image was clicked.
  void SetApplicationEnd(std::function<void()> end) { endApplication_ = std::move(end); }

  Ui::TnyxFormBvLink& ui() { return *ui_; }

 signals:
  // A verdict (state 0, 1 or 3) is about to be shown, or the window no longer shows one (hidden,
  // or showing the running picture). Sent before the window appears, so that whoever takes
  // Escape for it can set the footer's hint in time.
  void verdictShown(bool shown);

 public:
  // Handlers, named after their controls.
  void nyxImgLinkBvClick();
  void nyxImgLinkFqClick();
  void nyxImgLinkQJClick();
  void nyxImgLinkQJFqClick();
  void nyxImgCloseClick();

 protected:
  // Closing only hides: the window lives for the whole run.
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ShowVerdict(std::uint8_t state, QWidget* group, PictureBox* picture,
                   const std::function<void()>& soundStep);
  void HideAllGroups();
  void CentreOnScreen();

  std::unique_ptr<Ui::TnyxFormBvLink> ui_;
  CloseImageSettings closeSettings_;
  std::function<void(const QUrl&)> openUrl_;
  std::function<void(const QString&, int)> runHubRestart_;
  std::function<void()> endApplication_;
};

}  // namespace brevan::gui
