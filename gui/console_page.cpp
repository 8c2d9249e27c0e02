/*
 * Puts a Qt face on the console controller. The page reads its widgets into ConsoleSettings and
 * passes them to ConsoleController for connect, execute, pattern and file jobs. It redraws from
 * the controller's View whenever the change listener fires. Choosing a preset fills the 16 CDB
 * byte fields through ApplyStandardPreset or ApplyVendorPreset and ShowBlock. An event filter on
 * the byte, address, length, timeout and data length fields lets only hex or decimal characters
 * in, moves focus along the byte fields, and tidies the address and length when focus leaves.
 * textEdited filters pasted text again. Job progress reaches the bar through ProgressBar.
 */
#include "gui/console_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <iterator>
#include <vector>

#include "console/cdb_editor.h"
#include "console/data_setup.h"
#include "console/file_checksum.h"
#include "console/job_runner.h"
#include "device/common_function.h"
#include "gui/main_thread_queue.h"
#include "ui_console_page.h"

namespace brevan::gui {

namespace {

// The vendor list's text until free mode is first entered (more blanks than item 0 has).
constexpr char kVendorStartText[] = "Remap                   0xFF";

// This gives two upper-case hex digits, so 10 becomes "0A".
QString Hex2(std::uint8_t value) {
  return QString::asprintf("%02X", value);
}

}  // namespace

// Long jobs report from wherever they run; the bar is only touched on the main thread.
class ConsolePage::ProgressBar : public console::ProgressListener {
 public:
  explicit ProgressBar(QProgressBar* bar) : bar_(bar), queue_(bar) {}
  void OnProgress(double percent, const std::vector<std::string>&) override {
    auto show = [bar = bar_, percent] {
      if (bar) bar->setValue(static_cast<int>(percent));
    };
    // On the bar's thread the value is set at once; from any other thread it is posted. The
    // QPointer copy in the lambda becomes null if the bar is destroyed before a posted call runs.
    if (bar_ && QThread::currentThread() == bar_->thread()) {
      show();
    } else {
      queue_.Post(show);
    }
  }

 private:
  QPointer<QProgressBar> bar_;
  MainThreadQueue queue_;
};

ConsolePage::ConsolePage(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ConsolePage>()), mainLoop_(this) {
  ui_->setupUi(this);
  // The memo and the progress listener are set up before the controller that reports through them.
  memo_.Attach(ui_->nyxMemoDp);
  progress_ = std::make_unique<ProgressBar>(ui_->nyxPbDp);
  controller_ = std::make_unique<console::ConsoleController>(memo_, mainLoop_);
  controller_->SetProgressListener(progress_.get());
  controller_->SetChangeListener([this] { ShowView(); });

  messageBox_ = [this](const QString& text) {
    QMessageBox::information(this, QCoreApplication::applicationName(), text);
  };
  // The selected filter starts as Bin. QFileDialog returns an empty string when the dialog is
  // cancelled.
  openDialog_ = [this] {
    QString bin = QStringLiteral("Bin file(*.bin)");
    return QFileDialog::getOpenFileName(this, QString(), QDir::currentPath(),
                                        QStringLiteral("Any file(*.*);;Ini file(*.ini);;") + bin,
                                        &bin);
  };

  // The fields are found by the names nyxEdDpCdb0 to nyxEdDpCdb15, so bytes_[k] holds CDB byte k.
  for (int k = 0; k < 16; ++k) {
    bytes_[k] = findChild<QLineEdit*>(QStringLiteral("nyxEdDpCdb%1").arg(k));
    bytes_[k]->installEventFilter(this);
  }
  for (QLineEdit* edit : {ui_->nyxEdDpLba, ui_->nyxEdDpLen, ui_->nyxEdTimeout, ui_->nyxEdDataLen}) {
    edit->installEventFilter(this);
  }
  std::vector<QLineEdit*> filtered(std::begin(bytes_), std::end(bytes_));
  filtered.insert(filtered.end(),
                  {ui_->nyxEdDpLba, ui_->nyxEdDpLen, ui_->nyxEdTimeout, ui_->nyxEdDataLen});
  // textEdited fires only for user edits, including pastes, and not for setText. That is why the
  // setText inside FilterPasted does not call FilterPasted again.
  for (QLineEdit* edit : filtered) {
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { FilterPasted(edit); });
  }
  // Text typed into a list and Enter must not become a new item of it.
  for (QComboBox* list :
       {ui_->nyxClDpScCmd, ui_->nyxClDpVcCmd, ui_->nyxClDpDevName, ui_->nyxClDpWp}) {
    list->setInsertPolicy(QComboBox::NoInsert);
  }

