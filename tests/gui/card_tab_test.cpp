// The card information tab on the simulated reader, and the information window it opens.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "gui/card_info_page.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/forwarding_backend.h"
#include "tests/support/trace_lines.h"
#include "ui_card_info_page.h"
#include "ui_info_form.h"
#include "ui_main_form.h"

namespace brevan::testing {
namespace {

// A simulator that also lists a drive no open ever succeeds on.
class SimWithDeadDrive : public platform::sim::SimBackend {
 public:
  using SimBackend::SimBackend;
  // Returns the simulator's own drives plus the name "dead", which no reader was added under, so a
  // scan finds one more drive than the simulator can open.
  std::vector<std::string> ListRemovableDrives() override {
    auto drives = SimBackend::ListRemovableDrives();
    drives.push_back("dead");
    return drives;
  }
};

// Each test starts with the windows created and the page's message box replaced by a recorder, so
// texts the page would show in a dialog land in `messages` for the test to compare.
class CardTabTest : public GuiFixture {
 protected:
  void SetUp() override {
    CreateWindows();
    page().SetMessageBox([this](const QString& text) { messages.push_back(text); });
  }
  gui::CardInfoPage& page() { return form->CardPage(); }
  Ui::CardInfoPage& ui() { return page().ui(); }
  // Reads the drive list's texts in row order; an empty list gives an empty QStringList.
  QStringList ListItems() {
    QStringList items;
    for (int i = 0; i < ui().nyxLbDevListCid->count(); ++i) {
      items << ui().nyxLbDevListCid->item(i)->text();
    }
    return items;
  }
  // Clicks the centre of the row's rectangle inside the viewport, so the choice goes through the
  // list's own mouse handling as a user's click would, rather than setting the current row
  // directly.
  void ClickItem(int row) {
    QListWidget* list = ui().nyxLbDevListCid;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
  }
  QString Status() { return ui().nyxLabStsCid->text(); }

