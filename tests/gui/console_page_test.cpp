// The console tab on the simulated reader: device set-up, the block editor and its presets, the
// field filters, Execute through the worker, the data set-up, Stop and a refused Disconnect.
#include "gui/console_page.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFocusEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/sim/sim_profile.h"
#include "tests/gui/gui_fixture.h"
#include "ui_console_page.h"
#include "ui_main_form.h"

namespace brevan::testing {
namespace {

namespace fs = std::filesystem;

class ConsolePageTest : public GuiFixture {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    fs::current_path(dir);  // dump files land here
    CreateWindows();
    page().SetMessageBox([this](const QString& text) { messages << text; });
    page().SetOpenFileDialog([this] { return chosen; });
  }
  void TearDown() override {
    form.reset();  // ends the worker while the backend is still there
    fs::current_path(previous);
  }

  gui::ConsolePage& page() { return form->ConsolePage(); }
  Ui::ConsolePage& ui() { return page().ui(); }
  QLineEdit* Byte(int k) {
    return ui().nyxEdDpCdb0->parentWidget()->findChild<QLineEdit*>(
        QStringLiteral("nyxEdDpCdb%1").arg(k));
  }
  QString Block() {
    QStringList bytes;
    for (int k = 0; k < 16; ++k) bytes << Byte(k)->text();
    return bytes.join(' ');
  }
  QStringList Memo() { return ui().nyxMemoDp->toPlainText().split('\n'); }
  void Leave(QLineEdit* edit) {
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &out);
  }
  void Preset(int index) {
    ui().nyxClDpScCmd->setCurrentIndex(index);
    page().nyxClDpScCmdClick();
  }
  void Vendor(int index) {
    ui().nyxClDpVcCmd->setCurrentIndex(index);
    page().nyxClDpVcCmdClick();
  }
  // Scans by reader name and connects to the first; true once the worker has its drive open and
  // waits for jobs.
  bool Connect(const std::string& profile) {
    const std::string drive = Add(profile);
    ui().nyxCbDpNormalReader->setChecked(true);
    ui().nyxBtDpScanDev->click();
    ui().nyxBtDpConnect->click();
    const QString opened = QString::fromStdString("sim:" + drive + " :: Open Drive success.");
    return QTest::qWaitFor([&] { return Memo().contains(opened) && Idle(); });
  }
  bool Idle() { return page().Controller().Flags().consoleWorkerIdle; }
  // Clicks Execute and waits for the job's result step.
  void Execute() {
    ui().nyxBtDpExe->click();
    EXPECT_FALSE(ui().nyxBtDpExe->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui().nyxBtDpExe->isEnabled(); }));
  }
  void ReadCapacity() {
    Preset(console::kReadCapacity);
    Execute();
    ASSERT_NE(ui().nyxEdDpSize->text(), "0");
  }
  void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path previous;
  QStringList messages;
  QString chosen;  // what the open dialog answers; empty: cancelled
};

