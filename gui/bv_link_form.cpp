/*
 * A frameless top-level window whose face depends on ApplyResultState. States 0, 1 and 3 go
 * through ShowVerdict, which sizes the window to that verdict's picture and moves the close image
 * and footer into its group. State 2 shows the running picture, and state 255 hides the window.
 * Clicks on the picture areas call the replaceable `openUrl_`, `runHubRestart_` and
 * `endApplication_`, so a caller can substitute them. Closing only hides the window, and every
 * hide emits verdictShown(false).
 */
#include "gui/bv_link_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QScreen>

#include "gui/picture_box.h"
#include "gui/verdict_words.h"
#include "platform/process.h"
#include "platform/trace.h"
#include "shell/embedded_blocks.h"
#include "ui_bv_link_form.h"

namespace brevan::gui {
TnyxFormBvLink::TnyxFormBvLink(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::TnyxFormBvLink>()),
      openUrl_([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      runHubRestart_([](const QString& program, int waitMs) {
        // The working folder and its sys/ sit in a folder other users may share: both are
        // checked now, on the descriptors the helper is then started from.
        const platform::ProgramRun run = platform::RunOwnHelper(program.toStdString(), 2, waitMs);
        // A refused start is only traced; the close still ends the program.
        if (run.end == platform::ProgramEnd::kRefused) {
          platform::SendTrace("hub restart not started: " + run.why);
        }
      }),
      endApplication_([] { QCoreApplication::quit(); }) {
  ui_->setupUi(this);
  auto connectArea = [this](PictureBox* area, void (TnyxFormBvLink::*handler)()) {
    connect(area, &PictureBox::clicked, this, handler);
  };
  connectArea(ui_->nyxImgLinkBv, &TnyxFormBvLink::nyxImgLinkBvClick);
  // The verdict and not-verdict contact areas share one handler, as do the two help areas below.
  connectArea(ui_->nyxImgNotBvLinkBv, &TnyxFormBvLink::nyxImgLinkBvClick);
  connectArea(ui_->nyxImgLinkFq, &TnyxFormBvLink::nyxImgLinkFqClick);
  connectArea(ui_->nyxImgNotBvLinkFq, &TnyxFormBvLink::nyxImgLinkFqClick);
  connectArea(ui_->nyxImgLinkQJ, &TnyxFormBvLink::nyxImgLinkQJClick);
  connectArea(ui_->nyxImgLinkQJFq, &TnyxFormBvLink::nyxImgLinkQJFqClick);
  connectArea(ui_->nyxImgClose, &TnyxFormBvLink::nyxImgCloseClick);
  // Every area is a button for the keyboard too (Tab moves between them), with a name a screen
  // reader says.
  const std::pair<PictureBox*, const char*> areas[] = {
      {ui_->nyxImgLinkBv, kContactAreaName},   {ui_->nyxImgNotBvLinkBv, kContactAreaName},
      {ui_->nyxImgLinkQJ, kContactAreaName},   {ui_->nyxImgLinkFq, kHelpAreaName},
      {ui_->nyxImgNotBvLinkFq, kHelpAreaName}, {ui_->nyxImgLinkQJFq, kHelpAreaName},
      {ui_->nyxImgClose, kCloseAreaName}};
  for (const auto& [area, name] : areas) {
    // StrongFocus lets Tab and a click both give an area focus.
    area->setFocusPolicy(Qt::StrongFocus);
    area->setAccessibleName(QString::fromUtf8(name));
  }
  // The footer starts without the Escape hint until a caller reports the key was grabbed.
  SetEscapeHint(false);
}

TnyxFormBvLink::~TnyxFormBvLink() = default;

void TnyxFormBvLink::SetEscapeHint(bool shown) {
  const QString footer = QString::fromLatin1(kFooterText);
  ui_->nyxLbFooter->setText(shown ? footer + QLatin1Char(' ') + QString::fromLatin1(kEscapeHintText)
                                  : footer);
}

void TnyxFormBvLink::HideAllGroups() {
  // The close image and footer are not listed: they live inside whichever group ShowVerdict last
  // moved them into.
  for (QWidget* w : {static_cast<QWidget*>(ui_->nyxGbRun), static_cast<QWidget*>(ui_->ImgRun),
                     static_cast<QWidget*>(ui_->ImgIsBV), static_cast<QWidget*>(ui_->nyxGbIsBv),
                     static_cast<QWidget*>(ui_->nyxGbNotBv), static_cast<QWidget*>(ui_->ImgNotBV),
                     static_cast<QWidget*>(ui_->nyxGbIsQJ), static_cast<QWidget*>(ui_->ImgIsQJ)}) {
    w->hide();
  }
}

void TnyxFormBvLink::CentreOnScreen() {
  // Falls back to the primary screen before the window is placed on one; with no screen at all,
  // the position is left alone.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  // A 1920×1080 screen at (0,0) and an 800×600 window give (560,240).
  move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

// The three verdict states share one shape: the group and its picture at the top left, the
// window the picture's size, the close image in the group's top row at left 736, the footer in
// the picture's bottom band.
void TnyxFormBvLink::ShowVerdict(std::uint8_t state, QWidget* group, PictureBox* picture,
                                 const std::function<void()>& soundStep) {
  HideAllGroups();
  // The picture's words, for screen readers.
  setAccessibleName(QString::fromUtf8(VerdictTitle(state)));
  setAccessibleDescription(QString::fromUtf8(VerdictDescription(state)));
  picture->show();
  group->show();
  group->move(0, 0);
  picture->move(0, 0);
  const QSize size = picture->size();
  // The window and the group both take the picture's size, so there is no border around it.
  resize(size);
  group->resize(size);
  CentreOnScreen();
  // Visible before `soundStep`, so the sound plays with the picture up; verdictShown(true)
  // follows, before show and raise.
  setVisible(true);
  // Children of a hidden group stay hidden, so these two move into the shown group. setParent
  // makes a widget invisible, which is why show follows.
  ui_->nyxImgClose->setParent(group);
  ui_->nyxImgClose->move(kCloseImageLeft, 0);
  ui_->nyxImgClose->show();
  ui_->nyxImgClose->raise();
  ui_->nyxLbFooter->setParent(group);
  // An 800×500 picture gives a footer at (24,466), 752 wide and 28 high.
  ui_->nyxLbFooter->setGeometry(kFooterInset, size.height() - kFooterTop,
                                size.width() - 2 * kFooterInset, kFooterHeight);
  ui_->nyxLbFooter->show();
  ui_->nyxLbFooter->raise();
  emit verdictShown(true);
  if (soundStep) soundStep();
  show();
  raise();
}

void TnyxFormBvLink::ApplyResultState(std::uint8_t state, const std::function<void()>& soundStep) {
  switch (state) {
    case 0:
      // The not-verdict gets no sound step.
      ShowVerdict(state, ui_->nyxGbNotBv, ui_->ImgNotBV, nullptr);
      break;
    case 1:
      ShowVerdict(state, ui_->nyxGbIsBv, ui_->ImgIsBV, soundStep);
      break;
    case 3:
      ShowVerdict(state, ui_->nyxGbIsQJ, ui_->ImgIsQJ, soundStep);
      break;
    case 2:
      // A card was found and is being identified: nothing to look at yet, a zero-size window.
      emit verdictShown(false);
      ui_->nyxImgClose->hide();
      ui_->nyxLbFooter->hide();
      HideAllGroups();
      ui_->nyxGbRun->show();
      ui_->nyxGbRun->move(0, 0);
      ui_->ImgRun->move(0, 0);
      // With a zero size, CentreOnScreen puts the window's corner at the screen centre, and the
      // next move lifts it 50 pixels.
      resize(0, 0);
      ui_->nyxGbRun->resize(ui_->ImgRun->size());
      CentreOnScreen();
      move(x(), y() - kRunningLift);
      setVisible(true);
      show();
      break;
    case 255:
      // The hideEvent override then emits verdictShown(false).
      setVisible(false);
      hide();
      break;
    default:
      break;
  }
}

void TnyxFormBvLink::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window alive for the next state.
  event->ignore();
  hide();
}

void TnyxFormBvLink::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Also fires after state 255 and after a close, so Escape handling is released on every hide.
  emit verdictShown(false);
}

void TnyxFormBvLink::nyxImgLinkBvClick() {
  openUrl_(QUrl(QString::fromLatin1(kMakerContactPage)));
}

void TnyxFormBvLink::nyxImgLinkFqClick() {
  openUrl_(QUrl(QString::fromLatin1(kSecondHelpPage)));
}

void TnyxFormBvLink::nyxImgLinkQJClick() {
  openUrl_(QUrl(QString::fromLatin1(kMakerContactPage)));
}

void TnyxFormBvLink::nyxImgLinkQJFqClick() {
  openUrl_(QUrl(QString::fromLatin1(kSecondHelpPage)));
}

void TnyxFormBvLink::nyxImgCloseClick() {
  const QString program =
      QString::fromStdString(closeSettings_.sysFolder + std::string(shell::kHubRestartFileName));
  // The restart runs only when the flag is 1 and the folder is known and ours; otherwise the
  // program simply ends.
  if (closeSettings_.hubRestartFlag == 1 && closeSettings_.sysFolderIsOurs &&
      !closeSettings_.sysFolder.empty()) {
    runHubRestart_(program, kHubRestartWaitMs);
  }
  // Reached whether or not the restart ran; the default runner waits up to kHubRestartWaitMs
  // before this.
  endApplication_();
}

}  // namespace brevan::gui
