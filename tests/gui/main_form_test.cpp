// The hidden main window: the auto-detect timer, the tray icon and its menu, the hot key, the
// small handlers, the fields the detection steps use, and an orderly close.
#include "gui/main_form.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include "detection/detect_shared.h"
#include "detection/drive_scan.h"
#include "gui/picture_box.h"
#include "gui/widget_memo.h"
#include "tests/gui/gui_fixture.h"
#include "ui_bv_link_form.h"
#include "ui_main_form.h"

namespace brevan::testing {
namespace {

class MainFormTest : public MainWindowFixture {};

TEST_F(MainFormTest, StartUpLeavesTheDesignedHiddenWindow) {
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), "Brevan_Inside_D020");
  EXPECT_EQ(form->windowOpacity(), 0.0);
  for (QWidget* w :
       {static_cast<QWidget*>(ui().Memo1), static_cast<QWidget*>(ui().ComboBox1),
        static_cast<QWidget*>(ui().PnShowBrevan), static_cast<QWidget*>(ui().PnShowDeviceType),
        static_cast<QWidget*>(ui().PageControl1), static_cast<QWidget*>(ui().Button3),
        static_cast<QWidget*>(ui().ShowPanel)}) {
    EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
  }
  EXPECT_EQ(ui().GB1->pos(), QPoint(3, 0));
  EXPECT_EQ(ui().ShowPanel->size(), ui().GB1->size() + QSize(6, 6));
  EXPECT_TRUE(ui().PageControl1->isTabVisible(0));
  EXPECT_FALSE(ui().PageControl1->isTabVisible(1));
  EXPECT_FALSE(ui().PageControl1->isTabVisible(2));
  EXPECT_EQ(ui().PageControl1->tabText(1), "Other");
  EXPECT_EQ(ui().PageControl1->tabText(2), "Infomation ");
  EXPECT_EQ(form->programFolder(), dir.string() + "/");
  EXPECT_TRUE(form->TimerAuto().isActive());
  EXPECT_EQ(form->TimerAuto().interval(), 1000);
  EXPECT_FALSE(form->TrayIconPresent());
  EXPECT_TRUE(form->Shared() && form->DeviceList());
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
    EXPECT_EQ(form->TrayIconPresent(), trayTime);
    EXPECT_EQ(ui().Button4->isEnabled(), trayTime);
    EXPECT_EQ(form->Shutdown1()->text(), trayTime ? "Exit" : "&Shutdown");
    // Hidden on the third tick only; shown again after it, the window stays.
    EXPECT_EQ(form->isVisible(), tick != 3);
    EXPECT_EQ(form->TimerAuto().isActive(), tick < 6);
    if (tick == 3) form->show();
  }
  EXPECT_TRUE(form->TrayIcon().toolTip() == "Brevan_Inside_D020");
}

TEST_F(MainFormTest, TrayMenuHasOneItemThatEndsTheProgram) {
  ASSERT_EQ(form->PopupMenu1()->actions().size(), 1);
  EXPECT_EQ(form->PopupMenu1()->actions()[0], form->Shutdown1());
  EXPECT_EQ(form->TrayIcon().contextMenu(), form->PopupMenu1());
  for (int i = 0; i < 3; ++i) form->TimerAutoTimer();
  ASSERT_TRUE(form->TrayIconPresent());
  form->Shutdown1()->trigger();
  EXPECT_FALSE(form->TrayIconPresent());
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
  EXPECT_FALSE(form->TrayIconPresent());

  QTest::mouseClick(ui().CheckBox2, Qt::LeftButton);
  EXPECT_TRUE(form->TrayIconPresent());
  EXPECT_TRUE(ui().Button4->isEnabled());
  EXPECT_EQ(image(form->TrayIcon().icon()), image(state2));
  QTest::mouseClick(ui().RadioButton1, Qt::LeftButton);
  EXPECT_EQ(image(form->TrayIcon().icon()), image(state1));

  QTest::mouseClick(ui().CheckBox2, Qt::LeftButton);
  EXPECT_FALSE(form->TrayIconPresent());
  EXPECT_FALSE(ui().Button4->isEnabled());
  // Removing an icon that is not there is a harmless failed request.
  EXPECT_FALSE(form->SetTrayIcon(2));
  EXPECT_FALSE(form->SetTrayIcon(1));
}

TEST_F(MainFormTest, HotKeyClosesTheResultWindowOnlyForItsIdentifier) {
  // Offscreen there is no X11 connection: registration was refused, without a crash.
  EXPECT_FALSE(form->HotKey().IsRegistered(gui::kHotKeyId));
  form->ShowResultState(1);
  form->OnHotKey(gui::kHotKeyId + 1);
  EXPECT_TRUE(bvLink->isVisible());
  form->OnHotKey(gui::kHotKeyId);
  EXPECT_FALSE(bvLink->isVisible());
  // Escape on a hidden window changes nothing.
  form->OnHotKey(gui::kHotKeyId);
  EXPECT_FALSE(bvLink->isVisible());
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

TEST_F(MainFormTest, EngineeringViewShowsTheWindowAndEveryTab) {
  form->ShowEngineeringView();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowOpacity(), 1.0);
  EXPECT_TRUE(ui().PageControl1->isVisible());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ui().PageControl1->isTabVisible(i));
  // The timer sends the tray up but leaves the technician's window open.
  for (int i = 0; i < 3; ++i) form->TimerAutoTimer();
  EXPECT_TRUE(form->TrayIconPresent());
  EXPECT_TRUE(form->isVisible());
}

}  // namespace
}  // namespace brevan::testing