TEST_F(ConsolePageTest, OpensOnReadCapacityWithTheDesignedControls) {
  const QStringList standard = {"CDB Define",
                                "Read Capacity      0x25",
                                "Read                    0x28",
                                "Write                   0x2A",
                                "Inquiry                  0x12",
                                "Request Sense       0x03",
                                "CopyFile",
                                "W_R_C Test"};
  QStringList items;
  for (int i = 0; i < ui().nyxClDpScCmd->count(); ++i) items << ui().nyxClDpScCmd->itemText(i);
  EXPECT_EQ(items, standard);
  EXPECT_EQ(ui().nyxClDpVcCmd->itemText(4), "sCode Switch Mode 0xF9");
  EXPECT_EQ(ui().nyxClDpVcCmd->currentText(), "Remap                   0xFF");
  EXPECT_FALSE(ui().nyxClDpVcCmd->isEnabled());
  EXPECT_EQ(ui().nyxClDpScCmd->currentIndex(), console::kReadCapacity);
  EXPECT_EQ(Block(), "25 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  for (int k = 0; k < 16; ++k) EXPECT_FALSE(Byte(k)->isEnabled()) << k;
  EXPECT_TRUE(ui().nyxRbDataIn->isChecked());
  EXPECT_EQ(ui().nyxBtDpConnect->text(), "Connect");
  EXPECT_FALSE(ui().nyxBtDpExe->isEnabled());
  EXPECT_TRUE(ui().nyxGbDpCdbSetup->isEnabled());
  EXPECT_TRUE(ui().nyxGbDpDataSetup->isEnabled());
  EXPECT_TRUE(ui().nyxRbDpWP->isChecked());
  EXPECT_TRUE(ui().nyxCbDpSTB->isChecked());
  EXPECT_EQ(ui().nyxCbDpSTB->text(), "Save To Bin By Read ");
  EXPECT_EQ(ui().nyxLbSize->text(), "Capacity  : ");
  EXPECT_EQ(ui().CSpinEdit2->maximum(), 2048);
}

TEST_F(ConsolePageTest, TheEngineeringViewShowsTheConsoleTab) {
  auto* tabs = form->findChild<QTabWidget*>("PageControl1");
  const int tab = tabs->indexOf(form->findChild<QWidget*>("TabSheet2"));
  ASSERT_GE(tab, 0);
  EXPECT_EQ(tabs->tabText(tab), "Other");
  EXPECT_TRUE(tabs->widget(tab)->isAncestorOf(&page()));
  form->ShowEngineeringView();
  EXPECT_TRUE(tabs->isTabVisible(tab));
  tabs->setCurrentIndex(tab);
  EXPECT_TRUE(ui().nyxBtDpExe->isVisible());
}

TEST_F(ConsolePageTest, ConnectLocksTheDeviceControlsAndDisconnectUnlocksThem) {
  ASSERT_TRUE(Connect("brevan"));
  EXPECT_EQ(ui().nyxClDpDevName->currentText(), "sim0");
  EXPECT_EQ(ui().nyxBtDpConnect->text(), "Disconnect");
  EXPECT_FALSE(ui().nyxBtDpScanDev->isEnabled());
  EXPECT_FALSE(ui().nyxCbDpNormalReader->isEnabled());
  EXPECT_FALSE(ui().nyxClDpDevName->isEnabled());
  EXPECT_TRUE(ui().nyxBtDpExe->isEnabled());

  ui().nyxBtDpConnect->click();
  EXPECT_EQ(ui().nyxBtDpConnect->text(), "Connect");
  EXPECT_TRUE(ui().nyxBtDpScanDev->isEnabled());
  EXPECT_TRUE(ui().nyxClDpDevName->isEnabled());
  EXPECT_FALSE(ui().nyxGbDpCdbSetup->isEnabled());
  EXPECT_FALSE(ui().nyxGbDpDataSetup->isEnabled());
  EXPECT_FALSE(ui().nyxBtDpExe->isEnabled());
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ConsolePageTest, PresetsFillTheBlockAndChooseTheDirection) {
  ui().nyxEdDpLba->setText("1000");
  ui().nyxEdDpLen->setText("8");
  Preset(console::kRead);
  EXPECT_EQ(Block(), "28 00 00 00 00 08 00 00 08 00 00 00 00 00 00 00");
  EXPECT_TRUE(ui().nyxRbDataIn->isChecked());

  Preset(console::kWrite);
  EXPECT_EQ(Block(), "2A 00 00 00 00 08 00 00 08 00 00 00 00 00 00 00");
  EXPECT_TRUE(ui().nyxRbDataOut->isChecked());

  Preset(console::kWrcTest);  // no byte, direction unchanged
  EXPECT_EQ(Block(), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_TRUE(ui().nyxRbDataOut->isChecked());
  EXPECT_FALSE(Byte(0)->isEnabled());

  Preset(console::kCdbDefine);  // free mode starts with the "Remap" block
  EXPECT_EQ(Block(), "06 FF 0A 0A 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(ui().nyxEdDataLen->text(), "13");
  EXPECT_TRUE(ui().nyxRbDataIn->isChecked());
  EXPECT_TRUE(Byte(15)->isEnabled());
  EXPECT_TRUE(ui().nyxClDpVcCmd->isEnabled());
  EXPECT_EQ(ui().nyxClDpVcCmd->currentIndex(), 0);

  Vendor(3);  // "Get Dev Info": the fields are cleared first
  EXPECT_EQ(Block(), "06 FD 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(ui().nyxEdDataLen->text(), "528");

  Preset(console::kInquiry);
  EXPECT_FALSE(ui().nyxClDpVcCmd->isEnabled());
  EXPECT_TRUE(ui().nyxRbDataIn->isChecked());
}

TEST_F(ConsolePageTest, KeyFiltersAndAutoAdvance) {
  Preset(console::kCdbDefine);
  // Focus needs the page on screen: the engineering view, its console tab, an active window.
  form->ShowEngineeringView();
  form->findChild<QTabWidget*>("PageControl1")->setCurrentWidget(page().parentWidget());
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  ui().nyxEdTimeout->clear();
  QTest::keyClicks(ui().nyxEdTimeout, "1a.5");
  EXPECT_EQ(ui().nyxEdTimeout->text(), "1.5");
  ui().nyxEdDpLba->clear();
  QTest::keyClicks(ui().nyxEdDpLba, "aAgf9");
  EXPECT_EQ(ui().nyxEdDpLba->text(), "AF9");

  // Two digits in byte 15 move on to byte 0; a disabled neighbour keeps the focus.
  Byte(15)->clear();
  Byte(15)->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Byte(15)->hasFocus(); }));
  QTest::keyClicks(Byte(15), "c");
  EXPECT_EQ(Byte(15)->text(), "C");
  QTest::keyClicks(Byte(15), "A");
  EXPECT_EQ(Byte(15)->text(), "C");
  QTest::keyClicks(Byte(15), "0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Byte(0)->hasFocus(); }));
  Byte(1)->setEnabled(false);
  Byte(0)->clear();
  QTest::keyClicks(Byte(0), "12");
  EXPECT_TRUE(Byte(0)->hasFocus());
}

TEST_F(ConsolePageTest, LeavingTheAddressAlignsItAndLeavingTheLengthDefaultsIt) {
  const struct {
    const char* typed;
    const char* shown;
  } addresses[] = {{"", "0"},        {"1FF", "0"},   {"200", "200"},
                   {"0200", "0200"}, {"201", "200"}, {"1234567FF", "123456600"}};
  for (const auto& c : addresses) {
    ui().nyxEdDpLba->setText(c.typed);
    Leave(ui().nyxEdDpLba);
    EXPECT_EQ(ui().nyxEdDpLba->text(), c.shown) << c.typed;
  }
  for (const char* typed : {"", "0"}) {
    ui().nyxEdDpLen->setText(typed);
    Leave(ui().nyxEdDpLen);
    EXPECT_EQ(ui().nyxEdDpLen->text(), "1") << typed;
  }
  ui().nyxEdDpLen->setText("300");
  Leave(ui().nyxEdDpLen);
  EXPECT_EQ(ui().nyxEdDpLen->text(), "300");
}

TEST_F(ConsolePageTest, ReadShowsItsLinesAndWritesTheDumpFiles) {
  ASSERT_TRUE(Connect("brevan"));
  ReadCapacity();
  EXPECT_TRUE(ui().nyxLbSize->text().startsWith("Capacity: "))
      << ui().nyxLbSize->text().toStdString();

  ui().nyxEdDpLba->setText("400");
  ui().nyxEdDpLen->setText("2");
  Preset(console::kRead);
  Execute();
  const QStringList memo = Memo();
  EXPECT_EQ(memo.back(), "Read mode Pass.");
  EXPECT_TRUE(memo.filter(QRegularExpression("^\\[0\\] Access millisecond:\\d+$")).size() == 1)
      << memo.join('\n').toStdString();
  EXPECT_EQ(fs::file_size("R_LBA_0x400_Len_0x400.bin"), 1024u);
  EXPECT_EQ(fs::file_size("R_Data.bin"), 1024u);

  // Without "Save To Bin By Read " a read leaves no files.
  fs::remove("R_Data.bin");
  ui().nyxCbDpSTB->setChecked(false);
  Execute();
  EXPECT_EQ(Memo().back(), "Read mode Pass.");
  EXPECT_FALSE(fs::exists("R_Data.bin"));
}

// Execute reaches the one data guard of the console's jobs: on a mounted card a vendor block or
// FORMAT UNIT is refused whatever its direction, while INQUIRY still goes out.
TEST_F(ConsolePageTest, ExecuteRefusesBlocksThatChangeAMountedCard) {
  ASSERT_TRUE(Connect("mounted"));
  const auto refusals = [&] { return Memo().filter(" refused: "); };
  Preset(console::kCdbDefine);  // the "Remap" vendor block, Data In
  Execute();
  ASSERT_EQ(refusals().size(), 1) << Memo().join('\n').toStdString();
  EXPECT_TRUE(refusals().back().startsWith("vendor command 0x06 refused: "))
      << refusals().back().toStdString();
  EXPECT_EQ(Memo().back(), "CDB mode Fail.");

  Byte(0)->setText("04");  // FORMAT UNIT, no data
  Byte(1)->setText("00");
  Byte(2)->setText("00");
  Byte(3)->setText("00");
  ui().nyxEdDataLen->setText("0");
  Execute();
  ASSERT_EQ(refusals().size(), 2) << Memo().join('\n').toStdString();
  EXPECT_TRUE(refusals().back().startsWith("FORMAT UNIT refused: "));
  EXPECT_EQ(Memo().back(), "CDB mode Fail.");

  Byte(0)->setText("12");  // INQUIRY
  Byte(4)->setText("24");
  ui().nyxEdDataLen->setText("36");
  Execute();
  EXPECT_EQ(refusals().size(), 2);
  EXPECT_EQ(Memo().back(), "CDB mode Pass.");
}

TEST_F(ConsolePageTest, TextThatIsNotANumberStopsExecuteBeforeAnythingIsSent) {
  ASSERT_TRUE(Connect("brevan"));
  Preset(console::kRead);
  QLineEdit* const fields[] = {ui().nyxEdTimeout, ui().nyxEdDataLen, ui().nyxEdDpLba,
                               ui().nyxEdDpLen, Byte(3)};
  for (QLineEdit* field : fields) {
    for (const char* bad : {"", "1.5"}) {
      const QString before = field->text();
      field->setText(bad);  // a byte field keeps two characters
      const QString shown = field->text();
      sim.ClearCommands();
      messages.clear();
      ui().nyxBtDpExe->click();
      EXPECT_EQ(messages,
                QStringList{QStringLiteral("'%1' is not a valid integer value").arg(shown)})
          << field->objectName().toStdString() << " " << bad;
      EXPECT_TRUE(ui().nyxBtDpExe->isEnabled());
      EXPECT_FALSE(page().Controller().Busy());
      EXPECT_TRUE(sim.Commands().empty());
      field->setText(before);
    }
  }
}

TEST_F(ConsolePageTest, DuringALongJobDisconnectIsRefusedAndStopEndsIt) {
  ASSERT_TRUE(Connect("slow"));
  ReadCapacity();
  ui().nyxEdDpLen->setText("128");
  Preset(console::kWrcTest);
  // The fill lets the window work between chunks: the technician clicks there.
  QString captionDuringJob;
  ui().nyxPbDp->setValue(50);  // the first chunk's 0 % is a change
  QObject::connect(ui().nyxPbDp, &QProgressBar::valueChanged, &page(), [&] {
    if (!captionDuringJob.isEmpty()) return;
    ui().nyxBtDpConnect->click();
    captionDuringJob = ui().nyxBtDpConnect->text();
    ui().nyxBtDpSTT->click();
  });
  ui().nyxBtDpExe->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ui().nyxBtDpExe->isEnabled(); }, 20000));
  EXPECT_EQ(captionDuringJob, "Disconnect");
  EXPECT_EQ(messages, QStringList{"Process still running.."});
  EXPECT_TRUE(page().Controller().Connected());
  // Stopped after the first chunk or so, far from the card's end.
  int writes = 0;
  for (const auto& command : sim.Commands()) writes += command.cdb[0] == 0x2A;
  EXPECT_GE(writes, 1);
  EXPECT_LE(writes, 3);

  ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }));
  ui().nyxBtDpConnect->click();
  EXPECT_EQ(ui().nyxBtDpConnect->text(), "Connect");
}

