// The result window as ShowResultState drives it, its close event, link areas and close image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include "gui/picture_box.h"
#include "tests/gui/gui_fixture.h"
#include "ui_bv_link_form.h"

namespace brevan::testing {
namespace {

using gui::PictureBox;
using gui::TnyxFormBvLink;

class ResultWindowTest : public GuiFixture {
 protected:
  void SetUp() override { CreateWindows(); }
  Ui::TnyxFormBvLink& ui() { return bvLink->ui(); }
  QPoint ScreenCentre() const { return bvLink->screen()->geometry().center(); }
};

struct VerdictCase {
  std::uint8_t state;
  const char* group;
  const char* picture;
  bool sound;
};

TEST_F(ResultWindowTest, EachVerdictShowsItsPictureWithTheCloseImageAndPlaysOnlyWhenPositive) {
  WritePassWav();
  const VerdictCase cases[] = {{0, "nyxGbNotBv", "ImgNotBV", false},
                               {1, "nyxGbIsBv", "ImgIsBV", true},
                               {3, "nyxGbIsQJ", "ImgIsQJ", true}};
  const char* groups[] = {"nyxGbNotBv", "nyxGbIsBv", "nyxGbIsQJ", "nyxGbRun"};
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.state);
    // From the running state, as in a real cycle.
    form->ShowResultState(2);
    const int playsBefore = plays;
    form->ShowResultState(c.state);

    auto* group = bvLink->findChild<QWidget*>(c.group);
    auto* picture = bvLink->findChild<PictureBox*>(c.picture);
    ASSERT_TRUE(group && picture);
    EXPECT_TRUE(bvLink->isVisible());
    for (const char* other : groups) {
      EXPECT_EQ(bvLink->findChild<QWidget*>(other)->isVisible(), std::string(other) == c.group)
          << other;
    }
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(group->pos(), QPoint(0, 0));
    EXPECT_EQ(picture->pos(), QPoint(0, 0));
    EXPECT_EQ(bvLink->size(), picture->pictureSize());
    EXPECT_EQ(group->size(), picture->pictureSize());
    // Centred on the screen.
    EXPECT_LE((bvLink->geometry().center() - ScreenCentre()).manhattanLength(), 2);
    // The close image sits in the shown group's top row, inside the picture.
    EXPECT_EQ(ui().nyxImgClose->parentWidget(), group);
    EXPECT_EQ(ui().nyxImgClose->pos(), QPoint(TnyxFormBvLink::kCloseImageLeft, 0));
    EXPECT_TRUE(ui().nyxImgClose->isVisible());
    EXPECT_GE(picture->pictureSize().width(),
              TnyxFormBvLink::kCloseImageLeft + ui().nyxImgClose->width());
    EXPECT_EQ(plays - playsBefore, c.sound ? 1 : 0);
  }
}

// Escape is held only while a verdict is up: the window says when one appears and when none is
// shown any more (the running picture, the empty state, Escape's own close).
TEST_F(ResultWindowTest, SaysWhenAVerdictIsShownAndWhenNoneIsAnyMore) {
  QSignalSpy changes(bvLink.get(), &TnyxFormBvLink::verdictShown);
  const std::pair<std::uint8_t, bool> steps[] = {{2, false}, {1, true},  {255, false},
                                                 {0, true},  {2, false}, {3, true}};
  for (const auto& [state, shown] : steps) {
    SCOPED_TRACE(int(state));
    changes.clear();
    form->ShowResultState(state);
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last().at(0).toBool(), shown);
  }
  changes.clear();
  bvLink->close();
  ASSERT_FALSE(changes.isEmpty());
  EXPECT_FALSE(changes.last().at(0).toBool());
}

// The footer under each verdict offers Escape only when the main window says the key works.
TEST_F(ResultWindowTest, FooterSitsInEachVerdictsBottomBandAndNamesEscapeOnlyWhenItWorks) {
  const std::pair<std::uint8_t, PictureBox*> verdicts[] = {
      {0, ui().ImgNotBV}, {1, ui().ImgIsBV}, {3, ui().ImgIsQJ}};
  QLabel* footer = ui().nyxLbFooter;
  for (bool escapeWorks : {false, true}) {
    for (auto [state, picture] : verdicts) {
      SCOPED_TRACE(::testing::Message() << int(state) << (escapeWorks ? " with" : " without"));
      form->ShowResultState(state);
      // Showing a verdict sets the hint from the key's state (not grabbed offscreen); the
      // window's own part is what it does with either.
      bvLink->SetEscapeHint(escapeWorks);
      EXPECT_TRUE(footer->isVisible());
      EXPECT_TRUE(footer->text().startsWith(gui::kFooterText));
      EXPECT_EQ(footer->text().contains(gui::kEscapeHintText), escapeWorks);
      // Over the picture, in its bottom band under the rule, and its text not cut.
      QWidget* group = picture->parentWidget();
      ASSERT_TRUE(group->isAncestorOf(footer));
      const QRect inGroup(footer->mapTo(group, QPoint(0, 0)), footer->size());
      EXPECT_TRUE(picture->geometry().contains(inGroup));
      EXPECT_GT(inGroup.top(), picture->geometry().bottom() - 40);
      EXPECT_LE(footer->fontMetrics().horizontalAdvance(footer->text()), footer->width());
    }
  }
  form->ShowResultState(2);
  EXPECT_FALSE(footer->isVisible());
}

