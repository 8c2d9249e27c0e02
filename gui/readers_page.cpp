/*
 * Fills a three-column table from an AllDrivesWatch. Reports arrive on the drives' threads and
 * reach ShowState on this thread through queue_. A one-second timer and device events add rows for
 * new drives as "no card". RowOf finds a drive's row by name and appends one when it is missing.
 * Start runs on the first show, and after Stop it never runs again.
 */
#include "gui/readers_page.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "detection/all_drives_watch.h"

namespace brevan::gui {
namespace {

// What the row says for a state of the drive's (imaginary) verdict window.
QString StateText(detection::ResultState state) {
  switch (state) {
    case detection::kResultRunning:
      return QStringLiteral("identifying");
    case detection::kResultHidden:
      return QStringLiteral("no card");
    // Every other valid state is a finished verdict, which the Verdict column names.
    default:
      return QStringLiteral("identified");
  }
}

QString VerdictText(detection::ResultState state) {
  // These two states leave the Verdict column empty; so does a null name from ResultStateName.
  if (state == detection::kResultRunning || state == detection::kResultHidden) return {};
  const char* name = detection::ResultStateName(state);
  return name ? QString::fromLatin1(name) : QString();
}

}  // namespace

ReadersPage::ReadersPage(QWidget* parent)
    : QWidget(parent), table_(new QTableWidget(0, 3, this)), queue_(this) {
  setObjectName(QStringLiteral("ReadersPage"));
  table_->setObjectName(QStringLiteral("nyxTbReaders"));
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("Drive"), QStringLiteral("State"), QStringLiteral("Verdict")});
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(table_);
  listTimer_.setInterval(1000);
  connect(&listTimer_, &QTimer::timeout, this, &ReadersPage::PickUpDrives);
}

ReadersPage::~ReadersPage() {
  Stop();
}

void ReadersPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Start();
}

void ReadersPage::Start() {
  // stopped_ keeps a show after Stop, including one during destruction, from making a new watch.
  if (watch_ || stopped_) return;
  // Reports come on the drives' threads; the table is changed on this one only.
  watch_ = std::make_unique<detection::AllDrivesWatch>(
      [this](const std::string& drive, detection::ResultState state) {
        queue_.Post([this, drive, state] { ShowState(drive, state); });
      });
  PickUpDrives();
  listTimer_.start();
}

void ReadersPage::Stop() {
  // The timer stops first so PickUpDrives cannot run during teardown. The watch is stopped before
  // the queue is closed and only then destroyed, so no report posted from its threads can reach a
  // page being torn down.
  stopped_ = true;
  listTimer_.stop();
  if (watch_) watch_->Stop();
  queue_.Close();
  watch_.reset();
}

void ReadersPage::PickUpDrives() {
  if (!watch_) return;
  for (const std::string& drive : watch_->PickUpDrives())
    ShowState(drive, detection::kResultHidden);
}

void ReadersPage::OnDeviceChange(const platform::DeviceEvent& event) {
  if (!watch_) return;
  watch_->OnDeviceChange(event);
  // A reader just plugged in has a cycle now; give it its row.
  for (const std::string& drive : watch_->Drives()) {
    // Drives already in the table keep their current state; only missing drives get a new "no
    // card" row.
    if (table_->findItems(QString::fromStdString(drive), Qt::MatchExactly).isEmpty()) {
      ShowState(drive, detection::kResultHidden);
    }
  }
}

int ReadersPage::RowOf(const std::string& drive) {
  const QString name = QString::fromStdString(drive);
  for (int row = 0; row < table_->rowCount(); ++row) {
    // Rows are only ever appended, so each drive keeps the one row it was given.
    if (table_->item(row, kDriveColumn)->text() == name) return row;
  }
  const int row = table_->rowCount();
  table_->insertRow(row);
  table_->setItem(row, kDriveColumn, new QTableWidgetItem(name));
  table_->setItem(row, kStateColumn, new QTableWidgetItem());
  table_->setItem(row, kVerdictColumn, new QTableWidgetItem());
  return row;
}

void ReadersPage::ShowState(const std::string& drive, detection::ResultState state) {
  // Unknown values are dropped before any row is made for them.
  if (!detection::IsResultState(state)) return;
  const int row = RowOf(drive);
  table_->item(row, kStateColumn)->setText(StateText(state));
  table_->item(row, kVerdictColumn)->setText(VerdictText(state));
}

}  // namespace brevan::gui