TEST_F(ConsolePageTest, WriteByFileLoadsTheChosenFileAndCancelReturnsToThePattern) {
  WriteFile(dir / "image.bin", std::string(1000, '\x11'));
  Preset(console::kRead);
  chosen = QString::fromStdString((dir / "image.bin").string());
  ui().nyxRbDpWF->click();
  EXPECT_EQ(ui().nyxEdDpFileP->text(), chosen);
  EXPECT_EQ(ui().nyxEdDpLen->text(), "2");
  EXPECT_TRUE(Memo().contains("File Len : 1000"));
  EXPECT_TRUE(Memo().contains("Memory Array Len : 1024"));

  ui().CheckBox1->setChecked(true);  // "mCode": a code image at its address
  ui().nyxRbDpWF->click();
  EXPECT_EQ(ui().nyxEdDpLba->text(), "97A00");
  EXPECT_EQ(ui().nyxEdDpLen->text(), "36");

  chosen.clear();
  ui().nyxRbDpWF->click();
  EXPECT_TRUE(ui().nyxEdDpFileP->text().isEmpty());
  EXPECT_TRUE(ui().nyxRbDpWP->isChecked());
  EXPECT_EQ(ui().nyxEdDpLen->text(), "0");
}

TEST_F(ConsolePageTest, Button1StoresTheChecksumInANewFile) {
  WriteFile(dir / "code.bin", std::string("\x01\x02\x03\x00\x00", 5));
  chosen = QString::fromStdString((dir / "code.bin").string());
  ui().Button1->click();
  EXPECT_EQ(ReadFile(dir / "code.bin.BIN"), std::string("\x01\x02\x03\x00\x06", 5));
  EXPECT_EQ(Memo().back(), "Check Sum::6");

  chosen.clear();  // cancelled: nothing more
  ui().Button1->click();
  EXPECT_EQ(Memo().back(), "Check Sum::6");
}

