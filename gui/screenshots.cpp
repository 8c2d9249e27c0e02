// Renders the windows to PNG files so that anyone can look at them without a display:
//   brevan-screenshots OUTPUT_FOLDER SCALE
// SCALE only names the files; the display scale comes from QT_SCALE_FACTOR.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QTableWidget>
#include <QThread>
#include <iostream>

#include "detection/drive_scan.h"
#include "detection/inside_detection.h"
#include "device/tag_dump.h"
#include "gui/bv_link_form.h"
#include "gui/card_info_page.h"
#include "gui/console_page.h"
#include "gui/info_form.h"
#include "gui/main_form.h"
#include "gui/readers_page.h"
#include "platform/sim/sim_backend.h"
#include "ui_card_info_page.h"
#include "ui_console_page.h"
#include "ui_info_form.h"
#include "ui_main_form.h"

using namespace brevan;

namespace {

bool Save(QWidget& window, const QString& folder, const QString& name, const QString& scale) {
  const QString file = QDir(folder).filePath(
      scale == QLatin1String("1") ? name + ".png" : name + "@" + scale + "x.png");
  const bool saved = window.grab().save(file);
  std::cout << (saved ? "wrote " : "could not write ") << file.toStdString() << "\n";
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: brevan-screenshots OUTPUT_FOLDER SCALE\n";
    return 2;
  }
  platform::sim::SimBackend sim;
  sim.AddReader(*platform::sim::FindSimProfile("brevan"));
  platform::SetCurrentBackend(&sim);

  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // The identification sector the detection keeps goes beside the pictures.
  device::SetTagDumpPath(QDir(folder).filePath("123.bin").toStdString());
  const QString scale = QString::fromLocal8Bit(argv[2]);
  bool ok = true;
  {
    gui::StartSettings settings;
    settings.programPath = QDir::temp().filePath("brevan-inside").toStdString();
    settings.deploy = false;
    settings.startService = false;
    settings.singleInstance = false;
    settings.createPauseMs = 0;
    gui::TnyxMainForm mainForm(settings);
    gui::TnyxInfoForm infoForm;
    gui::TnyxFormBvLink bvLink;
    mainForm.AttachWindows(&infoForm, &bvLink);

    for (int state : {0, 1, 3}) {
      bvLink.ApplyResultState(static_cast<std::uint8_t>(state), nullptr);
      ok &= Save(bvLink, folder, QStringLiteral("result_state%1").arg(state), scale);
    }
    // As on X11, where Escape is grabbed while the verdict is up and the footer offers it (set
    // after the verdict is shown: showing it sets the hint from the key, never grabbed here).
    bvLink.ApplyResultState(1, nullptr);
    bvLink.SetEscapeHint(true);
    ok &= Save(bvLink, folder, QStringLiteral("result_state1_escape"), scale);
    bvLink.ApplyResultState(255, nullptr);

    infoForm.resize(640, 640);
    infoForm.show();
    ok &= Save(infoForm, folder, QStringLiteral("information_window"), scale);
    infoForm.hide();

    // The engineering view after one detection on the simulated Brevan card.
    mainForm.ShowEngineeringView();
    platform::StringList deviceList;
    detection::DetectionHost& fields = mainForm.Detection();
    detection::PreScanDevice(fields, deviceList);
    detection::GetBrevanInsideTag(fields, fields.edAutoDev);
    fields.ShowFields();
    bvLink.ApplyResultState(255, nullptr);
    ok &= Save(mainForm, folder, QStringLiteral("engineering_view"), scale);
    mainForm.ui().PageControl1->setCurrentIndex(2);
    mainForm.CardPage().nyxBtnCidScanClick();
    mainForm.CardPage().ui().nyxLbDevListCid->setCurrentRow(0);
    mainForm.CardPage().nyxLbDevListCidClick();
    ok &= Save(mainForm, folder, QStringLiteral("engineering_card_tab"), scale);
    mainForm.CardPage().CloseHeldDrive();
    // The console tab with the readers listed and a vendor block in free mode.
    mainForm.ui().PageControl1->setCurrentIndex(1);
    gui::ConsolePage& console = mainForm.ConsolePage();
    console.ui().nyxCbDpNormalReader->setChecked(true);
    console.nyxBtDpScanDevClick();
    console.ui().nyxClDpScCmd->setCurrentIndex(0);
    console.nyxClDpScCmdClick();
    ok &= Save(mainForm, folder, QStringLiteral("engineering_console_tab"), scale);
    // The table of readers over four readers, once each has its verdict (or none).
    for (const char* profile : {"qj", "plain", "empty"}) {
      sim.AddReader(*platform::sim::FindSimProfile(profile));
    }
    mainForm.ui().PageControl1->setCurrentWidget(mainForm.ReadersPage());
    QTableWidget* table = mainForm.ReadersPage()->Table();
    const QDeadlineTimer deadline(60000);
    auto settled = [table] {
      if (table->rowCount() != 4) return false;
      for (int row = 0; row < 4; ++row) {
        if (table->item(row, gui::ReadersPage::kStateColumn)->text() == "identifying") return false;
      }
      return table->item(3, gui::ReadersPage::kStateColumn)->text() == "no card" &&
             !table->item(2, gui::ReadersPage::kVerdictColumn)->text().isEmpty();
    };
    while (!settled() && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(20);
    }
    ok &= settled();
    ok &= Save(mainForm, folder, QStringLiteral("engineering_readers_tab"), scale);
    mainForm.FormClose();
  }
  platform::SetCurrentBackend(nullptr);
  return ok ? 0 : 1;
}