  QStringList messages;
};

TEST_F(CardTabTest, StartsWithItsDesignedTexts) {
  EXPECT_EQ(Status(), "No Device ..");
  EXPECT_EQ(ui().nyxBtnCidScan->text(), "Scan Devcie");
  EXPECT_FALSE(ui().nyxBtnCidCid->isEnabled());
  EXPECT_TRUE(ui().nyxCbCidList->isHidden());
  EXPECT_EQ(ui().nyxPrgBarMp->maximum(), 10);
  EXPECT_EQ(page().cardTabHandle(), platform::kEmptyHandle);
}

TEST_F(CardTabTest, ScanWithoutAnyDrive) {
  page().nyxBtnCidScanClick();
  EXPECT_TRUE(ListItems().isEmpty());
  EXPECT_EQ(Status(), "No device..");
  EXPECT_FALSE(ui().nyxBtnCidCid->isEnabled());
  EXPECT_TRUE(ui().nyxBtnCidScan->isEnabled());
}

// One expected outcome per simulated profile: the status text that follows the drive name, whether
// the dump button becomes usable, and whether the page keeps a handle open afterwards.
struct CardCase {
  const char* profile;
  QString status;  // after "sim0"
  bool dumpEnabled;
  bool heldOpen;
};

TEST_F(CardTabTest, ClickingADriveReportsItsCardOrNoMedia) {
  const CardCase cases[] = {
      {"empty", " : No Media", false, true},
      {"empty-121", " : No Media", false, true},  // capacity value 248319
      {"brevan", " : 8.00 GB", true, true},
      {"brevan-small", " : 1023 MB", true, true},
  };
  // Each case gets its own backend made current, so the drive is the only one listed; the held
  // drive is closed and the fixture's backend restored before the local one goes out of scope at
  // the end of the iteration.
  for (const CardCase& c : cases) {
    SCOPED_TRACE(c.profile);
    platform::sim::SimBackend sim;
    platform::SetCurrentBackend(&sim);
    const std::string drive = sim.AddReader(*platform::sim::FindSimProfile(c.profile));
    page().nyxBtnCidScanClick();
    ASSERT_EQ(ListItems(), QStringList{QString::fromStdString(drive)});
    EXPECT_EQ(Status(), "Please select device..");
    ClickItem(0);
    EXPECT_EQ(Status(), QString::fromStdString(drive) + c.status);
    EXPECT_EQ(ui().nyxBtnCidCid->isEnabled(), c.dumpEnabled);
    EXPECT_EQ(page().cardTabHandle() != platform::kEmptyHandle, c.heldOpen);
    page().CloseHeldDrive();
    platform::SetCurrentBackend(&this->sim);
  }
}

// The only listed drive fails to open, so the list stays empty, yet the status still asks for a
// choice because it follows the number of drives found.
TEST_F(CardTabTest, ADriveThatCannotBeOpenedIsLeftOutButCounted) {
  SimWithDeadDrive dead;
  platform::SetCurrentBackend(&dead);
  TraceLines trace;
  page().nyxBtnCidScanClick();
  EXPECT_TRUE(ListItems().isEmpty());
  // The count is of drives found, not of drives opened.
  EXPECT_EQ(Status(), "Please select device..");
  // Its slot is closed after the failed open as after any other, and the close is logged.
  const auto failed = std::find(trace.lines.begin(), trace.lines.end(),
                                dead.DrivePath("dead") + " :: Open Drive fail.");
  // Asserted first, so that the search for the close line below starts at the failed open and
  // proves the close is logged after it.
  ASSERT_NE(failed, trace.lines.end());
  EXPECT_NE(std::find(failed, trace.lines.end(), "Close Drive fail."), trace.lines.end());
  // Put back before `dead` is destroyed at the end of the test, so no later test sees a backend
  // that is gone.
  platform::SetCurrentBackend(&sim);
}

// Unplugged after the scan, the drive is still listed, so the click's open is what fails; the page
// then holds no handle and keeps the dump button off.
TEST_F(CardTabTest, OpenFailureOnAClickSaysNoDevice) {
  const std::string drive = Add("brevan");
  page().nyxBtnCidScanClick();
  sim.Unplug(drive);
  ClickItem(0);
  EXPECT_EQ(Status(), "No Device !!");
  EXPECT_FALSE(ui().nyxBtnCidCid->isEnabled());
  EXPECT_EQ(page().cardTabHandle(), platform::kEmptyHandle);
}

// The simulator, with closes that fail while `closeFails` is set.
class SimRefusingClose : public ForwardingBackend {
 public:
  using ForwardingBackend::ForwardingBackend;
  // While `closeFails` is set, the inner backend is never asked, so the handle stays open in the
  // simulator and can still be closed through it later.
  bool Close(platform::DriveHandle handle) override { return !closeFails && inner_.Close(handle); }
  bool closeFails = false;
};

// The second click on the same row first tries to close the held drive; the close fails, yet the
// page clears its handle and capacity anyway.
TEST_F(CardTabTest, AHeldDriveThatWillNotCloseSaysSoAndIsForgotten) {
  SimRefusingClose refusing(sim);
  platform::SetCurrentBackend(&refusing);
  const std::string drive = Add("brevan");
  page().nyxBtnCidScanClick();
  ClickItem(0);
  ASSERT_EQ(Status(), QString::fromStdString(drive) + " : 8.00 GB");
  const platform::DriveHandle held = page().cardTabHandle();
  refusing.closeFails = true;
  ClickItem(0);
  EXPECT_EQ(Status(), "Device Close Fail");
  EXPECT_FALSE(ui().nyxBtnCidCid->isEnabled());
  EXPECT_EQ(page().cardTabHandle(), platform::kEmptyHandle);
  EXPECT_EQ(page().cardTabCapacity(), 0u);
  refusing.closeFails = false;
  EXPECT_TRUE(sim.Close(held)) << "forgotten, not closed";
  platform::SetCurrentBackend(&sim);
}

// Up and down in the list choose a drive as a click does; a click checks its drive once, and
// focus arriving in the list chooses nothing.
TEST_F(CardTabTest, ArrowKeysChooseADriveAsAClickDoes) {
  const std::string empty = Add("empty");
  const std::string card = Add("brevan");
  page().nyxBtnCidScanClick();
  QListWidget* list = ui().nyxLbDevListCid;
  ASSERT_EQ(ListItems().size(), 2);
  // On the screen, so that focus really arrives.
  form->ShowEngineeringView();
  form->ui().PageControl1->setCurrentWidget(form->ui().TabSheet3);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  list->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  ASSERT_TRUE(list->hasFocus());
  // Focus moves the current row to 0 but leaves the status as it was after the scan, showing that
  // focus alone opened nothing.
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(Status(), "Please select device..");

  ClickItem(0);
  EXPECT_EQ(Status(), QString::fromStdString(empty) + " : No Media");
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(Status(), QString::fromStdString(card) + " : 8.00 GB");
  EXPECT_TRUE(ui().nyxBtnCidCid->isEnabled());
  EXPECT_NE(page().cardTabHandle(), platform::kEmptyHandle);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(Status(), QString::fromStdString(empty) + " : No Media");
  EXPECT_FALSE(ui().nyxBtnCidCid->isEnabled());

  // With the command log cleared, a click on the other drive must leave exactly one command, the
  // capacity read.
  sim.ClearCommands();
  ClickItem(1);
  EXPECT_EQ(Status(), QString::fromStdString(card) + " : 8.00 GB");
  EXPECT_EQ(sim.Commands().size(), 1u) << "one capacity read per choice";
}

// The status is overwritten before the second click, so finding the size again proves it was
// rewritten; a different handle shows the drive was closed and opened anew.
TEST_F(CardTabTest, ClickingTheSameDriveTwiceClosesAndReopensIt) {
  Add("brevan");
  page().nyxBtnCidScanClick();
  ClickItem(0);
  const platform::DriveHandle first = page().cardTabHandle();
  ui().nyxLabStsCid->setText("stale");
  ClickItem(0);
  EXPECT_NE(page().cardTabHandle(), first);
  EXPECT_EQ(Status(), "sim0 : 8.00 GB");
  // A new scan lets go of the held drive.
  page().nyxBtnCidScanClick();
  EXPECT_EQ(page().cardTabHandle(), platform::kEmptyHandle);
}

// A file named Log stops the folder from being made; the page reports it with this exact text,
// trailing space included, and sends the drive no command.
TEST_F(CardTabTest, DumpMakesAMissingLogFolderAndSendsNothing) {
  Add("brevan");
  page().nyxBtnCidScanClick();
  ClickItem(0);
  // A Log folder that cannot be made (a file holds its name) is reported.
  std::ofstream(dir / "Log") << "in the way";
  ui().nyxMemoCidLog->setPlainText("old");
  ui().nyxPrgBarMp->setValue(7);
  sim.ClearCommands();
  QTest::mouseClick(ui().nyxBtnCidCid, Qt::LeftButton);
  EXPECT_EQ(messages, QStringList{"Miss Directory :: Log "});
  EXPECT_TRUE(sim.Commands().empty());

  // A missing one is made, in the files folder, without a word.
  std::filesystem::remove(dir / "Log");
  // With the file gone, the folder is made without a new message, and the memo and progress bar
  // are reset for the dump.
  QTest::mouseClick(ui().nyxBtnCidCid, Qt::LeftButton);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Log"));
  EXPECT_EQ(messages.size(), 1);
  EXPECT_TRUE(ui().nyxMemoCidLog->toPlainText().isEmpty());
  EXPECT_EQ(ui().nyxPrgBarMp->value(), 0);
  EXPECT_TRUE(ui().nyxBtnCidCid->isEnabled());
}

// The window is shown maximised with the memo's text as it was, not cleared.
TEST_F(CardTabTest, DisplayInfoShowsTheInformationWindowUntouched) {
  info->ui().nyxMemoLog->setPlainText("kept");
  QTest::mouseClick(ui().nyxBtnDisplayInfo, Qt::LeftButton);
  EXPECT_TRUE(info->isVisible());
  EXPECT_TRUE(info->isMaximized());
  EXPECT_EQ(info->ui().nyxMemoLog->toPlainText(), "kept");
}

class InfoFormTest : public GuiFixture {
 protected:
  void SetUp() override {
    CreateWindows();
    info->SetErrorReporter([this](const QString& text) { errors.push_back(text); });
  }
  // Reads the saved log in binary mode, so the CRLF line ends are compared exactly as written.
  std::string SavedLog() {
    std::ifstream in(dir / "Log" / "SMART.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  QStringList errors;
};

TEST_F(InfoFormTest, StartsEmptyWithItsDesignedControls) {
  EXPECT_EQ(info->windowTitle(), "Information");
  EXPECT_TRUE(info->ui().nyxMemoLog->toPlainText().isEmpty());
  EXPECT_TRUE(info->ui().nyxMemoLog->isReadOnly());
  EXPECT_TRUE(info->ui().Chart1->isHidden());
  EXPECT_EQ(info->ui().nyxBtnSaveLog->text(), "Save Log");
}

// With the fonts this machine really has; ctest runs it at 100% and again at 200%.
TEST_F(InfoFormTest, EachLabelFitsTheWindowEndingFivePixelsLeftOfItsEdit) {
  // The designed size (a maximised window would take the size of the test's small screen).
  info->resize(640, 640);
  info->show();
  QCoreApplication::processEvents();
  Ui::TnyxInfoForm& ui = info->ui();
  const std::pair<QLabel*, QLineEdit*> pairs[] = {{ui.LabeledEditMinLabel, ui.LabeledEditMin},
                                                  {ui.LabeledEditMaxLabel, ui.LabeledEditMax},
                                                  {ui.LabeledEditAvgLabel, ui.LabeledEditAvg}};
  // QRect's right() is the last pixel inside, so right() + 1 is the first pixel past the label;
  // for a label at x 10, 60 wide, right() is 69 and the edit must start at 69 + 1 + 5 = 75.
  for (auto [label, edit] : pairs) {
    SCOPED_TRACE(label->text().toStdString());
    const QRect labelInWindow(label->mapTo(info.get(), QPoint(0, 0)), label->size());
    const QRect editInWindow(edit->mapTo(info.get(), QPoint(0, 0)), edit->size());
    EXPECT_GE(labelInWindow.left(), 0);
    EXPECT_TRUE(info->rect().contains(labelInWindow));
    EXPECT_TRUE(info->rect().contains(editInWindow));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_EQ(labelInWindow.right() + 1 + 5, editInWindow.left());
    // The label and its edit must be vertically centred on each other to within one pixel.
    EXPECT_NEAR(labelInWindow.center().y(), editInWindow.center().y(), 1);
  }
}

// Every line, the last included, ends in CRLF, and each save replaces the file rather than
// appending to it.
TEST_F(InfoFormTest, SaveLogTwiceReplacesTheFile) {
  std::filesystem::create_directory(dir / "Log");
  info->nyxBtnSaveLogClick();
  EXPECT_EQ(SavedLog(), "");  // an empty memo gives an empty file
  info->ui().nyxMemoLog->setPlainText("first line\nsecond line");
  QTest::mouseClick(info->ui().nyxBtnSaveLog, Qt::LeftButton);
  EXPECT_EQ(SavedLog(), "first line\r\nsecond line\r\n");
  info->ui().nyxMemoLog->setPlainText("only");
  info->nyxBtnSaveLogClick();
  EXPECT_EQ(SavedLog(), "only\r\n");
  EXPECT_TRUE(errors.isEmpty());
}

// The Log folder is made next to the fixture's files folder, and the page reports that same path
// as its log file.
TEST_F(InfoFormTest, SaveLogMakesAMissingLogFolderInTheFilesFolder) {
  ASSERT_FALSE(std::filesystem::exists(dir / "Log"));
  info->ui().nyxMemoLog->setPlainText("kept");
  info->nyxBtnSaveLogClick();
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(SavedLog(), "kept\r\n");
  EXPECT_EQ(info->LogFilePath(), (dir / "Log" / "SMART.txt").string());
}

// The log goes through the same writer as the console's dumps: a link under the name is never
// followed, and the refusal is reported with the memo kept.
TEST_F(InfoFormTest, SaveLogNeverFollowsALinkAndKeepsTheMemo) {
  std::filesystem::create_directory(dir / "Log");
  std::ofstream(dir / "target.txt") << "untouched";
  std::filesystem::create_symlink(dir / "target.txt", dir / "Log" / "SMART.txt");
  info->ui().nyxMemoLog->setPlainText("keep me");
  info->nyxBtnSaveLogClick();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("Log/SMART.txt"));
  EXPECT_EQ(info->ui().nyxMemoLog->toPlainText(), "keep me");
  std::ifstream target(dir / "target.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "untouched");
}

// After 700 then 500, the widths come from 700, the width before the change; after the next resize
// to 600 they come from 500.
TEST_F(InfoFormTest, ResizingKeepsMemoAndChartThirtyPixelsNarrowerThanTheWidthBefore) {
  info->show();
  auto resize = [this](int width) {
    info->resize(width, 640);
    QCoreApplication::processEvents();
  };
  resize(700);
  resize(500);  // narrowing: the width before the change counts
  EXPECT_EQ(info->ui().nyxMemoLog->width(), 700 - 30);
  EXPECT_EQ(info->ui().Chart1->width(), 700 - 30);
  resize(600);
  EXPECT_EQ(info->ui().nyxMemoLog->width(), 500 - 30);
}

}  // namespace
}  // namespace brevan::testing
