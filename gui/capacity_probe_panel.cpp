/*
 * Runs the capacity probe on a worker thread started from the panel's button, and shows the result
 * back on the main thread. Start gets the drive name from the supplied callback and opens a
 * DriveSession on a fresh MpProcessCtrlSys. It then calls ProbeCardCapacity with run_ as the stop
 * flag and a listener that queues bar updates. When the worker is done it queues Finished, which
 * joins the thread and shows the words from ResultText. The button switches between Start and Stop
 * through busy_. Stop only clears run_, and the destructor clears run_ and then joins the worker.
 */
#include "gui/capacity_probe_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "device/drive_session.h"
#include "device/mp_process_ctrl_sys.h"
#include "platform/state_file.h"

namespace brevan::gui {
namespace {

// A block is taken as 512 bytes, so 2048 of them make one MiB. For example, 62333952 blocks is
// 30436.5 MiB, which is at least 1024, so the text is "29.72 GiB". 1000 blocks gives "0.5 MiB".
QString Size(std::uint64_t blocks) {
  const double mib = static_cast<double>(blocks) / 2048.0;
  return mib >= 1024 ? QStringLiteral("%1 GiB").arg(mib / 1024, 0, 'f', 2)
                     : QStringLiteral("%1 MiB").arg(mib, 0, 'f', 1);
}

// Hands the probe's progress to the panel on the main thread.
class PostedProgress : public console::ProgressListener {
 public:
  explicit PostedProgress(QProgressBar* bar) : bar_(bar) {}
  // This runs on the worker thread, so the bar is changed only by a queued call on the bar's own
  // thread. Only the first progress line is shown after the percentage.
  void OnProgress(double percent, const std::vector<std::string>& lines) override {
    const QString step = lines.empty() ? QString() : QString::fromStdString(lines.front());
    QMetaObject::invokeMethod(
        bar_,
        [bar = bar_, percent, step] {
          // The percentage is truncated, so 99.9 shows as 99.
          bar->setValue(static_cast<int>(percent));
          bar->setFormat(QStringLiteral("%p%  ") + step);
        },
        Qt::QueuedConnection);
  }