// Only typed characters meet the filters: editing and navigation keys keep their meaning, and
// a pasted text passes the same filter as typing.
TEST_F(ConsolePageTest, EditingKeysKeepTheirMeaningAndPastedTextIsFiltered) {
  Preset(console::kCdbDefine);
  form->ShowEngineeringView();
  form->findChild<QTabWidget*>("PageControl1")->setCurrentWidget(page().parentWidget());
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QLineEdit* lba = ui().nyxEdDpLba;
  lba->setText("0");
  lba->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lba->hasFocus(); }));
  QTest::keyClick(lba, Qt::Key_End);
  QTest::keyClicks(lba, "12");
  QTest::keyClick(lba, Qt::Key_Home);
  QTest::keyClick(lba, Qt::Key_Delete);
  EXPECT_EQ(lba->text(), "12");
  QTest::keyClick(lba, Qt::Key_Tab);
  EXPECT_FALSE(lba->hasFocus());
  lba->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lba->hasFocus(); }));
  QTest::keyClick(lba, Qt::Key_A, Qt::ControlModifier);  // select all
  QTest::keyClicks(lba, "5");
  EXPECT_EQ(lba->text(), "5");
  QTest::keyClick(lba, Qt::Key_Backspace);
  EXPECT_EQ(lba->text(), "");
  QTest::keyClick(lba, Qt::Key_Z, Qt::ControlModifier);  // undo
  EXPECT_EQ(lba->text(), "5");

  // Paste: what the filter refuses is left out; hex letters show in upper case.
  const struct {
    QLineEdit* field;
    const char* pasted;
    const char* shown;
  } pastes[] = {{lba, "1g-2.a B", "12AB"},
                {ui().nyxEdTimeout, "1g-2.a 3", "12.3"},
                {ui().nyxEdDpLen, "x40", "40"},
                {Byte(3), "zF", "F"}};
  for (const auto& p : pastes) {
    p.field->clear();
    p.field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.field->hasFocus(); }));
    QApplication::clipboard()->setText(p.pasted);
    QTest::keyClick(p.field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(p.field->text(), p.shown) << p.pasted;
  }
  // Copy and cut reach the clipboard.
  lba->setText("ABC");
  lba->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lba->hasFocus(); }));
  lba->selectAll();
  QTest::keyClick(lba, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "ABC");
  EXPECT_EQ(lba->text(), "");

  // Enter and Escape in a byte field change nothing there and are not swallowed as text.
  Byte(2)->setText("1");
  Byte(2)->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Byte(2)->hasFocus(); }));
  Byte(2)->end(false);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space}) QTest::keyClick(Byte(2), key);
  EXPECT_EQ(Byte(2)->text(), "1");
  QTest::keyClick(Byte(2), Qt::Key_Backtab);
  EXPECT_TRUE(Byte(1)->hasFocus());
}

