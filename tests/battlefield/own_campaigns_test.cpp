// Campaigns of the player's own: what levels/ of the save folder offers, in what order, and
// what is refused unread or listed with its first fault.
#include "battlefield/own_campaigns.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace ironmire {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGood =
    R"({"default": [[{"name": "One", "width": 40, "trenches": [14]},
                     {"name": "Two", "width": 40, "trenches": [14], "closing": "Done."}]]})";

std::string faultOf(const OwnCampaign& c) {
  return c.fault ? c.fault->text() : "";
}

TEST(OwnCampaigns, EachJsonFileOfTheFolderIsACampaignInTheOrderOfTheNames) {
  testing_support::TempDir save;
  EXPECT_TRUE(find_own_campaigns(save.path()).empty()) << "no folder, no campaigns";
  fs::create_directories(save.path() / "levels");
  save.write("levels/b.json", kGood);
  save.write("levels/a.json",
             R"({"default": [[{"name": "Narrow", "width": 12, "trenches": [4]}]]})");
  save.write("levels/c.json", "{\"default\": [");
  save.write("levels/notes.txt", "not a level file");
  save.write("levels/five.json", R"({"default": [[], [], [], [], []]})");
  const auto found = find_own_campaigns(save.path());
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].fileName, "a.json");
  EXPECT_EQ(faultOf(found[0]),
            "a.json: campaign 0, level 0: \"width\": must be at least 20 blocks, or the control "
            "points at the two ends overlap");
  EXPECT_EQ(found[1].fileName, "b.json");
  EXPECT_EQ(found[1].title, "b");
  EXPECT_EQ(faultOf(found[1]), "");
  EXPECT_EQ(found[1].levels, 2);
  ASSERT_EQ(found[1].levelData.size(), 2u);
  EXPECT_EQ(found[1].levelData[1].closing, "Done.");
  EXPECT_EQ(faultOf(found[2]).rfind("c.json:1:", 0), 0u) << faultOf(found[2]);
  EXPECT_EQ(faultOf(found[3]),
            "five.json: \"default\": holds 5 campaigns; a campaign of your own is a file of one");

  const LevelLoad two = load_own_level(found[1].file, 1);
  ASSERT_TRUE(two.level);
  EXPECT_EQ(two.level->name, "Two");
}

// Only regular files of the folder itself are read: a link (to a good file or out of the
// folder), a folder, a FIFO and a file past the bound are each listed with their fault, and a
// battle refuses them as well; a levels/ that is itself a link offers nothing.
TEST(OwnCampaigns, LinksFoldersDevicesAndHugeFilesAreRefusedUnread) {
  testing_support::TempDir save, elsewhere;
  fs::create_directories(save.path() / "levels");
  const fs::path outside = elsewhere.write("outside.json", kGood);
  fs::create_symlink(outside, save.path() / "levels/link.json");
  fs::create_directory(save.path() / "levels/folder.json");
  ASSERT_EQ(::mkfifo((save.path() / "levels/fifo.json").c_str(), 0600), 0);
  save.write("levels/huge.json", std::string(kMaxOwnLevelFileBytes + 1, ' '));
  const auto found = find_own_campaigns(save.path());
  ASSERT_EQ(found.size(), 4u);
  const std::pair<const char*, const char*> want[] = {
      {"fifo.json", "fifo.json: is not a regular file"},
      {"folder.json", "folder.json: is not a regular file"},
      {"huge.json", "huge.json: is larger than 1048576 bytes"},
      {"link.json", "link.json: is a link: only a file of the folder itself is read"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(found[i].fileName, want[i].first);
    EXPECT_EQ(faultOf(found[i]), want[i].second);
  }
  const LevelLoad viaLink = load_own_level(save.path() / "levels/link.json", 0);
  EXPECT_FALSE(viaLink.level);
  ASSERT_TRUE(viaLink.fault);
  EXPECT_EQ(viaLink.fault->text(),
            "link.json: is a link: only a file of the folder itself is read");

  testing_support::TempDir linked;
  fs::create_directories(elsewhere.path() / "levels");
  elsewhere.write("levels/good.json", kGood);
  fs::create_directory_symlink(elsewhere.path() / "levels", linked.path() / "levels");
  EXPECT_TRUE(find_own_campaigns(linked.path()).empty());
}

TEST(OwnCampaigns, TitlesAreShortAndPlain) {
  EXPECT_EQ(own_campaign_title("My War.json"), "My War");
  EXPECT_EQ(own_campaign_title("tab\there.json"), "tab\\there");
  EXPECT_EQ(own_campaign_title("War #2.json"), "War  2");
  const std::string shown = own_campaign_title(std::string(60, 'x') + ".json");
  EXPECT_LE(shown.size(), 20u);
  EXPECT_NE(shown.find("..."), std::string::npos);
}

}  // namespace
}  // namespace ironmire