 private:
  QProgressBar* bar_;
};

}  // namespace

CapacityProbePanel::CapacityProbePanel(std::function<std::string()> drive, QWidget* parent)
    : QGroupBox(QStringLiteral("Capacity probe"), parent),
      drive_(std::move(drive)),
      button_(new QPushButton(QStringLiteral("Probe"), this)),
      bar_(new QProgressBar(this)),
      result_(new QLabel(this)) {
  setObjectName(QStringLiteral("nyxGbDpProbe"));
  button_->setObjectName(QStringLiteral("nyxBtDpProbe"));
  bar_->setObjectName(QStringLiteral("nyxPrgBarDpProbe"));
  result_->setObjectName(QStringLiteral("nyxLabDpProbe"));
  button_->setToolTip(
      QStringLiteral("Whether the chosen drive's card keeps the size it announces. The blocks "
                     "the probe writes are kept and put back."));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  result_->setWordWrap(true);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* row = new QHBoxLayout;
  row->addWidget(button_);
  row->addWidget(bar_, 1);
  auto* column = new QVBoxLayout(this);
  column->addLayout(row);
  column->addWidget(result_);
  // busy_ is changed only on the main thread, by Start and Finished, so a click while a probe runs
  // always means Stop.
  connect(button_, &QPushButton::clicked, this, [this] { busy_ ? Stop() : Start(); });
}

// Clearing run_ asks a running probe to end. The join waits for the worker, which still uses run_
// and bar_, and puts the kept blocks back first.
CapacityProbePanel::~CapacityProbePanel() {
  run_ = false;
  if (worker_.joinable()) worker_.join();
}

void CapacityProbePanel::Start() {
  // Assigning to a std::thread that is still joinable calls std::terminate, so any earlier worker
  // is joined first.
  if (worker_.joinable()) worker_.join();
  const std::string drive = drive_ ? drive_() : std::string();
  if (drive.empty()) {
    result_->setText(QStringLiteral("Choose a drive first."));
    return;
  }
  busy_ = true;
  // A previous Stop left run_ false, and the probe would end at once without this reset.
  run_ = true;
  button_->setText(QStringLiteral("Stop"));
  bar_->setValue(0);
  result_->setText(QStringLiteral("Probing %1...").arg(QString::fromStdString(drive)));
  // The drive name is copied into the worker. The worker reaches run_, bar_ and this panel through
  // `this`, so the panel must not be destroyed before the join.
  worker_ = std::thread([this, drive] {
    device::MpProcessCtrlSys device;
    QString text;
    {
      // The session lives only in this block, so its destructor has run before the result is
      // posted.
      device::DriveSession session(device);
      if (!session.Open(drive)) {
        session.Release();
        text = QStringLiteral("Cannot open %1.").arg(QString::fromStdString(drive));
      } else {
        console::ProbeSetup setup;
        std::string why;
        // When no state folder can be found, the probe is not called at all, and why holds the
        // reason shown to the user.
        setup.stateFolder = platform::ProgramStateFolder(why);
        PostedProgress progress(bar_);
        setup.run = &run_;
        setup.progress = &progress;
        text = setup.stateFolder.empty()
                   ? QStringLiteral("No journal can be kept (%1); nothing was written.")
                         .arg(QString::fromStdString(why))
                   : ResultText(console::ProbeCardCapacity(device, session.Handle(), setup));
      }
    }
    // Finished touches widgets, so it is queued to run on the panel's (main) thread.
    QMetaObject::invokeMethod(
        this, [this, text] { Finished(text); }, Qt::QueuedConnection);
  });
}

// There is no join here. The button stays disabled until Finished enables it again, once the
// worker has ended.
void CapacityProbePanel::Stop() {
  run_ = false;
  button_->setEnabled(false);  // until the blocks are back
}

void CapacityProbePanel::Finished(const QString& text) {
  // The worker has already posted this call and is ending, so the join returns promptly.
  if (worker_.joinable()) worker_.join();
  busy_ = false;
  button_->setText(QStringLiteral("Probe"));
  button_->setEnabled(true);
  bar_->setValue(100);
  bar_->setFormat(QStringLiteral("%p%"));
  result_->setText(text);
}

QString CapacityProbePanel::ResultText(const console::ProbeReport& r) {
  using console::ProbeEnd;
  QString text;
  // Only kAnswered carries a verdict. Any end not named in this switch is shown with the report's
  // own message.
  switch (r.end) {
    case ProbeEnd::kAnswered:
      if (!r.Counterfeit()) {
        text = QStringLiteral("Genuine: the card keeps all %1 blocks (%2) it announces.")
                   .arg(r.announcedBlocks)
                   .arg(Size(r.announcedBlocks));
      } else {
        text = QStringLiteral("Counterfeit: %1. It announces %2 blocks (%3) and keeps %4 (%5).")
                   .arg(QString::fromUtf8(console::CounterfeitKindText(r.kind)))
                   .arg(r.announcedBlocks)
                   .arg(Size(r.announcedBlocks))
                   .arg(r.realBlocks)
                   .arg(Size(r.realBlocks));
      }
      // A cache size of zero adds no sentence.
      if (r.cacheBlocks) {
        text += QStringLiteral(" Write cache: about %1 blocks.").arg(r.cacheBlocks);
      }
      break;
    case ProbeEnd::kStopped:
      text = QStringLiteral("Stopped before a verdict.");
      break;
    case ProbeEnd::kJournalPending:
      text = QStringLiteral(
          "Not probed: an earlier probe of this card was not put back. Run "
          "brevan-inside-cli probe DRIVE --restore.");
      break;
    default:
      text = QStringLiteral("Not probed: %1.").arg(QString::fromStdString(r.message));
      break;
  }
  // The counts are added for every end, for example " 8 blocks written, 16 read in 3.2 s."
  text += QStringLiteral(" %1 blocks written, %2 read in %3 s.")
              .arg(r.blocksWritten)
              .arg(r.blocksRead)
              .arg(r.seconds, 0, 'f', 1);
  // The sentence about putting blocks back appears only when the probe kept some blocks.
  if (r.blocksKept) {
    text += r.restored ? QStringLiteral(" All %1 kept blocks were put back.").arg(r.blocksKept)
                       : QStringLiteral(
                             " NOT all kept blocks went back: run brevan-inside-cli probe "
                             "DRIVE --restore with the card in the reader.");
  }
  return text;
}

}  // namespace brevan::gui