// The pictures leave the footer's words to the window, so no picture promises Escape itself.
TEST(VerdictArtworkTest, NoVerdictPictureSpeaksOfEscape) {
  for (const char* file :
       {":/forms/verdict_brevan.svg", ":/forms/verdict_not_brevan.svg", ":/forms/verdict_qj.svg"}) {
    QFile svg(QString::fromLatin1(file));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << file;
    const QByteArray text = svg.readAll();
    EXPECT_FALSE(text.contains("Esc hides")) << file;
    EXPECT_FALSE(text.contains("Take the card out")) << file;
  }
}

// What a picture says in words: its title, and its body lines (the 16-point text) joined.
struct PictureWords {
  QString title;
  QString body;
};

PictureWords WordsOf(const QString& file) {
  QFile svg(file);
  if (!svg.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromUtf8(svg.readAll());
  PictureWords words;
  const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
  words.title = title.match(text).captured(1);
  QStringList lines;
  const QRegularExpression line(QStringLiteral("<text[^>]*font-size=\"16\"[^>]*>([^<]*)</text>"));
  for (const auto& match : line.globalMatch(text)) lines << match.captured(1);
  words.body = lines.join(QLatin1Char(' ')).replace(QStringLiteral("&apos;"), QStringLiteral("'"));
  return words;
}

// A screen reader says what the picture shows: the window's name is the picture's headline and
// its description the picture's words. State 0 is also what a card that could not be read gets,
// so its words claim no other maker.
TEST_F(ResultWindowTest, TheWindowSaysInWordsWhatEachVerdictPictureShows) {
  const std::pair<std::uint8_t, const char*> verdicts[] = {{0, ":/forms/verdict_not_brevan.svg"},
                                                           {1, ":/forms/verdict_brevan.svg"},
                                                           {3, ":/forms/verdict_qj.svg"}};
  for (auto [state, file] : verdicts) {
    SCOPED_TRACE(int(state));
    form->ShowResultState(state);
    const PictureWords words = WordsOf(QString::fromLatin1(file));
    ASSERT_FALSE(words.title.isEmpty());
    ASSERT_FALSE(words.body.isEmpty());
    EXPECT_EQ(bvLink->accessibleName(), words.title);
    EXPECT_EQ(bvLink->accessibleDescription(), words.body);
  }
  const PictureWords notBrevan = WordsOf(QStringLiteral(":/forms/verdict_not_brevan.svg"));
  EXPECT_EQ(notBrevan.title, "No Brevan controller found");
  EXPECT_FALSE(notBrevan.body.contains("comes from another maker"));
  EXPECT_TRUE(notBrevan.body.contains("could not be read"));
}

// Every link and close area is a button for the keyboard: it takes the focus, has a name, and
// Return, Enter or Space do what a click does; other keys do nothing.
TEST_F(ResultWindowTest, LinkAndCloseAreasWorkFromTheKeyboard) {
  std::vector<QUrl> opened;
  int ends = 0;
  bvLink->SetUrlOpener([&](const QUrl& url) { opened.push_back(url); });
  bvLink->SetApplicationEnd([&] { ++ends; });
  bvLink->SetHubRestartRunner([](const QString&, int) {});
  const std::tuple<std::uint8_t, const char*, Qt::Key> presses[] = {
      {1, "nyxImgLinkBv", Qt::Key_Return},
      {0, "nyxImgNotBvLinkFq", Qt::Key_Space},
      {3, "nyxImgLinkQJ", Qt::Key_Enter},
      {3, "nyxImgLinkQJFq", Qt::Key_A},
      {1, "nyxImgClose", Qt::Key_Space}};
  for (auto [state, name, key] : presses) {
    SCOPED_TRACE(name);
    form->ShowResultState(state);
    auto* area = bvLink->findChild<PictureBox*>(name);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(area->accessibleName().isEmpty());
    QTest::keyClick(area, key);
  }
  const QUrl contact(gui::kMakerContactPage), help(gui::kSecondHelpPage);
  EXPECT_EQ(opened, (std::vector<QUrl>{contact, help, contact}));
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(ui().nyxImgClose->accessibleName(), gui::kCloseAreaName);
}

TEST_F(ResultWindowTest, RunningStateIsAZeroSizeWindowFiftyPixelsAboveTheCentre) {
  form->ShowResultState(1);
  form->ShowResultState(2);
  EXPECT_TRUE(bvLink->isVisible());
  EXPECT_EQ(bvLink->size(), QSize(0, 0));
  EXPECT_FALSE(ui().nyxImgClose->isVisible());
  EXPECT_TRUE(ui().nyxGbRun->isVisible());
  EXPECT_FALSE(ui().ImgRun->isVisible());
  for (QWidget* w : {static_cast<QWidget*>(ui().nyxGbIsBv), static_cast<QWidget*>(ui().nyxGbNotBv),
                     static_cast<QWidget*>(ui().nyxGbIsQJ)}) {
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  }
  EXPECT_EQ(ui().nyxGbRun->size(), ui().ImgRun->size());
  const QRect screen = bvLink->screen()->geometry();
  EXPECT_EQ(bvLink->pos(), QPoint(screen.x() + screen.width() / 2,
                                  screen.y() + screen.height() / 2 - TnyxFormBvLink::kRunningLift));
  EXPECT_EQ(plays, 0);
}

TEST_F(ResultWindowTest, HiddenStateHidesAndUnknownStatesChangeNothing) {
  form->ShowResultState(3);
  const QRect shown = bvLink->geometry();
  for (std::uint8_t state : {4, 254, 5, 128}) {
    form->ShowResultState(state);
    EXPECT_TRUE(bvLink->isVisible()) << int(state);
    EXPECT_EQ(bvLink->geometry(), shown) << int(state);
    EXPECT_TRUE(ui().nyxGbIsQJ->isVisible()) << int(state);
  }
  form->ShowResultState(255);
  EXPECT_FALSE(bvLink->isVisible());
  // Unknown states leave a hidden window hidden too.
  form->ShowResultState(4);
  EXPECT_FALSE(bvLink->isVisible());
}

TEST_F(ResultWindowTest, SoundOnlyWhenThePassSoundExistsAtThatMoment) {
  form->ShowResultState(1);
  EXPECT_EQ(plays, 0);
  WritePassWav();
  form->ShowResultState(1);
  EXPECT_EQ(plays, 1);
  std::filesystem::remove(dir / "sys" / "pass.wav");
  form->ShowResultState(3);
  EXPECT_EQ(plays, 1);
}

// Someone else's folder is not read: its owner decides what a file there holds.
TEST_F(ResultWindowTest, ThePassSoundIsNeitherOpenedNorPlayedFromAFolderThatIsNotOurs) {
  WritePassWav();
  if (::chown((dir / "sys").c_str(), 65534, 65534) != 0)
    GTEST_SKIP() << "cannot give a folder away here";
  form->ShowResultState(1);  // given away after start-up
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(plays, 0);

  form.reset();
  CreateWindows();  // not ours at start-up either
  ASSERT_EQ(::chown((dir / "sys").c_str(), ::geteuid(), ::getegid()), 0);
  form->ShowResultState(3);
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(plays, 0);
}

TEST_F(ResultWindowTest, CloseEventOnlyHidesTheWindow) {
  form->ShowResultState(1);
  bvLink->close();
  EXPECT_FALSE(bvLink->isVisible());
  // Still alive and usable: the next verdict shows it again.
  form->ShowResultState(0);
  EXPECT_TRUE(bvLink->isVisible());
  EXPECT_TRUE(ui().nyxGbNotBv->isVisible());
}

TEST_F(ResultWindowTest, EachLinkAreaOpensItsPage) {
  std::vector<QUrl> opened;
  bvLink->SetUrlOpener([&](const QUrl& url) { opened.push_back(url); });
  const std::pair<std::uint8_t, const char*> areas[] = {
      {1, "nyxImgLinkBv"},      {1, "nyxImgLinkFq"}, {0, "nyxImgNotBvLinkBv"},
      {0, "nyxImgNotBvLinkFq"}, {3, "nyxImgLinkQJ"}, {3, "nyxImgLinkQJFq"}};
  for (auto [state, name] : areas) {
    form->ShowResultState(state);
    auto* area = bvLink->findChild<PictureBox*>(name);
    ASSERT_TRUE(area) << name;
    EXPECT_FALSE(area->hasPicture()) << name;
    QTest::mouseClick(area, Qt::LeftButton);
  }
  const QUrl contact(gui::kMakerContactPage), help(gui::kSecondHelpPage);
  EXPECT_EQ(opened, (std::vector<QUrl>{contact, help, contact, help, contact, help}));
  EXPECT_EQ(contact.host(), "www.example.com");
  EXPECT_EQ(help.host(), "www.example.com");
}

TEST_F(ResultWindowTest, APressReleasedOutsideTheAreaIsNoClick) {
  int clicks = 0;
  bvLink->SetUrlOpener([&](const QUrl&) { ++clicks; });
  form->ShowResultState(1);
  QTest::mousePress(ui().nyxImgLinkBv, Qt::LeftButton);
  QTest::mouseRelease(ui().nyxImgLinkBv, Qt::LeftButton, {}, QPoint(-5, -5));
  EXPECT_EQ(clicks, 0);
}

class CloseImageTest : public ResultWindowTest {
 protected:
  // A hub-restart program that leaves a mark beside itself when it runs.
  void WriteRestartHub() {
    const auto program = dir / "sys" / "restartHub";
    std::filesystem::copy_file(BREVAN_MARK_RUN_HELPER, program,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    std::filesystem::permissions(dir / "sys", std::filesystem::perms::owner_all);
  }
  bool Ran() const {
    return std::filesystem::exists(dir / "sys" / "ran") ||
           std::filesystem::exists(dir / "elsewhere" / "ran");
  }
  void ClickClose(std::uint8_t flag, bool ours) {
    bvLink->SetCloseImageSettings({(dir / "sys").string() + "/", ours, flag});
    bvLink->SetApplicationEnd([this] { ++ends; });
    form->ShowResultState(1);
    QTest::mouseClick(ui().nyxImgClose, Qt::LeftButton);
  }
  int ends = 0;
};

TEST_F(CloseImageTest, RunsTheHubRestartAndWaitsForItThenEnds) {
  WriteRestartHub();
  ClickClose(1, true);
  EXPECT_TRUE(Ran());  // waited for: the mark is there when the click returns
  EXPECT_EQ(ends, 1);
}

TEST_F(CloseImageTest, EndsWithoutRestartWhenFlagIsZeroFileMissingOrFolderNotOurs) {
  ClickClose(1, true);  // no program in the folder
  WriteRestartHub();
  ClickClose(0, true);
  ClickClose(1, false);
  EXPECT_FALSE(Ran());
  EXPECT_EQ(ends, 3);
}

// What another user can do between start-up and the click, in a shared temporary folder.
struct ChangedAfterStart {
  const char* what;
  // False when this user cannot make the change here (giving a file away takes root).
  bool (*change)(const std::filesystem::path& dir);
};

TEST_F(CloseImageTest, AHelperOrFolderChangedAfterStartUpIsNotRun) {
  namespace fs = std::filesystem;
  const ChangedAfterStart cases[] = {
      {"sys replaced by a link",
       [](const fs::path& d) {
         fs::rename(d / "sys", d / "elsewhere");
         fs::create_directory_symlink(d / "elsewhere", d / "sys");
         return true;
       }},
      {"helper replaced by a link",
       [](const fs::path& d) {
         fs::create_directory(d / "elsewhere");
         fs::rename(d / "sys" / "restartHub", d / "elsewhere" / "restartHub");
         fs::create_symlink(d / "elsewhere" / "restartHub", d / "sys" / "restartHub");
         return true;
       }},
      {"helper writable by the group",
       [](const fs::path& d) {
         fs::permissions(d / "sys" / "restartHub", fs::perms::group_write, fs::perm_options::add);
         return true;
       }},
      {"helper owned by someone else",
       [](const fs::path& d) {
         return ::chown((d / "sys" / "restartHub").c_str(), 65534, 65534) == 0;
       }},
      {"sys open to others",
       [](const fs::path& d) {
         fs::permissions(d / "sys", fs::perms::all);
         return true;
       }},
      {"working folder open to others",
       [](const fs::path& d) {
         fs::permissions(d, fs::perms::all);
         return true;
       }},
      {"sys owned by someone else",
       [](const fs::path& d) { return ::chown((d / "sys").c_str(), 65534, 65534) == 0; }},
  };
  for (const ChangedAfterStart& c : cases) {
    SCOPED_TRACE(c.what);
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir / "elsewhere");
    fs::remove_all(dir / "sys");
    fs::create_directory(dir / "sys");
    WriteRestartHub();
    if (!c.change(dir)) continue;  // giving a file away takes root; the other cases still run
    ends = 0;
    ClickClose(1, true);
    EXPECT_FALSE(Ran());
    EXPECT_EQ(ends, 1);
  }
}

TEST_F(CloseImageTest, DefaultSettingsComeFromStartUp) {
  WriteRestartHub();
  bvLink->SetApplicationEnd([this] { ++ends; });
  form->ShowResultState(0);
  QTest::mouseClick(ui().nyxImgClose, Qt::LeftButton);
  // Linux has no Windows 7 in its name: the flag is 1 and the folder start-up gave is used.
  EXPECT_EQ(form->hubRestartFlag(), 1);
  EXPECT_TRUE(Ran());
  EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace brevan::testing