TEST_F(ConsolePageTest, TextTypedIntoAListNeverBecomesAnItem) {
  for (QComboBox* list :
       {ui().nyxClDpScCmd, ui().nyxClDpVcCmd, ui().nyxClDpDevName, ui().nyxClDpWp}) {
    if (!list->isEditable()) continue;
    list->setEnabled(true);
    const int items = list->count();
    list->setEditText("typed by hand");
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(list->count(), items) << list->objectName().toStdString();
    EXPECT_EQ(list->findText("typed by hand"), -1);
  }
}

// On a card above 2 GiB the address field holds a block number: any value is aligned, and the
// Read preset shows that very block.
TEST_F(ConsolePageTest, OnALargeCardTheAddressIsABlockNumber) {
  ui().nyxEdDpLba->setText("201");
  Leave(ui().nyxEdDpLba);
  EXPECT_EQ(ui().nyxEdDpLba->text(), "200");  // before a capacity: bytes, 512 a block
  ASSERT_TRUE(Connect("brevan"));             // 8 GiB
  ReadCapacity();
  ui().nyxEdDpLba->setText("201");
  Leave(ui().nyxEdDpLba);
  EXPECT_EQ(ui().nyxEdDpLba->text(), "201");
  ui().nyxEdDpLen->setText("1");
  Preset(console::kRead);
  EXPECT_EQ(Block(), "28 00 00 00 02 01 00 00 01 00 00 00 00 00 00 00");
  // The read lands there.
  sim.ClearCommands();
  Execute();
  ASSERT_FALSE(sim.Commands().empty());
  const auto read = sim.Commands().back();  // a copy: the record is handed out by value
  EXPECT_EQ(read.cdb[0], 0x28);
  EXPECT_EQ((read.cdb[4] << 8) | read.cdb[5], 0x201);
}