  const auto& standard = console::StandardPresets();
  ui_->nyxClDpScCmd->clear();
  for (const auto& preset : standard) ui_->nyxClDpScCmd->addItem(QString::fromUtf8(preset.item));
  ui_->nyxClDpVcCmd->clear();
  for (const auto& preset : console::VendorPresets()) {
    ui_->nyxClDpVcCmd->addItem(QString::fromUtf8(preset.item));
  }
  ui_->nyxClDpWp->clear();
  for (const auto& item : console::PatternItems()) {
    ui_->nyxClDpWp->addItem(QString::fromStdString(item));
  }
  // Index -1 with edit text shows the start text while no vendor preset is chosen.
  ui_->nyxClDpVcCmd->setCurrentIndex(-1);
  ui_->nyxClDpVcCmd->setEditText(QString::fromUtf8(kVendorStartText));

  connect(ui_->nyxBtDpScanDev, &QPushButton::clicked, this, &ConsolePage::nyxBtDpScanDevClick);
  connect(ui_->nyxBtDpConnect, &QPushButton::clicked, this, &ConsolePage::nyxBtDpConnectClick);
  connect(ui_->nyxClDpScCmd, &QComboBox::activated, this, &ConsolePage::nyxClDpScCmdClick);
  connect(ui_->nyxClDpVcCmd, &QComboBox::activated, this, &ConsolePage::nyxClDpVcCmdClick);
  connect(ui_->nyxBtDpExe, &QPushButton::clicked, this, &ConsolePage::nyxBtDpExeClick);
  connect(ui_->nyxBtDpSTT, &QPushButton::clicked, this, &ConsolePage::nyxBtDpSTTClick);
  connect(ui_->nyxRbDpWP, &QRadioButton::clicked, this, &ConsolePage::nyxRbDpWPClick);
  connect(ui_->nyxRbDpWF, &QRadioButton::clicked, this, &ConsolePage::nyxRbDpWFClick);
  connect(ui_->Button1, &QPushButton::clicked, this, &ConsolePage::Button1Click);

  // The capacity caption grows after a Read Capacity job: it has room for the widest from the
  // start, across the two right-hand columns so that the label columns keep their width.
  ui_->nyxLbSize->setMinimumWidth(ui_->nyxLbSize->fontMetrics().horizontalAdvance(
      QString::fromStdString(console::CapacityCaption(0xFFFFFFFF))));

  // The console opens on "Read Capacity" with its block shown.
  ui_->nyxClDpScCmd->setCurrentIndex(console::kReadCapacity);
  // Calling the handler directly fills the block as if the user had chosen Read Capacity.
  nyxClDpScCmdClick();
  ShowView();
}

ConsolePage::~ConsolePage() {
  // A worker waiting for the main thread is let go before it is joined.
  mainLoop_.Close();
  // The controller is destroyed here, before the members it was given (memo, loop, listener) are
  // destroyed after this body.
  controller_.reset();
}

void ConsolePage::SetFilesFolder(const std::string& folder) {
  controller_->SetFilesFolder(folder);
}

void ConsolePage::EndJobs() {
  controller_->EndJobs();
}

