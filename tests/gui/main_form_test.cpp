// The hidden main window: the auto-detect timer, the tray icon and its menu, the hot key, the
// small handlers, the fields the detection steps use, and an orderly close.
#include "gui/main_form.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "detection/detect_shared.h"
#include "detection/drive_scan.h"
#include "gui/picture_box.h"
#include "gui/readers_page.h"
#include "gui/widget_memo.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/trace_lines.h"
#include "ui_bv_link_form.h"
#include "ui_main_form.h"

namespace brevan::testing {
namespace {

class MainFormTest : public MainWindowFixture {};

// Start-up shows nothing of the program; the timer it started puts the tray icon up and hides
// the window on its third tick, about three seconds in.
TEST_F(MainFormTest, StartShowsNothingAndTheRunningTimerGoesToTheTrayOnItsThirdTick) {
  QCoreApplication::processEvents();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
  }
  form->show();  // as a technician might have done
  ASSERT_TRUE(QTest::qWaitFor([this] { return form->Tray().Present(); }, 15000));
  EXPECT_EQ(form->tickCount(), 3);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->Shutdown1()->text(), "Exit");
}

TEST_F(MainFormTest, TimerPutsTheTrayUpOnItsThirdTickAndStopsOnItsSixth) {
  form->show();  // as a technician might have done
  EXPECT_EQ(form->Shutdown1()->text(), "&Shutdown");
  for (int tick = 1; tick <= 6; ++tick) {
    SCOPED_TRACE(tick);
    form->TimerAutoTimer();
    EXPECT_EQ(form->tickCount(), tick);
    const bool trayTime = tick >= 3;
    EXPECT_EQ(ui().CheckBox2->isChecked(), trayTime);
    EXPECT_EQ(form->Tray().Present(), trayTime);
    EXPECT_EQ(ui().Button4->isEnabled(), trayTime);
    EXPECT_EQ(form->Shutdown1()->text(), trayTime ? "Exit" : "&Shutdown");
    // Hidden on the third tick only; shown again after it, the window stays.
    EXPECT_EQ(form->isVisible(), tick != 3);
    EXPECT_EQ(form->TimerAuto().isActive(), tick < 6);
    if (tick == 3) form->show();
  }
  EXPECT_EQ(form->Tray().Icon().toolTip(), "Brevan Inside: waiting for a card");
}

// The tip names the program and what it shows or does, following each change of state.
TEST_F(MainFormTest, TrayTipSaysTheProgramsNameAndItsState) {
  for (int i = 0; i < 3; ++i) form->TimerAutoTimer();
  const std::pair<std::uint8_t, const char*> steps[] = {
      {2, "Brevan Inside: checking a card"},
      {1, "Brevan Inside: Brevan inside"},
      {255, "Brevan Inside: waiting for a card"},
      {2, "Brevan Inside: checking a card"},
      {0, "Brevan Inside: No Brevan controller found"},
      {3, "Brevan Inside: QJ controller inside"},
      {7, "Brevan Inside: QJ controller inside"}};  // not a state: nothing changes
  for (auto [state, tip] : steps) {
    form->ShowResultState(state);
    EXPECT_EQ(form->Tray().Icon().toolTip(), tip) << int(state);
  }
}

// A left click on the icon shows the last verdict again (without its sound); before any there is
// none to show. Other clicks leave the window alone.
TEST_F(MainFormTest, ALeftClickOnTheTrayIconShowsTheLastVerdict) {
  WritePassWav();
  QSystemTrayIcon& icon = form->Tray().Icon();
  emit icon.activated(QSystemTrayIcon::Trigger);
  EXPECT_FALSE(bvLink->isVisible());
  form->ShowResultState(3);
  form->ShowResultState(255);  // the card taken out
  ASSERT_FALSE(bvLink->isVisible());
  const int playsBefore = plays;
  emit icon.activated(QSystemTrayIcon::Context);
  EXPECT_FALSE(bvLink->isVisible());
  emit icon.activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(bvLink->isVisible());
  EXPECT_TRUE(bvLink->ui().nyxGbIsQJ->isVisible());
  EXPECT_EQ(plays, playsBefore);
  // The running picture is no verdict: the last one stays the one shown.
  form->ShowResultState(2);
  form->ShowResultState(255);
  emit icon.activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(bvLink->ui().nyxGbIsQJ->isVisible());
}

TEST_F(MainFormTest, TrayMenuOpensTheEngineeringViewOrEndsTheProgram) {
  QList<QAction*> items;
  for (QAction* action : form->PopupMenu1()->actions()) {
    if (!action->isSeparator()) items << action;
  }
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0], form->EngineeringViewAction());
  EXPECT_EQ(items[1], form->Shutdown1());
  EXPECT_EQ(form->Tray().Icon().contextMenu(), form->PopupMenu1());
  for (int i = 0; i < 3; ++i) form->TimerAutoTimer();
  ASSERT_TRUE(form->Tray().Present());
  ASSERT_FALSE(form->isVisible());
  form->EngineeringViewAction()->trigger();
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(ui().PageControl1->isVisible());
  form->Shutdown1()->trigger();
  EXPECT_FALSE(form->Tray().Present());
  EXPECT_FALSE(form->isVisible());
  // The close ran: the service state is released.
  EXPECT_EQ(form->Shared(), nullptr);
  EXPECT_EQ(form->DeviceList(), nullptr);
}