TEST_F(ConsolePageTest, InquiryShowsTheIdentityAndSmallJobsIgnoreTheSectorLength) {
  ASSERT_TRUE(Connect("usb-brevan"));
  ui().nyxEdDpLen->setText("99999999");  // far more than a buffer may hold
  for (int index : {console::kReadCapacity, console::kInquiry, console::kRequestSense}) {
    Preset(index);
    sim.ClearCommands();
    Execute();
    EXPECT_FALSE(sim.Commands().empty()) << index;
    EXPECT_FALSE(Memo().join('\n').contains("Cannot set aside")) << index;
  }
  Preset(console::kInquiry);
  Execute();
  EXPECT_TRUE(Memo().contains("Vendor : Brevan"));
  EXPECT_TRUE(Memo().contains("Product : SD2302-Brevan-Rd"));
  EXPECT_FALSE(Memo().join('\n').contains("Inquiry mode"));
}

// The fill writes its own two lines on the memo for every chunk (the bar shows the percentage
// too); closing the program while it runs ends it between chunks, as "Stop" does.
TEST_F(ConsolePageTest, TheFillShowsItsLinesAndClosingTheWindowEndsIt) {
  ASSERT_TRUE(Connect("slow"));
  ReadCapacity();
  Preset(console::kWrcTest);
  QStringList seen;
  ui().nyxPbDp->setValue(50);
  QObject::connect(ui().nyxPbDp, &QProgressBar::valueChanged, &page(), [&] {
    if (!seen.isEmpty()) return;
    seen = Memo();
    form->close();
  });
  ui().nyxBtDpExe->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ui().nyxBtDpExe->isEnabled(); }, 20000));
  ASSERT_EQ(seen.size(), 2) << seen.join('\n').toStdString();
  EXPECT_EQ(seen[0], "Write..0.00%   ");
  EXPECT_EQ(seen[1], "LBA : (0x0)");
  int writes = 0;
  for (const auto& command : sim.Commands()) writes += command.cdb[0] == 0x2A;
  EXPECT_GE(writes, 1);
  EXPECT_LE(writes, 2);
  // Nothing more is started once the program ends.
  sim.ClearCommands();
  ui().nyxBtDpExe->click();
  QTest::qWait(300);
  EXPECT_TRUE(sim.Commands().empty());
}

