// Sense data in words, as the `sense` and `raw` commands give it. Built twice: with sg3-utils'
// library (the Linux build) and with the short table the Windows build uses.
#include "cli/sense_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The words come from sg3-utils' library where it is built in, from a short table in its words
// otherwise: the codes a card reader gives most read the same in both.
TEST(SenseText, NamesTheKeyAndTheAdditionalSenseCode) {
  struct Case {
    brevan::cli::SenseFields sense;
    const char* text;
  } cases[] = {
    {{5, 0x20, 0}, "Illegal Request: Invalid command operation code"},
    {{5, 0x21, 0}, "Illegal Request: Logical block address out of range"},
    {{3, 0x11, 0}, "Medium Error: Unrecovered read error"},
    {{6, 0x28, 0}, "Unit Attention: Not ready to ready change, medium may have changed"},
    {{2, 0x3A, 0}, "Not Ready: Medium not present"},
    {{7, 0x27, 0}, "Data Protect: Write protected"},
    {{0xE, 0x99, 1}, "Miscompare: vendor specific ASC=99, ASCQ=01 (hex)"},
#if BREVAN_SENSE_FROM_SGUTILS
    // Every code of the standard, qualifiers included.
    {{2, 0x3A, 2}, "Not Ready: Medium not present - tray open"},
    {{2, 0x04, 1}, "Not Ready: Logical unit is in process of becoming ready"},
    {{4, 0x44, 0}, "Hardware Error: Internal target failure"},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(brevan::cli::SenseText(c.sense), c.text);
  EXPECT_EQ(brevan::cli::SenseNumbers({5, 0x24, 0}), "key 0x5, ASC 0x24, ASCQ 0x00");
}

TEST(SenseText, DecodesFixedAndDescriptorFormats) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool decoded;
    brevan::cli::SenseFields fields;
  } cases[] = {
      {"fixed, current",
       {0x70, 0, 0xF5, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x21, 0x01},
       true,
       {5, 0x21, 1}},
      {"fixed, deferred, valid bit",
       {0xF1, 0, 0x03, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x11, 0},
       true,
       {3, 0x11, 0}},
      // The additional length ends the data before the ASC: what lies beyond is not sense.
      {"fixed, short", {0x70, 0, 0x02, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0x3A, 0x01}, true, {2, 0, 0}},
      {"descriptor, current", {0x72, 0x02, 0x3A, 0x00, 0, 0, 0, 0}, true, {2, 0x3A, 0}},
      {"descriptor, deferred", {0x73, 0x06, 0x28, 0x00, 0, 0, 0, 0}, true, {6, 0x28, 0}},
      {"not sense data", {0x00, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x20, 0}, false, {}},
      {"inquiry data", {0x00, 0x80, 0x02, 0x02, 0x1F, 0, 0, 0}, false, {}},
      {"nothing", {}, false, {}},
  };
  for (const auto& c : cases) {
    const auto sense = brevan::cli::DecodeSense(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(sense.has_value(), c.decoded) << c.what;
    if (!sense) continue;
    EXPECT_EQ(sense->key, c.fields.key) << c.what;
    EXPECT_EQ(sense->asc, c.fields.asc) << c.what;
    EXPECT_EQ(sense->ascq, c.fields.ascq) << c.what;
  }
}

}  // namespace