void ConsolePage::ConversionError(const QString& text) {
  messageBox_(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

std::optional<console::ConsoleSettings> ConsolePage::ReadSettings(bool withBlock) {
  console::ConsoleSettings s;
  bool ok = true;
  QString bad;
  // After the first failure the lambda stops converting, so bad holds the first bad text in this
  // order: byte fields, timeout, data length, address, length. An empty field also fails and
  // reports ''.
  auto number = [&](QLineEdit* edit, int base) -> std::uint64_t {
    if (!ok) return 0;
    bool converted = false;
    const std::uint64_t value = edit->text().toULongLong(&converted, base);
    if (!converted) {
      ok = false;
      bad = edit->text();
    }
    return value;
  };

  s.normalReader = ui_->nyxCbDpNormalReader->isChecked();
  QComboBox* standard = ui_->nyxClDpScCmd;
  const int index = standard->currentIndex();
  // A typed text that differs from the current item's text means no preset, so kNoCommand is used.
  s.commandIndex = index >= 0 && standard->currentText() == standard->itemText(index)
                       ? index
                       : console::kNoCommand;
  s.vendorIndex = ui_->nyxClDpVcCmd->currentIndex();
  // Free mode is read from whether byte 0 is enabled, which is what ShowBlock sets.
  s.freeMode = bytes_[0]->isEnabled();
  s.data = ui_->nyxRbDataIn->isChecked()    ? console::DataChoice::kIn
           : ui_->nyxRbDataOut->isChecked() ? console::DataChoice::kOut
                                            : console::DataChoice::kNeither;
  if (withBlock) {
    // With withBlock false, the cdb keeps its default and the byte fields are not checked.
    for (int k = 0; k < 16; ++k) s.cdb[k] = static_cast<std::uint8_t>(number(bytes_[k], 16));
  }
  // The casts keep the low 32 bits, so a data length of 4294967296 becomes 0.
  s.timeoutSeconds = static_cast<std::uint32_t>(number(ui_->nyxEdTimeout, 10));
  s.dataLength = static_cast<std::uint32_t>(number(ui_->nyxEdDataLen, 10));
  s.cardAddress = number(ui_->nyxEdDpLba, 16);
  s.sectorLength = static_cast<std::uint32_t>(number(ui_->nyxEdDpLen, 10));
  s.repeatCount = static_cast<std::uint32_t>(ui_->CSpinEdit2->value());

  s.writeByFile = ui_->nyxRbDpWF->isChecked();
  s.patternIndex = ui_->nyxClDpWp->currentIndex();
  s.filePath = ui_->nyxEdDpFileP->text().toStdString();
  s.saveToBin = ui_->nyxCbDpSTB->isChecked();
  s.mCode = ui_->CheckBox1->isChecked();
  if (!ok) {
    ConversionError(bad);
    return std::nullopt;
  }
  return s;
}

// Data length and the vendor index are shown only in free mode. kNeither leaves both radio buttons
// as they are.
void ConsolePage::ShowBlock(const console::ConsoleSettings& s) {
  for (int k = 0; k < 16; ++k) {
    bytes_[k]->setText(Hex2(s.cdb[k]));
    bytes_[k]->setEnabled(s.freeMode);
  }
  ui_->nyxClDpVcCmd->setEnabled(s.freeMode);
  if (s.freeMode) {
    ui_->nyxClDpVcCmd->setCurrentIndex(s.vendorIndex);
    ui_->nyxEdDataLen->setText(QString::number(s.dataLength));
  }
  if (s.data == console::DataChoice::kIn) ui_->nyxRbDataIn->setChecked(true);
  if (s.data == console::DataChoice::kOut) ui_->nyxRbDataOut->setChecked(true);
}

void ConsolePage::ShowLengths(const console::ConsoleSettings& s) {
  // Only the CDB-define command shows the data length; every other command shows the sector
  // length.
  if (s.commandIndex == console::kCdbDefine) {
    ui_->nyxEdDataLen->setText(QString::number(s.dataLength));
  } else {
    ui_->nyxEdDpLen->setText(QString::number(s.sectorLength));
  }
}

void ConsolePage::ShowView() {
  const console::ConsoleView& view = controller_->View();
  ui_->nyxBtDpConnect->setText(QString::fromStdString(view.connectCaption));
  ui_->nyxBtDpScanDev->setEnabled(view.deviceControlsEnabled);
  ui_->nyxCbDpNormalReader->setEnabled(view.deviceControlsEnabled);
  ui_->nyxClDpDevName->setEnabled(view.deviceControlsEnabled);
  ui_->nyxGbDpCdbSetup->setEnabled(view.groupsEnabled);
  ui_->nyxGbDpDataSetup->setEnabled(view.groupsEnabled);
  ui_->nyxBtDpExe->setEnabled(view.executeEnabled);
  ui_->nyxEdDpSize->setText(QString::fromStdString(view.sizeText));
  ui_->nyxLbSize->setText(QString::fromStdString(view.sizeCaption));
}

void ConsolePage::nyxBtDpScanDevClick() {
  ui_->nyxClDpDevName->clear();
  const auto items = controller_->ScanDevices(ui_->nyxCbDpNormalReader->isChecked());
  for (const auto& item : items) ui_->nyxClDpDevName->addItem(QString::fromStdString(item));
  // An empty scan leaves no device chosen.
  ui_->nyxClDpDevName->setCurrentIndex(items.empty() ? -1 : 0);
}

void ConsolePage::nyxBtDpConnectClick() {
  if (controller_->Connected()) {
    // While a job is running, Disconnect reports kStillRunning and the page only warns the user.
    if (controller_->Disconnect() == console::DisconnectResult::kStillRunning) {
      messageBox_(QStringLiteral("Process still running.."));
    }
  } else if (controller_->Connect(ui_->nyxClDpDevName->currentText().toStdString(),
                                  ui_->nyxCbDpNormalReader->isChecked())) {
    // Selected without applying the preset: the block keeps what it shows.
    ui_->nyxClDpScCmd->setCurrentIndex(console::kReadCapacity);
  }
  ShowView();
}

void ConsolePage::nyxClDpScCmdClick() {
  console::ConsoleSettings s;
  s.commandIndex = ui_->nyxClDpScCmd->currentIndex();
  s.data = ui_->nyxRbDataIn->isChecked()    ? console::DataChoice::kIn
           : ui_->nyxRbDataOut->isChecked() ? console::DataChoice::kOut
                                            : console::DataChoice::kNeither;
  // For Read and Write a bad address or length stops here with a message, and the block is left
  // unchanged.
  if (s.commandIndex == console::kRead || s.commandIndex == console::kWrite) {
    // Only these two put the address and length into the block.
    bool addressOk = false;
    bool lengthOk = false;
    s.cardAddress = ui_->nyxEdDpLba->text().toULongLong(&addressOk, 16);
    s.sectorLength = ui_->nyxEdDpLen->text().toUInt(&lengthOk, 10);
    if (!addressOk || !lengthOk) {
      // The address is reported if it failed; otherwise the length is reported.
      ConversionError(addressOk ? ui_->nyxEdDpLen->text() : ui_->nyxEdDpLba->text());
      return;
    }
  }
  // The block's sector number is the address in the card's addressing unit.
  s.addressingUnit = controller_->View().addressingUnit;
  console::ApplyStandardPreset(s);
  ShowBlock(s);
}

void ConsolePage::nyxClDpVcCmdClick() {
  console::ConsoleSettings s;
  // Vendor presets always turn on free mode, so ShowBlock enables the byte fields and the vendor
  // list.
  s.freeMode = true;
  s.vendorIndex = ui_->nyxClDpVcCmd->currentIndex();
  console::ApplyVendorPreset(s);
  ShowBlock(s);
}

void ConsolePage::nyxBtDpExeClick() {
  const auto settings = ReadSettings(true);
  if (!settings) return;  // nothing handed over
  controller_->Execute(*settings);
  ShowView();
}

void ConsolePage::nyxBtDpSTTClick() {
  controller_->Stop();
}

void ConsolePage::nyxRbDpWPClick() {
  // If a field does not convert, ReadSettings has already shown the message, and no pattern is
  // built.
  if (const auto settings = ReadSettings(false)) controller_->BuildPattern(*settings);
}

void ConsolePage::nyxRbDpWFClick() {
  auto settings = ReadSettings(false);
  // When the settings cannot be read, the pattern radio is checked again so the choice does not
  // stay on file.
  if (!settings) {
    ui_->nyxRbDpWP->setChecked(true);
    return;
  }
  const std::string chosen = openDialog_().toStdString();
  // A cancelled dialog passes an empty name. The fields are then redrawn from settings: the file
  // path, the length ShowLengths picks, and the pattern radio when writeByFile is false.
  controller_->LoadFile(*settings, chosen);
  ui_->nyxEdDpFileP->setText(QString::fromStdString(settings->filePath));
  ShowLengths(*settings);
  if (!settings->writeByFile) ui_->nyxRbDpWP->setChecked(true);
  // With the M-code box checked, the address field is set to the code image address.
  if (settings->mCode) ui_->nyxEdDpLba->setText(QString::fromUtf8(console::kCodeImageAddress));
}

void ConsolePage::Button1Click() {
  const QString chosen = openDialog_();
  // A cancelled dialog computes nothing; otherwise the checksum is written to the memo.
  if (!chosen.isEmpty()) console::ChecksumFile(chosen.toStdString(), &memo_);
}

bool ConsolePage::IsHexField(const QLineEdit* edit) const {
  // The address field and the 16 byte fields take hex; every other filtered field takes decimal.
  return edit == ui_->nyxEdDpLba ||
         std::find(std::begin(bytes_), std::end(bytes_), edit) != std::end(bytes_);
}

bool ConsolePage::FilterKey(QLineEdit* edit, QEvent* event) {
  const auto* key = static_cast<QKeyEvent*>(event);
  // The filter sees typed characters only. Editing and navigation keys (Tab, Delete, Enter,
  // Escape, Backspace: their texts are control characters) and shortcuts (Ctrl+A, C, V, X, Z)
  // keep their usual meaning.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = key->text();
  // Multi-character texts, such as those from input methods, and non-printable keys pass through
  // unfiltered.
  if (text.size() != 1 || !text.at(0).isPrint()) return false;
  const char16_t typed = text.at(0).unicode();
  // A character outside ASCII is passed to the filter as '\0'.
  const char character = typed < 0x80 ? static_cast<char>(typed) : '\0';
  const char passed = IsHexField(edit) ? device::CommonFunction::HexKeyFilter(character)
                                       : device::CommonFunction::DecimalKeyFilter(character);
  if (passed == 0) return true;  // swallowed
  // Hex letters are typed in lower case and shown in upper case.
  edit->insert(QString(QChar(passed)).toUpper());
  return true;
}

void ConsolePage::FilterPasted(QLineEdit* edit) {
  const QString text = edit->text();
  const bool hex = IsHexField(edit);
  QString kept;
  int cursor = edit->cursorPosition();
  const int cursorBefore = cursor;
  // Each character that is dropped before the cursor moves the cursor one place left. For example,
  // with 4 characters, the cursor at 3 and a rejected one at index 1, the text keeps 3 characters
  // and the cursor moves to 2.
  for (int i = 0; i < text.size(); ++i) {
    // The field shows its hex letters in upper case: a text copied from a field is taken back
    // as the lower-case letters it was typed with.
    const char16_t c = text.at(i).toLower().unicode();
    const char character = c < 0x80 ? static_cast<char>(c) : '\0';
    // A backspace character in pasted text is always dropped, whatever the key filters return for
    // it.
    const char passed = character == '\b'
                            ? 0
                            : (hex ? device::CommonFunction::HexKeyFilter(character)
                                   : device::CommonFunction::DecimalKeyFilter(character));
    if (passed != 0) {
      kept += QChar(passed).toUpper();
    } else if (i < cursorBefore) {
      --cursor;
    }
  }
  // When nothing was dropped, the field is left untouched, so the cursor and the undo history stay
  // as they were.
  if (kept == text) return;
  edit->setText(kept);
  edit->setCursorPosition(cursor);
}

void ConsolePage::AdvanceFrom(int k) {
  // Focus moves only when the field is full. Byte 15 wraps around to byte 0, and a disabled byte
  // field (outside free mode) is not focused.
  if (bytes_[k]->text().size() != bytes_[k]->maxLength()) return;
  QLineEdit* next = bytes_[(k + 1) % 16];
  if (next->isEnabled()) next->setFocus();
}

void ConsolePage::AlignAddress() {
  QLineEdit* edit = ui_->nyxEdDpLba;
  // An empty address becomes 0 so that it converts.
  if (edit->text().isEmpty()) edit->setText(QStringLiteral("0"));
  bool ok = false;
  const std::uint64_t address = edit->text().toULongLong(&ok, 16);
  if (!ok) {
    ConversionError(edit->text());
    return;
  }
  // An aligned address stays as typed (leading zeros too). The address counts bytes on a card
  // up to 2 GiB (a block is 512 of them) and blocks on a larger one, where any value is a block.
  const std::uint64_t unit = std::max<std::uint32_t>(controller_->View().addressingUnit, 1);
  if (address % unit != 0) edit->setText(QString::number(address / unit * unit, 16).toUpper());
}

void ConsolePage::DefaultLength() {
  QLineEdit* edit = ui_->nyxEdDpLen;
  // An empty length or a length of 0 becomes 1. Other text, even text that does not convert, is
  // left for ReadSettings to report.
  if (edit->text().isEmpty() || edit->text() == QStringLiteral("0")) {
    edit->setText(QStringLiteral("1"));
  }
}

bool ConsolePage::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (!edit) return QWidget::eventFilter(watched, event);
  // FilterKey decides every key press on a filtered field by itself; it either swallows the key or
  // leaves it to the line edit.
  if (event->type() == QEvent::KeyPress) return FilterKey(edit, event);
  if (event->type() == QEvent::KeyRelease) {
    // Only the byte fields advance focus on key release; a release on any other field falls
    // through.
    for (int k = 0; k < 16; ++k) {
      if (bytes_[k] == edit) AdvanceFrom(k);
    }
  } else if (event->type() == QEvent::FocusOut) {
    if (edit == ui_->nyxEdDpLba) AlignAddress();
    if (edit == ui_->nyxEdDpLen) DefaultLength();
  }
  return QWidget::eventFilter(watched, event);
}

std::string ConsolePage::ChosenDrive() const {
  // This is the combo box's current text, which can be typed, because its insert policy only stops
  // typed text from becoming an item.
  return ui_->nyxClDpDevName->currentText().toStdString();
}

}  // namespace brevan::gui