// Dumps and the list live in the files folder the program was given, named by full path.
TEST_F(ConsolePageTest, TheConsoleFilesGoToTheFilesFolder) {
  EXPECT_EQ(page().Controller().FilesFolder(), dir.string());
  const fs::path elsewhere = dir / "elsewhere";
  fs::create_directory(elsewhere);
  fs::current_path(elsewhere);  // not where the files go
  ASSERT_TRUE(Connect("brevan"));
  ReadCapacity();
  ui().nyxEdDpLen->setText("1");
  Preset(console::kRead);
  Execute();
  EXPECT_TRUE(Memo().contains(QString::fromStdString((dir / "R_Data.bin").string())));
  EXPECT_TRUE(fs::exists(dir / "R_Data.bin"));
  EXPECT_FALSE(fs::exists(elsewhere / "R_Data.bin"));
  WriteFile(dir / "COPYLIST.txt", "100\n");
  Preset(console::kCopyFile);
  Execute();
  EXPECT_TRUE(Memo().contains(QString::fromStdString((dir / "COPYLIST.txt").string())));
  EXPECT_TRUE(Memo().contains("Cmp Pass: 100"));
  fs::current_path(dir);
}

// Every label of the page fits, whatever the capacity caption says, up to the largest card.
TEST_F(ConsolePageTest, EveryLabelFitsAfterReadCapacity) {
  platform::sim::SimProfile huge = *platform::sim::FindSimProfile("plain");
  huge.card->lastLba = 0xFFFFFFFF;
  const std::string drive = sim.AddReader(huge);
  ui().nyxCbDpNormalReader->setChecked(true);
  ui().nyxBtDpScanDev->click();
  ui().nyxBtDpConnect->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Idle(); }));
  form->ShowEngineeringView();
  form->findChild<QTabWidget*>("PageControl1")->setCurrentWidget(page().parentWidget());
  ReadCapacity();
  ASSERT_EQ(ui().nyxLbSize->text(), "Capacity: 2048.00 GB");
  QCoreApplication::processEvents();
  for (QLabel* label : page().findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
        << label->objectName().toStdString() << ": " << label->text().toStdString();
  }
  for (QAbstractButton* button : page().findChildren<QAbstractButton*>()) {
    if (!button->isVisible()) continue;
    EXPECT_GE(button->width(), button->minimumSizeHint().width())
        << button->objectName().toStdString();
  }
  // The last block number shows whole in its field.
  QLineEdit* size = ui().nyxEdDpSize;
  EXPECT_LE(size->fontMetrics().horizontalAdvance(size->text()),
            size->width() - 2 * size->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4)
      << size->width();
  const QRect pageInTab(page().mapTo(page().parentWidget(), QPoint(0, 0)), page().size());
  EXPECT_TRUE(page().parentWidget()->rect().contains(pageInTab));
  EXPECT_GE(page().width(), page().minimumSizeHint().width());
  EXPECT_GE(page().height(), page().minimumSizeHint().height());
}

}  // namespace
}  // namespace brevan::testing
