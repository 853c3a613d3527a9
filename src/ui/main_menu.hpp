// MainMenuController: the main menu scene's controller. It builds the five panes at scene start
// (main, Missions, About, Options, score) with their widgets (ui/menu_widgets.*), slides the
// camera between them, keeps the difficulty, campaign and level choice with the locks read from
// the progress, hands the choice to the battle on "Start Game", draws the background, the pane
// plates and the title logo, and plays the menu theme while the scene lasts.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/input.hpp"
#include "engine/core/instance.hpp"
#include "engine/core/instance_id.hpp"
#include "engine/core/scene.hpp"
#include "engine/geom/rect.hpp"
#include "shell/links.hpp"
#include "shell/replays.hpp"
#include "shell/settings.hpp"

namespace ironmire {

class RadioButton;
class RadioButtonSquare;
struct LevelData;

// What the Missions pane tells of a level before it is started: its name, its one line (the
// level's "description", else its tip with the tip's line breaks as spaces, else its "desc"),
// the unit pictures
// of the kinds it admits in its campaign, and the player's record there.
struct LevelSummary {
  std::string name;
  std::string about;
  std::vector<std::string> kinds;     // sprite names, in the spawn row's order
  std::vector<std::string> kindKeys;  // the same kinds by their profile keys ("soldier", …)
  std::optional<LevelRecord> record;
  bool won = false;
};
// Key names in the level's words ("{hold}") are put as `keys` binds them.
LevelSummary summarise_level(const LevelData& level, int rulesCampaign, const engine::KeyMap& keys);
// "1:35" from 95 seconds: a record's time as the menus show it.
std::string record_clock(int seconds);

// One campaign tab: a campaign of the level file (its index there) or one of the player's own
// (its file in levels/ of the save folder), with its levels and the progress that opens them.
struct MenuCampaign {
  std::string title;
  int shipped = -1;  // index in the level file; -1 for a campaign of the player's own
  std::filesystem::path ownFile;
  std::string fault;  // why a campaign of one's own cannot be started; empty when it can
  int progress = 0;   // level n is open when progress >= n
  std::vector<LevelSummary> levels;
};

// How a campaign's level grid stands in the room right of the tabs: `perRow` squares a row at
// `scale` of their art, `pitch` px from one square's left (or top) to the next. The squares keep
// their art's size where the rows fit; a view too short for them (phones under 600 px) draws
// them smaller, never below half.
struct LevelGrid {
  int perRow = 1;
  double scale = 1;
  double pitch = 0;
  double height = 0;  // of all its rows
};
LevelGrid fit_level_grid(int levels, double width, double height);

// Sizes of the menu art (assets/ART.md, held to the files by the menu art test): the pane
// layout is computed from them.
inline constexpr double kPanelW = 680, kPanelH = 544, kHeaderH = 40;
inline constexpr double kPadPx = 20;  // inside a panel, around its contents
// Height of a large menu button (the art's); the main pane's stack and the logo are placed by it.
inline constexpr double kLargeButtonHeightPx = 64;
inline constexpr double kLargeButtonWidthPx = 280;
// The logo's width at its normal size; views 750 px high or more draw it 1.5 times as large.
// At 800 x 600 this keeps it 1.5 heights above the button stack and inside the view.
inline constexpr double kLogoWidthPx = 430;
// A pane's plate (spr_menu_panel) inside its frame: the steel and brass frame and the shadow it
// casts on the plate reach this far in from the panel's edges. Texts keep kPanelTextGapPx more.
inline constexpr double kPanelPlateInsetPx = 24;
inline constexpr double kPanelTextGapPx = 4;
// Camera speed between panes, on each axis.
inline constexpr double kMenuCameraStepPx = 80;
// The campaigns the menu names, by index; a level file may hold fewer.
inline constexpr std::array<const char*, 5> kCampaignNames = {
    "The Great War", "Western Front", "Clash of Empires", "Black Forest", "Eastern Front"};

// The score pane's lines: per campaign the levels won of its total, then each won level's best
// time ("m:ss") with that battle's kills and deaths; one block of lines per campaign, named by
// `names` (the shipped names by index where it has none). `summary`: under the first line, one
// line of the best times' sum with their kills and deaths, for a record too long to list
// level by level (the Missions pane tells each level's).
std::vector<std::vector<std::string>> score_blocks(const std::vector<CampaignScore>& score,
                                                   const std::vector<std::string>& names = {},
                                                   bool summary = false);
// The same lines, one after the other.
std::vector<std::string> score_lines(const std::vector<CampaignScore>& score);

// How the score pane sets its lines: line i of the blocks, counted through them in order, stands
// in column `places[i].first` and row `places[i].second`, at `sizePx` with `lineHeightPx`
// between line tops. A campaign's block starts a new column rather than be split, unless it
// is longer than a column.
struct ScoreLayout {
  int sizePx = 18;
  double lineHeightPx = 24;
  int columns = 1;
  std::vector<std::pair<int, int>> places;
  bool fits = false;  // every line inside its column
};
// The largest text size (18 px down to 12 px) at which every line fits the area of `width` by
// `height` px in columns; a record too long even at 12 px gets that size and overflows.
// `widthOf` measures a line at a size.
ScoreLayout fit_score_lines(const std::vector<std::vector<std::string>>& blocks, double width,
                            double height,
                            const std::function<double(const std::string&, int)>& widthOf);

// The score pane's block of kept replays (newest first, the first kReplayLinesShown of them):
// when, the level, how it ended, and whether this game can play it; `newestPlayable` becomes
// the newest replay this game can play, or empty.
inline constexpr std::size_t kReplayLinesShown = 8;
std::vector<std::string> replay_lines(const std::vector<KeptReplay>& kept, const Folders& folders,
                                      std::filesystem::path& newestPlayable);

// What the menu's opening view draws: its main buttons over the background, under the logo.
// The window makes these while it opens, and the panes' art after the first frame.
inline constexpr std::array<std::string_view, 3> kMenuOpeningSprites = {
    "spr_menu_background", "spr_title_logo", "spr_menu_button_large"};

class MainMenuController final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"MainMenuController"};

  void onCreate() override;
  void onSceneStart() override;  // builds the menu, in the order the settings need
  void onSceneEnd() override;    // stops the menu theme
  void onStep() override;        // keys and the camera
  void onDraw(engine::Renderer& r) const override;
  void onDrawOverlay(engine::Renderer& r) const override;  // the save notice

  // Moves the view 80 px toward (destX, destY) on each axis, landing on it when 80 px or less
  // remain.
  void menu_camera();
  void add_menu_buttons();
  // The main pane's stack of slots: "Start Game", "Scores", "About", then "Options" and "Quit"
  // on desktop systems, "Rate Us!" on phones.
  int determine_main_menu_button_count() const;
  void create_social_icon(double atX, double atY, int kind);  // 0 Facebook, 1 Twitter
  // One level set per campaign tab, in tab order (the level file's, at most the menu's five,
  // then the player's own), each laid out to the room beside the tabs (fit_level_grid).
  void generate_level_buttons();
  void toggle_campaign(RadioButton& set, bool on);
  // 1 when level `level` of the selected campaign is locked, 0 when it is playable.
  int check_locked(int level) const;

  // The purposes of the large buttons and the links.
  void press(const std::string& purpose);
  // A campaign tab's release: the campaign's set shown, every other hidden, locks refreshed.
  void select_campaign(int index);
  // Every shown level button's lock and every level button's campaign picture.
  void refresh_locks();
  // Moves the window of campaign tabs shown by `by` (the arrows beside them, when the tabs are
  // more than the column holds).
  void scroll_campaigns(int by);

  // Every campaign tab's campaign, in tab order: the level file's, then the player's own.
  const std::vector<MenuCampaign>& campaigns() const { return campaigns_; }
  int progressOf(int campaign) const;
  // The level the Missions pane tells of: the level button under the pointer, else the chosen
  // level of the selected campaign; -1 when there is none.
  int describedLevel() const;
  // The room right of the tabs under the level grid where the pane tells of that level.
  engine::Rect infoBox() const;

  // The selected campaign (0 when no campaign exists), the chosen level of campaign `c`
  // (-1 when it has no levels), and the chosen difficulty's key.
  int selectedCampaign() const;
  int chosenLevel(int campaign) const;
  std::string difficultyKey() const;
  std::string difficultyLabel() const;

  // Every widget of the menu, shown or not, in creation order (for the state dump).
  const std::vector<engine::InstanceId>& widgets() const { return widgets_; }
  // Why "Start Game" refused, shown on the Missions pane until the next press; "" when none.
  const std::string& notice() const { return notice_; }

  // The Keys pane (ui/keys_pane.cpp): a row's press waits for the next keyboard key.
  void wait_for_key(engine::Key key);
  engine::Key keyWaitedFor() const { return keysWaiting_; }
  const std::string& keysNotice() const { return keysNotice_; }

  double destX = 0, destY = 0;
  double mainMenuX = 0, mainMenuY = 0;
  double quickPaneX = 0, quickPaneY = 0;
  double aboutPaneX = 0, optionsPaneX = 0, optionsPaneY = 0;
  double quickPaneWidth = 0;
  engine::InstanceId selDifficulty, selCampaign;  // zero id: none yet
  std::vector<engine::InstanceId> campaignList;   // level sets, by campaign
  std::array<int, kProgressSlots> progressList{};
  int firstTab = 0;  // the first campaign tab shown, when not all fit

 private:
  template <class W, class... Args>
  W& addWidget(double atX, double atY, Args&&... args) {
    W& w = scene().create<W>(atX, atY, std::forward<Args>(args)...);
    widgets_.push_back(w.id());
    return w;
  }
  void startGame();
  bool linkShown(std::string_view link) const;
  // The address behind a link control's purpose ("facebook", "twitter", "openWebsite", "rate").
  const std::string& linkAddress(std::string_view link) const;
  // The header's top and the panel's top of a pane whose row starts at scene y `rowY`.
  double headerTop(double rowY) const;
  double panelTop(double rowY) const;
  // The panel's bottom: its full height, or the view's bottom when the view is shorter.
  double panelBottom(double rowY) const;
  void drawPane(engine::Renderer& r, double centreX, double rowY, const char* title) const;
  // The scene's start, in the order the settings need: the settings, a phone's view, the panes'
  // places, the difficulty row, the campaign tabs, the score pane's lines.
  void applySettings();
  void takePhoneView();
  void placePanes();
  void addDifficultyRow(double top);
  void addCampaignTabs(double top);
  void gatherScores();
  // The panes' contents: About's credits, the Options labels, the score pane, the logo over the
  // main pane, and why the last battle could not start.
  void drawCredits(engine::Renderer& r) const;
  void drawOptionLabels(engine::Renderer& r) const;
  void drawScores(engine::Renderer& r) const;
  void drawLogo(engine::Renderer& r) const;
  void drawStartFault(engine::Renderer& r) const;
  void drawLevelInfo(engine::Renderer& r) const;
  void readCampaigns();
  void layoutTabs();
  void layoutLevelSet(RadioButton& set, int campaign);
  // The Keys pane, under About (ui/keys_pane.cpp). keys_step() takes the key a row waits for,
  // and returns true when it took the step's keys.
  double keysPaneX() const { return aboutPaneX; }
  void add_keys_pane();
  bool keys_step();
  void reset_keys();
  void draw_keys_pane(engine::Renderer& r) const;

  Links links_;  // the addresses of data/links.json; a control without one is hidden
  std::vector<std::vector<std::string>> scoreBlocks_;   // the score pane's text, by campaign
  std::vector<std::vector<std::string>> scoreSummary_;  // the same, a line or two a campaign
  engine::InstanceId watchReplayButton_;                // on the score pane
  std::filesystem::path newestReplay_;                  // what "Watch replay" there plays
  std::vector<engine::InstanceId> widgets_;
  std::vector<int> levelCounts_;  // levels per campaign of the level file
  std::vector<MenuCampaign> campaigns_;
  std::vector<engine::InstanceId> tabs_;  // the campaign tabs, in order
  engine::InstanceId tabsUp_, tabsDown_;  // the arrows, when the tabs do not all fit
  int tabsShown_ = 0;                     // how many tabs the column holds
  double tabsTop_ = 0, tabsLeft_ = 0, setX_ = 0, setY_ = 0;
  std::vector<double> gridHeights_;  // each campaign's level grid, by campaign
  double infoRight_ = 0, infoBottom_ = 0;
  double scoreReturnX_ = 0;  // where the score pane's "Back" goes
  std::string notice_;
  engine::Key keysWaiting_ = engine::Key::None;
  bool keysSettling_ = false;  // the key that ended a wait may still be down
  std::string keysNotice_;
  const engine::Sprite* background_ = nullptr;
  const engine::Sprite* logo_ = nullptr;
  const engine::Sprite* panel_ = nullptr;
  const engine::Sprite* header_ = nullptr;
  const engine::Sprite* studioLogo_ = nullptr;
};

}  // namespace ironmire
