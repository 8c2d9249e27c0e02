/*
 * Table-driven checks of OsVersionName, which turns an OsVersionRecord and two registry answers
 * into a display string, and of HubRestartFlagFor, which reads such a string back. FakeRegistry
 * returns each case's product type value and Q246009 hotfix answer; Nt, NtBasic and Win9x fill
 * records in the common shapes. Each NameCase pins the exact text, including the spacing before
 * "(Build", the trailing newline on NT names, "0" when the registry product type cannot be read,
 * and "" for an unknown platform or a missing record.
 */
#include "shell/os_version_name.h"

#include <gtest/gtest.h>

#include "shell/hfunction.h"

namespace brevan::shell {
namespace {

class FakeRegistry final : public VersionRegistry {
 public:
  std::optional<std::string> productType;
  bool hotfix = false;
  // An unset productType is returned as nullopt, which the BasicRegistryMissing case uses.
  std::optional<std::string> ProductType() const override { return productType; }
  bool HasHotfixQ246009() const override { return hotfix; }
};

// productType and hotfix are fed to the fake registry; expected must match the output exactly.
struct NameCase {
  const char* name;
  OsVersionRecord record;
  std::optional<std::string> productType;
  bool hotfix;
  const char* expected;
};

// The sixth field is true here, so suite and product type come from the record; NtBasic sets it
// false and then the name depends on the registry product type.
OsVersionRecord Nt(std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                   std::string servicePack, std::uint8_t productType, std::uint16_t suite = 0) {
  return {major, minor, build, kPlatformNt, std::move(servicePack), true, suite, productType};
}

// The build is fixed at 1381 and suite and product type are zero, leaving the registry value to
// choose Workstation, Server or Advanced Server.
OsVersionRecord NtBasic(std::uint32_t major, std::uint32_t minor, std::string servicePack) {
  return {major, minor, 1381, kPlatformNt, std::move(servicePack), false, 0, 0};
}

// Major is 4 and the minor picks the family: 0 gives 95, 10 gives 98 and 90 Millennium; the
// service pack text " B" or " C" on 95 gives OSR2 and " A" on 98 gives SE.
OsVersionRecord Win9x(std::uint32_t minor, std::string servicePack) {
  return {4, minor, 0, kPlatformWindows9x, std::move(servicePack), false, 0, 0};
}

// BuildKeepsLow16Bits: 0x12345678 keeps 0x5678 = 22136. The blade suite alone gives Web Edition;
// with 0x0010 also set it gives Standard. "WINNT\0" still matches, "LanManNt" matches in any case,
// an 81-byte value gives "0" while 80 bytes are read. "service pack 6" with the hotfix becomes "6a
// " and gains the space before "(Build".
const NameCase kCases[] = {
    {"Win7ProSp1",
     Nt(6, 1, 7601, "Service Pack 1", kProductWorkstation),
     {},
     false,
     "Microsoft Windows 7, Professional Service Pack 1(Build 7601)\n"},
    {"Win7NoServicePack",
     Nt(6, 1, 7600, "", kProductWorkstation),
     {},
     false,
     "Microsoft Windows 7, Professional (Build 7600)\n"},
    {"Win7Home",
     Nt(6, 1, 7600, "", kProductWorkstation, kSuitePersonal),
     {},
     false,
     "Microsoft Windows 7, Home Edition (Build 7600)\n"},
    {"Windows10HasNoBaseName",
     Nt(10, 0, 19045, "", kProductWorkstation),
     {},
     false,
     "Professional (Build 19045)\n"},
    {"Windows8HasNoBaseName",
     Nt(6, 2, 9200, "", kProductWorkstation),
     {},
     false,
     "Professional (Build 9200)\n"},
    {"BuildKeepsLow16Bits",
     Nt(6, 0, 0x12345678, "", kProductWorkstation),
     {},
     false,
     "Microsoft Windows Vista, Professional (Build 22136)\n"},
    {"XpHome",
     Nt(5, 1, 2600, "Service Pack 3", kProductWorkstation, kSuitePersonal),
     {},
     false,
     "Microsoft Windows XP Home Edition Service Pack 3(Build 2600)\n"},
    {"NtWorkstation",
     Nt(4, 0, 1381, "Service Pack 5", kProductWorkstation),
     {},
     false,
     "Microsoft Windows NT Workstation 4.0 Service Pack 5(Build 1381)\n"},
    {"DomainControllerNoEdition",
     Nt(5, 2, 3790, "", kProductDomainController),
     {},
     false,
     "Microsoft Windows Server 2003 family, (Build 3790)\n"},
    {"Server2003Datacenter",
     Nt(5, 2, 3790, "", kProductServer, kSuiteDatacenter | kSuiteEnterprise),
     {},
     false,
     "Microsoft Windows Server 2003 family, Datacenter Edition (Build 3790)\n"},
    {"Server2003Enterprise",
     Nt(5, 2, 3790, "", kProductServer, kSuiteEnterprise),
     {},
     false,
     "Microsoft Windows Server 2003 family, Enterprise Edition (Build 3790)\n"},
    {"Server2003WebOnlyBlade",
     Nt(5, 2, 3790, "", kProductServer, kSuiteBlade),
     {},
     false,
     "Microsoft Windows Server 2003 family, Web Edition (Build 3790)\n"},
    {"Server2003BladeWithOtherBitIsStandard",
     Nt(5, 2, 3790, "", kProductServer, kSuiteBlade | 0x0010),
     {},
     false,
     "Microsoft Windows Server 2003 family, Standard Edition (Build 3790)\n"},
    {"Server2000Datacenter",
     Nt(5, 0, 2195, "", kProductServer, kSuiteDatacenter),
     {},
     false,
     "Microsoft Windows 2000 Datacenter Server (Build 2195)\n"},
    {"Server2000Advanced",
     Nt(5, 0, 2195, "", kProductServer, kSuiteEnterprise),
     {},
     false,
     "Microsoft Windows 2000 Advanced Server (Build 2195)\n"},
    {"Server2000",
     Nt(5, 0, 2195, "", kProductServer),
     {},
     false,
     "Microsoft Windows 2000 Server (Build 2195)\n"},
    {"OtherServerEnterprise",
     Nt(4, 0, 1381, "", kProductServer, kSuiteEnterprise),
     {},
     false,
     "Microsoft Windows NT Server 4.0, Enterprise Edition (Build 1381)\n"},
    {"OtherServer",
     Nt(6, 1, 7601, "", kProductServer),
     {},
     false,
     "Microsoft Windows 7, Server 4.0 (Build 7601)\n"},
    {"BasicWinnt", NtBasic(4, 0, "Service Pack 3"), std::string("WINNT\0", 6), false,
     "Microsoft Windows NT Workstation Service Pack 3(Build 1381)\n"},
    {"BasicLanmanntAnyCase", NtBasic(4, 0, ""), std::string("LanManNt"), false,
     "Microsoft Windows NT Server (Build 1381)\n"},
    {"BasicServernt", NtBasic(4, 0, ""), std::string("SERVERNT"), false,
     "Microsoft Windows NT Advanced Server (Build 1381)\n"},
    {"BasicUnknownProductType", NtBasic(4, 0, ""), std::string("OTHER"), false,
     "Microsoft Windows NT (Build 1381)\n"},
    {"BasicRegistryMissing", NtBasic(4, 0, "Service Pack 6"), std::nullopt, true, "0"},
    {"BasicRegistryValueTooLong", NtBasic(4, 0, ""), std::string(81, 'W'), false, "0"},
    {"BasicRegistryValueOf80BytesIsRead", NtBasic(4, 0, ""),
     std::string("WINNT") + std::string(75, '\0'), false,
     "Microsoft Windows NT Workstation (Build 1381)\n"},
    {"Sp6WithHotfixIsSp6a",
     Nt(4, 0, 1381, "service pack 6", kProductWorkstation),
     {},
     true,
     "Microsoft Windows NT Workstation 4.0 Service Pack 6a (Build 1381)\n"},
    {"Sp6WithoutHotfix",
     Nt(4, 0, 1381, "Service Pack 6", kProductWorkstation),
     {},
     false,
     "Microsoft Windows NT Workstation 4.0 Service Pack 6(Build 1381)\n"},
    {"HotfixOnlyMattersForSp6",
     Nt(4, 0, 1381, "Service Pack 5", kProductWorkstation),
     {},
     true,
     "Microsoft Windows NT Workstation 4.0 Service Pack 5(Build 1381)\n"},
    {"Win95Osr2C", Win9x(0, " C"), {}, false, "Microsoft Windows 95 OSR2"},
    {"Win95Osr2B", Win9x(0, " B"), {}, false, "Microsoft Windows 95 OSR2"},
    {"Win95Plain", Win9x(0, ""), {}, false, "Microsoft Windows 95 "},
    {"Win98Se", Win9x(10, " A"), {}, false, "Microsoft Windows 98 SE"},
    {"Win98Plain", Win9x(10, " B"), {}, false, "Microsoft Windows 98 "},
    {"WinMe", Win9x(90, " A"), {}, false, "Microsoft Windows Millennium Edition"},
    {"Win9xOther", Win9x(3, ""), {}, false, ""},
    {"Win32s", {3, 1, 0, kPlatformWin32s, "", false, 0, 0}, {}, false, "Microsoft Win32s"},
    {"UnknownPlatform", {6, 1, 0, 3, "", true, 0, 1}, {}, false, ""},
};

class OsVersionNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(OsVersionNameTest, BuildsTheDisplayName) {
  const NameCase& c = GetParam();
  FakeRegistry registry;
  registry.productType = c.productType;
  registry.hotfix = c.hotfix;
  // A fresh FakeRegistry per case keeps one case's answers from reaching another.
  EXPECT_EQ(OsVersionName(c.record, registry), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, OsVersionNameTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OsVersionNameTest, NoRecordGivesEmptyName) {
  // No record at all gives the empty name, whatever the registry holds.
  EXPECT_EQ(OsVersionName(std::nullopt, FakeRegistry()), "");
}

// Only the two names with "Microsoft Windows 7, " in this exact case give 0; the lower-case text,
// a Windows 10 name without base name and "" all give 1.
TEST(HubRestartFlagTest, OnlyWindows7SuppressesTheHubRestart) {
  EXPECT_EQ(HubRestartFlagFor("Microsoft Windows 7, Professional (Build 7600)\n"), 0);
  EXPECT_EQ(HubRestartFlagFor("Microsoft Windows 7, Server 4.0 (Build 7601)\n"), 0);
  EXPECT_EQ(HubRestartFlagFor("Professional (Build 19045)\n"), 1);
  EXPECT_EQ(HubRestartFlagFor("microsoft windows 7, "), 1);
  EXPECT_EQ(HubRestartFlagFor(""), 1);
}

TEST(HubRestartFlagTest, ThisSystemHasNoVersionRecordSoTheHubRestartRuns) {
  // On the machine running the tests GetOsVersionName gives "", and an empty name leaves the flag
  // at 1.
  EXPECT_EQ(GetOsVersionName(), "");
  EXPECT_EQ(HubRestartFlagFor(GetOsVersionName()), 1);
}

}  // namespace
}  // namespace brevan::shell
