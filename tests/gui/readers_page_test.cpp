// The engineering view's table of readers, offscreen, over simulated readers answering on their
// own threads: each row follows its reader, a card taken out of one leaves the others' rows
// alone, and a reader plugged in gets a row.
#include "gui/readers_page.h"

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>

#include "platform/backend.h"
#include "platform/sim/sim_backend.h"
#include "platform/sim/sim_profile.h"
#include "tests/support/drive_event.h"

namespace brevan::gui {
namespace {

using platform::sim::FindSimProfile;

// Drive, state and verdict of each row, "|"-separated, one row a line.
QString Rows(const QTableWidget& table) {
  QStringList rows;
  for (int row = 0; row < table.rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < table.columnCount(); ++column) {
      cells << table.item(row, column)->text();
    }
    rows << cells.join('|');
  }
  return rows.join('\n');
}

class ReadersPageTest : public ::testing::Test {
 protected:
  ReadersPageTest() { platform::SetCurrentBackend(&sim); }
  ~ReadersPageTest() override {
    page.Stop();
    platform::SetCurrentBackend(nullptr);
  }
  // Waits (with the event loop turning) until the table reads `rows`.
  bool TableReads(const QString& rows) {
    return QTest::qWaitFor([&] { return Rows(*page.Table()) == rows; }, 60000);
  }

  platform::sim::SimBackend sim;
  ReadersPage page;
};

TEST_F(ReadersPageTest, EachRowFollowsItsReader) {
  sim.AddReader(*FindSimProfile("brevan"));
  sim.AddReader(*FindSimProfile("qj"));
  sim.AddReader(*FindSimProfile("empty"));
  EXPECT_EQ(page.Table()->rowCount(), 0);  // nothing probes the readers before it is shown
  page.show();
  EXPECT_TRUE(TableReads("sim0|identified|Brevan\nsim1|identified|QJ\nsim2|no card|"))
      << Rows(*page.Table()).toStdString();

  sim.RemoveCard("sim1");
  page.OnDeviceChange(testing::DriveEvent("sim1", platform::kDeviceRemoveComplete));
  EXPECT_TRUE(TableReads("sim0|identified|Brevan\nsim1|no card|\nsim2|no card|"))
      << Rows(*page.Table()).toStdString();

  const std::string late = sim.AddReader(*FindSimProfile("plain"));
  page.OnDeviceChange(testing::DriveEvent(late, platform::kDeviceArrival));
  EXPECT_TRUE(TableReads(
      "sim0|identified|Brevan\nsim1|no card|\nsim2|no card|\nsim3|identified|not Brevan"))
      << Rows(*page.Table()).toStdString();
}

TEST_F(ReadersPageTest, AStoppedTableStaysAsItWas) {
  sim.AddReader(*FindSimProfile("brevan"));
  page.Stop();
  page.show();
  QTest::qWait(50);
  EXPECT_EQ(page.Table()->rowCount(), 0);
}

}  // namespace
}  // namespace brevan::gui
