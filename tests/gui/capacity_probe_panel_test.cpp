// The engineering view's Probe action on simulated cards: the result in words once the probe is
// done, and a window closed mid-probe that puts the card's blocks back before it is gone.
#include "gui/capacity_probe_panel.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <set>

#include "console/probe_journal.h"
#include "gui/console_page.h"
#include "platform/byte_order.h"
#include "platform/scsi_opcodes.h"
#include "platform/sim/sim_card.h"
#include "tests/gui/gui_fixture.h"

namespace brevan::testing {
namespace {

class CapacityProbePanelTest : public GuiFixture {
 protected:
  void SetUp() override {
    state = dir / "state";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

  std::size_t Journals() const {
    return console::ProbeJournalPaths((state / "brevan-inside").string()).size();
  }
  // The blocks the host wrote that no longer read as zeros (the simulated card's blank state).
  std::size_t BlocksNotBlank(const std::string& drive) {
    std::set<std::uint32_t> written;
    for (const auto& c : sim.Commands()) {
      if (c.cdb[0] != platform::kOpWrite10) continue;
      const std::uint32_t count = (std::uint32_t{c.cdb[7]} << 8) | c.cdb[8];
      for (std::uint32_t i = 0; i < count; ++i) written.insert(platform::LoadBe32(&c.cdb[2]) + i);
    }
    EXPECT_FALSE(written.empty());
    std::size_t changed = 0;
    sim.WithReader(drive, [&](platform::sim::SimReader& r) {
      r.Card()->FlushCache();
      std::array<std::uint8_t, 512> block{};
      for (const std::uint32_t b : written) {
        r.Card()->Read(b, 1, block.data());
        if (block != std::array<std::uint8_t, 512>{}) ++changed;
      }
    });
    return changed;
  }

  std::filesystem::path state;
};

TEST_F(CapacityProbePanelTest, ShowsTheVerdictInWordsAndPutsTheBlocksBack) {
  const std::string drive = Add("fake-wrap-cache");
  gui::CapacityProbePanel panel([&] { return drive; });
  QTest::mouseClick(panel.ProbeButton(), Qt::LeftButton);
  EXPECT_TRUE(panel.Running());
  EXPECT_EQ(panel.ProbeButton()->text(), "Stop");
  QTRY_VERIFY_WITH_TIMEOUT(!panel.Running(), 30000);
  const QString text = panel.Result()->text();
  EXPECT_TRUE(
      text.startsWith("Counterfeit: addresses wrap. It announces 8388608 blocks "
                      "(4.00 GiB) and keeps 131072 (64.0 MiB). Write cache: about 8192 "
                      "blocks."))
      << text.toStdString();
  EXPECT_TRUE(text.contains("kept blocks were put back")) << text.toStdString();
  EXPECT_EQ(panel.Bar()->value(), 100);
  EXPECT_EQ(panel.ProbeButton()->text(), "Probe");
  EXPECT_EQ(Journals(), 0u);
  EXPECT_EQ(BlocksNotBlank(drive), 0u);
}

TEST_F(CapacityProbePanelTest, AWindowClosedMidProbePutsTheBlocksBackFirst) {
  const std::string drive = Add("fake-wrap-slow");
  auto panel = std::make_unique<gui::CapacityProbePanel>([&] { return drive; });
  QTest::mouseClick(panel->ProbeButton(), Qt::LeftButton);
  // Past keeping the blocks: the tags are being written.
  QTRY_VERIFY_WITH_TIMEOUT(panel->Bar()->value() >= 16, 30000);
  panel.reset();
  EXPECT_EQ(Journals(), 0u);
  EXPECT_EQ(BlocksNotBlank(drive), 0u);
  // Stopped, not waited for: the first 64 MiB, read last in 128 transfers, were never read.
  std::size_t largeReads = 0;
  for (const auto& c : sim.Commands()) {
    largeReads += c.cdb[0] == platform::kOpRead10 && c.cdb[7] >= 4 ? 1 : 0;
  }
  EXPECT_LT(largeReads, 64u);
}

TEST_F(CapacityProbePanelTest, TheEngineeringViewCarriesItForTheConsolesDrive) {
  CreateWindows();
  auto* panel = form->findChild<gui::CapacityProbePanel*>();
  ASSERT_NE(panel, nullptr);
  // Without a chosen drive nothing is probed.
  form->ConsolePage().findChild<QComboBox*>("nyxClDpDevName")->clear();
  QTest::mouseClick(panel->ProbeButton(), Qt::LeftButton);
  EXPECT_FALSE(panel->Running());
  EXPECT_EQ(panel->Result()->text(), "Choose a drive first.");
}

}  // namespace
}  // namespace brevan::testing