TEST_F(MainFormTest, TrayCheckBoxAndRadioButtonsDriveTheIcon) {
  auto image = [](const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
  const QIcon state1(ui().Image1->source()), state2(ui().Image2->source());
  ASSERT_NE(image(state1), image(state2));

  // Radio switches while the icon is down change nothing.
  QTest::mouseClick(ui().RadioButton2, Qt::LeftButton);
  EXPECT_FALSE(form->Tray().Present());

  QTest::mouseClick(ui().CheckBox2, Qt::LeftButton);
  EXPECT_TRUE(form->Tray().Present());
  EXPECT_TRUE(form->Tray().Icon().isVisible());
  EXPECT_TRUE(ui().Button4->isEnabled());
  EXPECT_EQ(image(form->Tray().Icon().icon()), image(state2));
  QTest::mouseClick(ui().RadioButton1, Qt::LeftButton);
  EXPECT_EQ(image(form->Tray().Icon().icon()), image(state1));

  QTest::mouseClick(ui().CheckBox2, Qt::LeftButton);
  EXPECT_FALSE(form->Tray().Present());
  EXPECT_FALSE(form->Tray().Icon().isVisible());
  EXPECT_FALSE(ui().Button4->isEnabled());
  // Removing an icon that is not there is a harmless failed request; a modify without an add
  // before it brings nothing back.
  EXPECT_FALSE(form->SetTrayIcon(gui::TrayAction::kDelete));
  form->SetTrayIcon(gui::TrayAction::kModify);
  EXPECT_FALSE(form->Tray().Present());
  EXPECT_FALSE(form->Tray().Icon().isVisible());
}

// Escape as the global key reports it: the result window hides, and only for our identifier.
TEST_F(MainFormTest, EscapeHidesTheResultWindow) {
  form->ShowResultState(1);
  emit form->HotKey().activated(gui::kHotKeyId + 1);
  EXPECT_TRUE(bvLink->isVisible());
  emit form->HotKey().activated(gui::kHotKeyId);
  EXPECT_FALSE(bvLink->isVisible());
  // Escape on a hidden window changes nothing; the next verdict shows it again.
  emit form->HotKey().activated(gui::kHotKeyId);
  EXPECT_FALSE(bvLink->isVisible());
  form->ShowResultState(0);
  EXPECT_TRUE(bvLink->isVisible());
}

// Offscreen, as on Wayland, there is no X11 connection: Escape is not grabbed, and the verdict
// window must not offer it.
TEST_F(MainFormTest, WhereEscapeIsNotGrabbedTheVerdictFooterDoesNotOfferIt) {
  ASSERT_FALSE(form->HotKey().IsRegistered(gui::kHotKeyId));
  for (std::uint8_t state : {0, 1, 3}) {
    form->ShowResultState(state);
    EXPECT_TRUE(bvLink->ui().nyxLbFooter->isVisible()) << int(state);
    EXPECT_FALSE(bvLink->ui().nyxLbFooter->text().contains("Esc")) << int(state);
  }
}

TEST_F(MainFormTest, DriveFieldShowsUpperCaseButTheNextStepReadsTheNameAsSet) {
  const std::string drive = Add("plain");
  detection::DetectionHost& fields = form->Detection();
  platform::StringList deviceList;
  ASSERT_EQ(detection::PreScanDevice(fields, deviceList), 1);
  fields.ShowFields();
  EXPECT_EQ(ui().EdAutoDev->text(), QString::fromStdString(drive).toUpper());
  EXPECT_EQ(fields.edAutoDev, drive);
  // The watch step opens what the scan found, whatever the window shows.
  EXPECT_TRUE(detection::CheckMediaExsit(fields, fields.edAutoDev));
  fields.ShowFields();
  EXPECT_NE(fields.edAutoCap, "No Media");
  EXPECT_EQ(ui().EdAutoCap->text().toStdString(), fields.edAutoCap);
}

TEST_F(MainFormTest, Button3DetectsTheDriveNamedInComboBox1) {
  const std::string drive = Add("qj");
  ui().ComboBox1->setEditText(QString::fromStdString(drive));
  QTest::mouseClick(ui().Button3, Qt::LeftButton);
  EXPECT_TRUE(bvLink->isVisible());
  EXPECT_TRUE(bvLink->ui().nyxGbIsQJ->isVisible());
  EXPECT_EQ(ui().nyxEdAutoCap->text().toStdString(),
            device::CommonFunction::CapacityText(0x1FFFFFF));
  EXPECT_EQ(ui().nyxLbAutoCap->text(), "Capacity: ");
}

TEST_F(MainFormTest, Memo1DoubleClickClearsIt) {
  form->Detection().memo1->AppendLine("one");
  ASSERT_FALSE(ui().Memo1->toPlainText().isEmpty());
  QTest::mouseDClick(ui().Memo1->viewport(), Qt::LeftButton);
  EXPECT_TRUE(ui().Memo1->toPlainText().isEmpty());
}

TEST_F(MainFormTest, VolumeArrivalSendsTheCycleBackToScanningAfterThreePasses) {
  form->Shared()->SetState(detection::kDetectWatch);
  platform::DeviceEvent arrival{platform::kDeviceArrival, true, 0, "sim0"};
  form->OnDeviceChange(arrival);
  EXPECT_EQ(form->Shared()->detectState.load(), detection::kDetectScan);
  EXPECT_EQ(form->Shared()->detectDelayTicks.load(), 3);
  // After the close there is no shared state left to touch: the event is ignored.
  form->FormClose();
  form->OnDeviceChange(arrival);
}

// Without a notification area the window is not hidden (nothing would be left): it stays in the
// task bar, minimised, in its compact view, and the trace says why.
TEST_F(MainFormTest, WithoutATrayTheWindowStaysMinimisedInTheTaskBar) {
  trayAvailable = false;
  TraceLines trace;
  for (int i = 0; i < 3; ++i) form->TimerAutoTimer();
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->isMinimized());
  EXPECT_EQ(form->windowOpacity(), 1.0);
  EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(ui().ShowPanel->isVisible());
  EXPECT_TRUE(ui().BtnExit->isVisible());
  EXPECT_TRUE(ui().EdAutoDev->isVisible());
  EXPECT_FALSE(ui().CheckBox2->isVisible());
  EXPECT_FALSE(ui().RadioButton1->isVisible());
  EXPECT_FALSE(ui().PageControl1->isVisible());
  EXPECT_TRUE(
      trace.Has("no system tray on this desktop: the main window stays minimised in the task bar"));
  // The following ticks leave it so.
  for (int i = 0; i < 3; ++i) form->TimerAutoTimer();
  EXPECT_TRUE(form->isMinimized());
}

