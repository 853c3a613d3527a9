// The menu's links: the shipped links file reads without a fault, faults of a links file are
// one line and hide only the link at fault, and only web addresses reach the opener.
#include "shell/links.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/posix/spawn_url_opener.hpp"
#include "engine/io/url_opener.hpp"
#include "support/temp_dir.hpp"
#include "support/test_game.hpp"

namespace ironmire {
namespace {

using testing_support::TempDir;

// Feeds small links files to read_links and addresses to open_link, then looks at the fault text,
// the addresses kept and what came through to the opener. The class here takes the place of a real
// opener: it notes the addresses in the order they come and answers true, so a false from
// open_link is not the opener's own answer.
class RecordingOpener final : public engine::UrlOpener {
 public:
  bool open(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

TEST(Links, TheShippedFileReadsWhole) {
  // Reads the file in the source tree, so a faulty edit to it fails here.
  const LinksLoad load =
      read_links(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "data" / kLinksFile);
  EXPECT_EQ(load.fault, "");
}

TEST(Links, AGoodFileGivesItsAddressesAndEmptyOnesHideTheirControl) {
  TempDir dir;
  // The twitter key is left out and facebook is empty; both read as an empty address and neither
  // is a fault. The upper-case scheme is accepted and kept as written.
  const auto file = dir.write(kLinksFile, R"({"website": "https://example.org/ironmire",
    "facebook": "", "rate": "HTTP://store.example/app"})");
  const LinksLoad load = read_links(file);
  EXPECT_EQ(load.fault, "");
  EXPECT_EQ(load.links.website, "https://example.org/ironmire");
  EXPECT_EQ(load.links.facebook, "");
  EXPECT_EQ(load.links.twitter, "");
  EXPECT_EQ(load.links.rate, "HTTP://store.example/app");
}

TEST(Links, AFaultIsOneLineNamingTheFileAndHidesOnlyItsLink) {
  struct Case {
    const char* text;  // null: no file
    const char* fault;
    const char* website;
  };
  const Case cases[] = {
      {nullptr, "links.json: missing", ""},
      {"{\"website\": ", "links.json:1:13:", ""},
      {"[\"https://a.example\"]", "links.json: must be an object of addresses", ""},
      {R"({"website": "https://a.example", "facebook": 7})",
       "links.json: \"facebook\": must be a text", "https://a.example"},
      {R"({"website": "file:///etc/passwd"})",
       "links.json: \"website\": \"file:///etc/passwd\" is not an http or https address", ""},
      {R"j({"twitter": "javascript:alert(1)", "website": "https://a.example"})j",
       "links.json: \"twitter\":", "https://a.example"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto file = c.text ? dir.write(kLinksFile, c.text) : dir.path() / kLinksFile;
    const LinksLoad load = read_links(file);
    // Matches only at position 0, so a row may give just the start of its fault.
    EXPECT_EQ(load.fault.rfind(c.fault, 0), 0u) << load.fault;
    EXPECT_EQ(load.fault.find('\n'), std::string::npos);
    EXPECT_EQ(load.links.website, c.website) << (c.text ? c.text : "(none)");
    EXPECT_EQ(load.links.twitter, "");
  }
}

TEST(Links, OnlyWebAddressesReachTheOpener) {
  testing_support::Platform platform;
  testing_support::TestGame game(platform);
  RecordingOpener opener;
  game.setUrlOpener(opener);
  const char* refused[] = {"",
                           "file:///etc/passwd",
                           "/usr/bin/xterm",
                           "-e xterm",
                           "ftp://example.org",
                           "javascript:alert(1)",
                           "https://",
                           "http:///etc/passwd",
                           "https://example.org/a b",
                           "https://example.org/\n--help",
                           "https://example.org/\xc3\xa9"};
  for (const char* url : refused) EXPECT_FALSE(open_link(game, url)) << url;
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_TRUE(open_link(game, "https://example.org/ironmire?x=1&y=2"));
  EXPECT_TRUE(open_link(game, "http://example.org"));
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.org/ironmire?x=1&y=2",
                                                     "http://example.org"}));
}

TEST(Links, WithoutAnOpenerNothingOpens) {
  testing_support::Platform platform;
  testing_support::TestGame game(platform);
  // The address is a good one, so the refusal comes from the absent opener alone.
  EXPECT_FALSE(open_link(game, "https://example.org"));
}

TEST(SpawnUrlOpener, ReportsWhetherTheProgramCouldStart) {
  // The standard command true ignores its arguments and exits with success, so the test opens no
  // browser.
  engine::SpawnUrlOpener opener("true");
  EXPECT_TRUE(opener.open("https://example.org/"));
  engine::SpawnUrlOpener missing("ironmire-no-such-opener");
  EXPECT_FALSE(missing.open("https://example.org/"));
  engine::SpawnUrlOpener none("");
  EXPECT_FALSE(none.open("https://example.org/"));
}

}  // namespace
}  // namespace ironmire