// However large the display scale, the engineering view fits the screen it opens on, and every
// control can still be reached: what does not fit scrolls. (Run again at 200%.)
TEST_F(MainFormTest, EngineeringViewFitsTheScreenAndScrollsToEveryControl) {
  const QSize designed = form->size();
  form->ShowEngineeringView();
  const QRect available = form->screen()->availableGeometry();
  EXPECT_TRUE(available.contains(form->frameGeometry()))
      << form->frameGeometry().width() << "x" << form->frameGeometry().height() << " on "
      << available.width() << "x" << available.height();
  auto* area = form->findChild<QScrollArea*>(QStringLiteral("ScrollArea"));
  ASSERT_NE(area, nullptr);
  ASSERT_NE(area->widget(), nullptr);
  EXPECT_GE(area->widget()->width(), designed.width());
  EXPECT_GE(area->widget()->height(), ui().PageControl1->geometry().bottom());
  for (QWidget* control :
       {static_cast<QWidget*>(ui().PageControl1), static_cast<QWidget*>(ui().ShowPanel),
        static_cast<QWidget*>(ui().Memo1)}) {
    EXPECT_TRUE(area->widget()->isAncestorOf(control));
    EXPECT_TRUE(control->isVisible());
  }
  // Shown again, the view keeps its one scroll area.
  form->ShowEngineeringView();
  EXPECT_EQ(form->findChildren<QScrollArea*>(QStringLiteral("ScrollArea")).size(), 1);
}

TEST_F(MainFormTest, EngineeringViewShowsTheWindowAndEveryTab) {
  // The table of readers belongs to the engineering view alone.
  EXPECT_EQ(form->ReadersPage(), nullptr);
  form->ShowEngineeringView();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowOpacity(), 1.0);
  EXPECT_TRUE(ui().PageControl1->isVisible());
  // The three pages of the form, the capacity probe, then the readers.
  ASSERT_EQ(ui().PageControl1->count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(ui().PageControl1->isTabVisible(i));
  EXPECT_EQ(ui().PageControl1->tabText(3), "Probe");
  ASSERT_NE(form->ReadersPage(), nullptr);
  EXPECT_EQ(ui().PageControl1->widget(4), static_cast<QWidget*>(form->ReadersPage()));
  EXPECT_EQ(ui().PageControl1->tabText(4), "Readers");
  // Shown again, the view keeps its one table.
  form->ShowEngineeringView();
  EXPECT_EQ(ui().PageControl1->count(), 5);
  // The timer sends the tray up but leaves the technician's window open.
  for (int i = 0; i < 3; ++i) form->TimerAutoTimer();
  EXPECT_TRUE(form->Tray().Present());
  EXPECT_TRUE(form->isVisible());
}

}  // namespace
}  // namespace brevan::testing
