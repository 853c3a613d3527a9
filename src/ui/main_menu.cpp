// MainMenuController: the scene start in its order, the panes and their widgets, the camera,
// the level choice and its locks, "Start Game", and the menu's drawing.
#include "ui/main_menu.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battlefield/level_file.hpp"
#include "battlefield/own_campaigns.hpp"
#include "core/battle.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/game.hpp"
#include "engine/core/input.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/window.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "engine/io/json.hpp"
#include "presentation/messages.hpp"
#include "presentation/text_draw.hpp"
#include "shell/display.hpp"
#include "shell/ironmire.hpp"
#include "shell/key_bindings.hpp"
#include "shell/replays.hpp"
#include "shell/sound.hpp"
#include "ui/battle_controls.hpp"
#include "ui/menu_widgets.hpp"
#include "units/unit_catalogue.hpp"

namespace ironmire {
namespace {

// Pixel sizes of the widgets on the Missions pane. Difficulty buttons and campaign tabs keep
// theirs, while the level squares' 48 px is only the starting size that fit_level_grid may halve.
constexpr double kDifficultyW = 128, kDifficultyH = 48;
constexpr double kTabW = 160, kTabH = 56;
constexpr double kSquareW = 48;
constexpr double kToggleColumnDx = 0.6;  // the Options toggles' left edges, in button widths
// The least room the level's account keeps under the grid; the grid's squares shrink for it.
constexpr double kInfoMinPx = 80;
constexpr double kInfoGapPx = 14;  // between the grid's last row and the account
// The Options pane's rows below the toggles, in button heights from its top.
constexpr double kResolutionRow = 3.4, kViewScaleRow = 4.65;

// One difficulty choice: `key` is the radio option's state, `label` the text the player sees. A
// row's place in the table is the difficulty number given to choose_level, so reordering the rows
// changes what each button means.
struct DifficultyRow {
  const char* key;
  const char* label;
};
constexpr DifficultyRow kDifficulties[] = {
    {"easy", "Easy"}, {"medium", "Normal"}, {"hard", "Hard"}, {"extreme", "Extreme"}};

constexpr const char* kCredits[] = {
    "Ironmire, by the Ironmire studio",
    "Produced and programmed by the Ironmire team",
    "Sound and music synthesised by the game from its own recipes",
    "Graphics drawn for Ironmire as vector art",
};

// Width of `count` equal options in a row: count - 1 steps from one left edge to the next, then
// the last option's own width. Four difficulty buttons thus take 3 * kRadioSpacing * 128 + 128 px.
double gridWidth(double optionW, int count) {
  return kRadioSpacing * optionW * (count - 1) + optionW;
}

// Turns a radio state back into the difficulty number, so "hard" gives 2. An unknown key gives 1,
// the same "medium" that applySettings and the radio group start with. The bound of 4 has to
// follow the table's length.
int difficultyIndex(const std::string& key) {
  for (int i = 0; i < 4; ++i)
    if (key == kDifficulties[i].key) return i;
  return 1;
}

}  // namespace

// Looks the menu's sprites up once. The drawing methods test each of these pointers before using
// it, so a sprite that is not found leaves a gap in the picture and nothing more.
void MainMenuController::onCreate() {
  background_ = game().sprite("spr_menu_background");
  logo_ = game().sprite("spr_title_logo");
  panel_ = game().sprite("spr_menu_panel");
  header_ = game().sprite("spr_menu_header");
  studioLogo_ = game().sprite("spr_studio_logo");
  depth = 100;
}

// Centres header and panel together in the view, on a whole pixel: 101 px to spare gives an offset
// of 50. With nothing to spare the offset stays 0, so the header keeps to the row's top and only
// the panel loses height.
double MainMenuController::headerTop(double rowY) const {
  return rowY + std::max(0.0, std::floor((scene().view.height - kHeaderH - kPanelH) / 2));
}
double MainMenuController::panelTop(double rowY) const {
  return headerTop(rowY) + kHeaderH;
}
// The panel ends at its full height or at the view's lower edge, whichever comes first. Bottom
// buttons, level grid and scores all measure from here, which keeps them on screen in a short
// view.
double MainMenuController::panelBottom(double rowY) const {
  return std::min(panelTop(rowY) + kPanelH, rowY + scene().view.height);
}

// The order matters. The phone view must be set before placePanes measures it, and the panes
// before anything is placed on them. addCampaignTabs fills campaigns_, which the level buttons and
// scores read. load_links comes before the buttons that ask linkShown, and gatherScores comes
// after them because it may switch off "Watch replay".
void MainMenuController::onSceneStart() {
  Ironmire& game = ironmire(*this);
  applySettings();
  if (game.window().isPhone()) takePhoneView();
  placePanes();
  // 9: the theme, when music is on.
  play_music(game, kMenuTheme);
  const double top = quickPaneY + kPadPx;
  addDifficultyRow(top);
  addCampaignTabs(top + kDifficultyH + kPadPx);
  // 12, 13: the buttons (a link without an address has none), then the tabs' column and the
  // level sets.
  links_ = load_links(game);
  add_menu_buttons();
  layoutTabs();
  generate_level_buttons();
  // 14, 15: the locks; the score pane's lines from the same progress.
  progressList = load_progress(game.folders().save);
  refresh_locks();
  gatherScores();
}

// Loads the saved settings into the game state and resets what a previous battle left there. It
// runs before takePhoneView, which replaces the view size and so has to set the scene's height
// again.
void MainMenuController::applySettings() {
  Ironmire& game = ironmire(*this);
  GameState& st = game.state();
  engine::Scene& s = scene();
  // 1-4: the settings, the scene's height and the volume. The window mode is the boot scene's,
  // from config.ini: `Fullscreen` is what the Options pane shows and writes for the restart.
  const int audioLevel = load_settings(game.folders().save, st, game.window().isPhone());
  // A lighting choice forced on the game wins over the loaded one, so this has to follow
  // load_settings.
  if (auto lighting = game.forcedLighting()) st.LightingOn = *lighting;
  // Two rows of panes, one view high each: Missions, main and About above; Score, Options and Keys
  // below.
  s.height = 2 * s.view.height;
  // Only the value 1 turns sound on; any other loaded level mutes the master volume.
  game.audio().setMasterVolume(audioLevel == 1 ? 1 : 0);
  st.Sound = audioLevel;
  // 5: the battle globals start over; the difficulty is the menu's default until chosen.
  game.battle().reset();
  // The number and the label must name the same row as the radio group's "medium"; startGame
  // overwrites both with the player's choice.
  st.Difficulty = 1;
  st.DifName = kDifficulties[1].label;
}

void MainMenuController::takePhoneView() {
  // 6: phones derive the view from the screen, and every later scene gets the same view. It is
  // drawn 1:1 onto the surface, which the window scales to the whole screen.
  GameState& st = ironmire(*this).state();
  engine::Scene& s = scene();
  engine::Window& window = game().window();
  const ViewSize screen = phone_screen(window);
  const ViewSize v = phone_view(screen.width, screen.height);
  // Screen pixels for one view pixel, with the fraction kept by the cast: a screen 1080 high over
  // a view 720 high gives 1.5.
  st.viewScale = static_cast<double>(screen.height) / v.height;
  // View and port get the same size, as does the surface below, so nothing is scaled between them.
  s.view.width = s.view.portWidth = v.width;
  s.view.height = s.view.portHeight = v.height;
  window.setSurfaceSize(v.width, v.height);
  st.viewWidth = v.width;
  st.viewHeight = v.height;
  // applySettings worked this out from the earlier view height, so it is done again for the new
  // one.
  s.height = 2 * v.height;
}

// Lays three columns across 3.1 view widths. With a view 1000 px wide the scene is 3100, the pane
// centres stand at 500, 1550 and 2600, and the camera's left edge rests at 0, 1050 or 2100. That
// leaves 50 px between neighbouring views.
void MainMenuController::placePanes() {
  // 7: the scene and the pane anchors; the camera rests on the main pane.
  engine::Scene& s = scene();
  const double w = s.view.width, h = s.view.height;
  s.width = 3.1 * w;
  mainMenuX = s.width / 2;
  mainMenuY = h / 2;
  quickPaneX = w / 2;
  quickPaneY = panelTop(0);
  aboutPaneX = s.width - w / 2;
  optionsPaneX = s.width / 2;
  optionsPaneY = h;
  quickPaneWidth = 8 * kSquareW + kTabW;
  // Camera and destination are set to the same point, so the menu opens at rest on the main pane;
  // menu_camera would otherwise glide there from the old position.
  s.view.x = destX = mainMenuX - w / 2;
  s.view.y = destY = 0;
}

// Builds the difficulty choice as one radio group with an option for each table row. The group's
// own state is set to "medium" as well as the option's flag, because difficultyKey reads the group
// and not the buttons.
void MainMenuController::addDifficultyRow(double top) {
  // 10: the difficulty row, centred at the top of the Missions pane.
  auto& difficulty = scene().create<RadioButton>(quickPaneX - gridWidth(kDifficultyW, 4) / 2, top);
  difficulty.state = "medium";
  selDifficulty = difficulty.id();
  for (const DifficultyRow& d : kDifficulties) {
    auto& o = add_option_radio(difficulty, d.key, d.label, d.key == std::string("medium"),
                               RadioLayout::Grid, "spr_radio_difficulty");
    // The picture's frame is the option's index, so the frames of this sprite must stand in the
    // order of kDifficulties.
    o.overlaySprite = "spr_difficulty_picture";
    o.overlayIndex = o.index;
    widgets_.push_back(o.id());
  }
}

// Reads the campaigns and gives each a tab whose state is its index in campaigns_ as text;
// selectedCampaign turns that text back into the index. Tabs and campaigns must therefore keep the
// same order.
void MainMenuController::addCampaignTabs(double top) {
  // 11: the campaigns, the level file's (at most the menu's five) then the player's own, one
  // tab each.
  readCampaigns();
  // Centres tab column, gap and a full row of level squares as one block. The tabs start at its
  // left edge and the level grid one tab width and a gap further right.
  const double rowLeft = quickPaneX - (kTabW + kPadPx + gridWidth(kSquareW, kRadioPerRow)) / 2;
  tabsLeft_ = rowLeft;
  tabsTop_ = top;
  setX_ = rowLeft + kTabW + kPadPx;
  setY_ = tabsTop_;
  auto& campaign = scene().create<RadioButton>(rowLeft, tabsTop_);
  campaign.state = "0";
  // Without any campaign there is no first title to show, so the group falls back to the first
  // built-in name.
  campaign.text = campaigns_.empty() ? kCampaignNames[0] : campaigns_[0].title;
  selCampaign = campaign.id();
  tabs_.clear();
  for (std::size_t c = 0; c < campaigns_.size(); ++c) {
    const MenuCampaign& m = campaigns_[c];
    auto& o = add_option_radio(campaign, std::to_string(c), m.title, c == 0, RadioLayout::Column,
                               "spr_radio_tab");
    o.tab = 1;
    // A campaign of the player's own has a negative `shipped` and so no frame in the picture
    // sprite; its tab stays plain.
    if (m.shipped >= 0) {
      o.overlaySprite = "spr_campaign_picture";
      o.overlayIndex = m.shipped;
    }
    // Each tab goes into two lists: widgets_ with the other controls, and tabs_ for layoutTabs,
    // which relies on the campaign order there.
    widgets_.push_back(o.id());
    tabs_.push_back(o.id());
  }
}

// Builds the Score pane's texts from the level summaries already read by readCampaigns. The full
// and the short version are both prepared here, and drawScores picks the one that fits.
void MainMenuController::gatherScores() {
  const Ironmire& game = ironmire(*this);
  std::vector<CampaignScore> score;
  std::vector<std::string> names;
  for (const MenuCampaign& m : campaigns_) {
    if (!m.fault.empty()) continue;  // nothing of it can be played, so nothing won
    // A score and a name are added together for every campaign kept, so the two lists match index
    // for index even after a faulty campaign was skipped.
    CampaignScore& one = score.emplace_back();
    one.levels = static_cast<int>(m.levels.size());
    for (const LevelSummary& level : m.levels) {
      one.won += level.won ? 1 : 0;
      // An entry is added for each level, won or not, because score_blocks takes a record's place
      // in the list as its level number.
      one.records.push_back(level.record);
      one.wonLevels.push_back(level.won);
    }
    names.push_back(m.title);
  }
  scoreBlocks_ = score_blocks(score, names);
  scoreSummary_ = score_blocks(score, names, true);
  // Under the records, the kept replays (in the summary the count and the newest two); "Watch
  // replay" plays the newest that can be played.
  const std::vector<KeptReplay> kept = list_replays(game.folders().save);
  if (!kept.empty()) {
    // Besides the lines this call fills newestReplay_, which decides below whether the watch
    // button stays and which press() later hands on.
    std::vector<std::string> lines = replay_lines(kept, game.folders(), newestReplay_);
    // The full list is copied before the next line cuts `lines` down to its heading and two
    // replays.
    scoreBlocks_.push_back(lines);
    lines.resize(std::min<std::size_t>(lines.size(), 3));
    scoreSummary_.push_back(std::move(lines));
  }
  // Without a replay that can be played the button would do nothing, so it is taken off the pane.
  // This needs its id, hence the buttons are made first.
  if (newestReplay_.empty())
    if (engine::Instance* watch = scene().find(watchReplayButton_)) scene().deactivate(*watch);
  // Zero is the Missions pane's camera position, the place "Back" leads to until another way into
  // the scores sets it.
  scoreReturnX_ = 0;
}

// Condenses a level to what the menu shows: name, text, unit kinds. The text is the first of
// description, tip and desc that is present; one that is present but empty still wins over the
// later ones.
LevelSummary summarise_level(const LevelData& level, int rulesCampaign,
                             const engine::KeyMap& keys) {
  LevelSummary out;
  out.name = level.name;
  out.about =
      with_key_names(level.description.value_or(level.tip.value_or(level.desc.value_or(""))), keys);
  // Each '#' becomes a space, so the text is one running paragraph that the drawing can wrap to
  // its own width.
  std::replace(out.about.begin(), out.about.end(), '#', ' ');
  // A scratch battle that carries only the level's four permissions, so that the menu can put its
  // question to the same admitted() rule.
  Battle gates;
  gates.allowSniper = level.allowSniper;
  gates.allowTank = level.allowTank;
  gates.allowArt = level.allowArt;
  gates.allowElite = level.allowElite;
  std::vector<const UnitRow*> byKey;
  for (const UnitRow& row : kUnitCatalogue) byKey.push_back(&row);
  // Sorts pointers, not the catalogue itself, so the pictures appear in hotkey order while the
  // shared table stays as it is.
  std::sort(byKey.begin(), byKey.end(),
            [](const UnitRow* a, const UnitRow* b) { return a->hotkey < b->hotkey; });
  for (const UnitRow* row : byKey)
    if (admitted(*row, gates, rulesCampaign) == Admission::kAdmitted) {
      // Picture and profile key are added as a pair; entry n of one list belongs to entry n of the
      // other.
      out.kinds.emplace_back(row->picture);
      out.kindKeys.emplace_back(row->profileKey);
    }
  return out;
}

// Tries the square sizes from 48 px down to 24 px and stops at the first whose rows fit the
// height. If none fits, the half-size grid is returned all the same, so the result may be taller
// than asked.
LevelGrid fit_level_grid(int levels, double width, double height) {
  LevelGrid grid;
  for (const double scale : {1.0, 0.875, 0.75, 0.625, 0.5}) {
    const double square = kSquareW * scale;
    grid.scale = scale;
    grid.pitch = kRadioSpacing * square;
    // The last square in a row needs its own width but no gap after it. With squares of 48, a
    // pitch of 60 and 288 px of room, (288 - 48) / 60 + 1 gives 5. Room narrower than one square
    // still gives 1.
    grid.perRow = std::max(1, static_cast<int>(std::floor((width - square) / grid.pitch)) + 1);
    // Division rounded up: 20 levels at 8 a row make (20 + 7) / 8 = 3 rows. No levels count as
    // one, so the height is never below a single square.
    const int rows = std::max(1, (std::max(levels, 1) + grid.perRow - 1) / grid.perRow);
    grid.height = (rows - 1) * grid.pitch + square;
    if (grid.height <= height) break;
  }
  return grid;
}

// Rebuilds campaigns_ from nothing: the level file's campaigns first, then the player's own, each
// with its levels, progress and records. The place in this list is the campaign index used by
// tabs, level sets and startGame.
void MainMenuController::readCampaigns() {
  Ironmire& game = ironmire(*this);
  const Folders& folders = game.folders();
  campaigns_.clear();
  levelCounts_.clear();
  // Read once, for the counts and the levels both.
  engine::JsonLoad doc;
  if (!folders.noMaps) {
    doc = engine::loadJsonFile(folders.maps);
    LevelCounts counts = campaignLevelCounts(doc, folders.maps);
    // A broken level file is reported, not fatal; the counts that came with it are still used, and
    // own campaigns are read either way.
    if (counts.fault) game.warnOnce(counts.fault->text());
    levelCounts_ = std::move(counts.levelsPerCampaign);
  }
  // Titles come from kCampaignNames by index, so the cut has to happen before the loop that reads
  // them. It also comes before load_score, which is given these counts.
  if (levelCounts_.size() > kCampaignNames.size()) levelCounts_.resize(kCampaignNames.size());
  for (int& n : levelCounts_) n = std::min(n, kMaxCampaignLevels);

  const auto progress = load_progress(folders.save);
  const std::vector<CampaignScore> score = load_score(folders.save, levelCounts_);
  if (levelCounts_.empty()) doc = {};
  const engine::KeyMap& keys = game.input().keyMap();
  // Shared by both kinds of campaign. Records are matched to levels by index, and a score list
  // shorter than the campaign leaves the remaining levels without a record and not won.
  const auto fill = [&keys](MenuCampaign& m, const std::vector<LevelData>& levels,
                            const CampaignScore& won, int rules) {
    for (std::size_t l = 0; l < levels.size(); ++l) {
      LevelSummary sum = summarise_level(levels[l], rules, keys);
      if (l < won.records.size()) sum.record = won.records[l];
      if (l < won.wonLevels.size()) sum.won = won.wonLevels[l];
      m.levels.push_back(std::move(sum));
    }
  };
  for (std::size_t c = 0; c < levelCounts_.size(); ++c) {
    MenuCampaign& m = campaigns_.emplace_back();
    m.title = kCampaignNames[c];
    m.shipped = static_cast<int>(c);
    // Progress may know fewer campaigns than the level file; a campaign it lacks starts at 0,
    // which opens the first level only.
    m.progress = c < progress.size() ? progress[c] : 0;
    std::vector<LevelData> levels;
    for (int l = 0; l < levelCounts_[c]; ++l) {
      LevelLoad load;
      if (doc.value) load = levelFromDocument(*doc.value, "maps.json", static_cast<int>(c), l);
      // A level that cannot be read still has its button; the battle says why it cannot start.
      LevelData level;
      if (load.level) level = std::move(*load.level);
      // A level without a name, which includes one that failed to load, is called by its number:
      // index 2 becomes "Level 3".
      if (level.name.empty()) level.name = "Level " + std::to_string(l + 1);
      levels.push_back(std::move(level));
    }
    // Indexes `score` without a check, so load_score must return an entry for each count it was
    // given.
    fill(m, levels, score[c], static_cast<int>(c));
  }
  for (OwnCampaign& own : find_own_campaigns(folders.save)) {
    MenuCampaign& m = campaigns_.emplace_back();
    m.title = own.title;
    m.ownFile = own.file;
    // An own campaign that cannot be read keeps its tab and title but gets no levels. The stored
    // fault is what the pane and startGame show in place of a level.
    if (own.fault) {
      m.fault = own.fault->text();
      game.warnOnce(m.fault);
      continue;
    }
    m.progress = load_own_progress(folders.save, own.fileName);
    fill(m, own.levelData, load_own_score(folders.save, own.fileName, own.levels),
         kOwnCampaignRules);
  }
}

// Writes a heading and a line for each of the first kReplayLinesShown replays, and reports the
// first playable file through `newestPlayable`. That is the newest only while `kept` is ordered
// newest first.
std::vector<std::string> replay_lines(const std::vector<KeptReplay>& kept, const Folders& folders,
                                      std::filesystem::path& newestPlayable) {
  std::vector<std::string> lines{"Replays: " + std::to_string(kept.size()) + " kept"};
  // Cleared first, so a path from an earlier call cannot survive when no replay in this list can
  // be played.
  newestPlayable.clear();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const ReplayHead& h = kept[i].head;
    const bool playable = replay_refusal(h, folders).empty();
    if (playable && newestPlayable.empty()) newestPlayable = kept[i].file;
    // Goes on with the loop and does not leave it: the newest playable replay may stand beyond the
    // lines that are shown.
    if (i >= kReplayLinesShown) continue;
    const std::string outcome = h.winner == kPlayer     ? "won"
                                : h.winner == kComputer ? "lost"
                                                        : "left";
    const std::string name =
        h.levelName.empty() ? "Level " + std::to_string(h.level + 1) : h.levelName;
    // Puts together the recording time's first 16 characters, the level, the outcome and the clock
    // if there is one, ending for instance in "Level 3, won 4:05". A shorter time string is taken
    // whole.
    lines.push_back(h.recorded.substr(0, 16) + " " + name + ", " + outcome +
                    (h.clock.empty() ? "" : " " + h.clock) +
                    (playable ? "" : " (cannot be played)"));
  }
  return lines;
}

// An index outside the list counts as no progress, which check_locked turns into "only the first
// level is open".
int MainMenuController::progressOf(int campaign) const {
  if (campaign < 0 || static_cast<std::size_t>(campaign) >= campaigns_.size()) return 0;
  return campaigns_[static_cast<std::size_t>(campaign)].progress;
}

// Shows as many campaign tabs as the column has room for, starting at firstTab, and adds scroll
// arrows when some are left over. It runs at the scene's start and again after each scroll, so it
// must cope with tabs that are already hidden.
void MainMenuController::layoutTabs() {
  engine::Scene& s = scene();
  const double tabPitch = kRadioSpacing * kTabH;
  const bool shortView = panelTop(0) + kPanelH > s.view.height;
  // On a tall view "Start Game" stands under the tabs; on a short one, in the right corner.
  const double bottom =
      shortView ? panelBottom(0) - kPadPx : panelBottom(0) - 1.5 * kPadPx - kLargeButtonHeightPx;
  const int count = static_cast<int>(tabs_.size());
  const auto fitting = [&](double room) {
    // n tabs take n - 1 pitches and one tab height. With a pitch of 70, 200 px give (200 + 70 -
    // 56) / 70, so 3 tabs, which need 196. At least one is shown however small the room.
    return std::max(1, static_cast<int>(std::floor((room + tabPitch - kTabH) / tabPitch)));
  };
  // The first count assumes no arrows. Only if tabs are left over is it repeated with the arrows'
  // height taken off the room.
  tabsShown_ = std::min(count, fitting(bottom - tabsTop_));
  const bool arrows = tabsShown_ < count;
  if (arrows) {
    tabsShown_ = std::min(count, fitting(bottom - tabsTop_ - kSquareW - kPadPx / 2));
    // The arrows are made on the first pass only; later scrolls find them by id. Without this test
    // every scroll would add another pair.
    if (!s.findEvenInactive(tabsUp_)) {
      const double arrowsY = tabsTop_ + tabsShown_ * tabPitch;
      tabsUp_ = addWidget<MenuArrow>(tabsLeft_, arrowsY, "up").id();
      tabsDown_ = addWidget<MenuArrow>(tabsLeft_ + kTabW - kSquareW, arrowsY, "down").id();
    }
  }
  // Keeps the last page full: with 9 tabs and 5 shown, firstTab goes no higher than 4.
  // scroll_campaigns depends on this, as it adds its step unchecked.
  firstTab = std::clamp(firstTab, 0, std::max(0, count - tabsShown_));
  for (int i = 0; i < count; ++i) {
    // Tabs scrolled out of sight are inactive, so the ordinary lookup would not bring them back.
    engine::Instance* tab = s.findEvenInactive(tabs_[static_cast<std::size_t>(i)]);
    if (!tab) continue;
    const bool shown = i >= firstTab && i < firstTab + tabsShown_;
    if (shown) {
      tab->x = tabsLeft_;
      tab->y = tabsTop_ + (i - firstTab) * tabPitch;
      s.activate(tab->id());
    } else if (tab->active()) {
      s.deactivate(*tab);
    }
  }
  // The ids name no arrow when all tabs fit; the cast then gives null and the line does nothing.
  if (auto* up = dynamic_cast<MenuArrow*>(s.findEvenInactive(tabsUp_))) up->enabled = firstTab > 0;
  if (auto* down = dynamic_cast<MenuArrow*>(s.findEvenInactive(tabsDown_)))
    down->enabled = firstTab + tabsShown_ < count;
}

// Any step is allowed, also one past either end, because layoutTabs brings firstTab back into
// range.
void MainMenuController::scroll_campaigns(int by) {
  firstTab += by;
  layoutTabs();
}

// Makes a block of lines for each campaign, headed by its wins. The full form adds a line for each
// level with a record, the summary a single line of totals. Blocks are kept apart so that
// fit_score_lines can avoid splitting a campaign between columns.
std::vector<std::vector<std::string>> score_blocks(const std::vector<CampaignScore>& score,
                                                   const std::vector<std::string>& names,
                                                   bool summary) {
  const auto clock = record_clock;
  std::vector<std::vector<std::string>> blocks;
  for (std::size_t c = 0; c < score.size(); ++c) {
    const CampaignScore& campaign = score[c];
    // The caller's name comes first, then the built-in one, then a general word, so a short
    // `names` list is allowed.
    const std::string name = c < names.size()            ? names[c]
                             : c < kCampaignNames.size() ? kCampaignNames[c]
                                                         : "Campaign";
    std::vector<std::string>& lines = blocks.emplace_back();
    lines.push_back(name + ": " + std::to_string(campaign.won) + " of " +
                    std::to_string(campaign.levels) + " won");
    long long seconds = 0, kills = 0, deaths = 0;
    int timed = 0;
    for (std::size_t l = 0; l < campaign.records.size(); ++l) {
      // A level without a record adds no line, but the next ones keep their true numbers since `l`
      // still counts it.
      if (!campaign.records[l]) continue;
      const LevelRecord& r = *campaign.records[l];
      seconds += r.seconds, kills += r.kills, deaths += r.deaths, ++timed;
      if (!summary)
        lines.push_back("Level " + std::to_string(l + 1) + ": " + clock(r.seconds) + ", " +
                        std::to_string(r.kills) + " kills, " + std::to_string(r.deaths) +
                        " deaths");
    }
    // With no record at all the totals would read as zeros, so the summary then consists of the
    // heading alone.
    if (summary && timed > 0) {
      const long long h = seconds / 3600;
      // record_clock knows no hours, so they are put in front here. 3905 seconds give 1 hour and
      // 305 left, which is below 600 and needs a leading zero: "1:" + "0" + "5:05" is "1:05:05".
      const std::string total = h > 0
                                    ? std::to_string(h) + ":" + (seconds % 3600 < 600 ? "0" : "") +
                                          clock(static_cast<int>(seconds % 3600))
                                    : clock(static_cast<int>(seconds));
      lines.push_back(std::string(timed == 1 ? "Best time " : "Best times ") + total + ", " +
                      std::to_string(kills) + " kills, " + std::to_string(deaths) + " deaths");
    }
  }
  return blocks;
}

// The full form of the blocks run together into one list, for a caller that has no use for
// columns.
std::vector<std::string> score_lines(const std::vector<CampaignScore>& score) {
  std::vector<std::string> lines;
  for (const auto& block : score_blocks(score))
    lines.insert(lines.end(), block.begin(), block.end());
  return lines;
}

// Looks for the largest font from 18 down to 12 px at which the lines fit. Height is met by
// opening more columns, so the real test is whether each line still fits its narrower column. If
// even 12 px is too wide, that last layout is returned with `fits` false.
ScoreLayout fit_score_lines(const std::vector<std::vector<std::string>>& blocks, double width,
                            double height,
                            const std::function<double(const std::string&, int)>& widthOf) {
  constexpr double kColumnGapPx = 16;
  ScoreLayout layout;
  for (int size = 18; size >= 12; --size) {
    layout.sizePx = size;
    // A third of the size is added as leading: 18 px text gets lines of 24 px, so 240 px of height
    // hold 10 rows.
    layout.lineHeightPx = size + std::round(size / 3.0);
    const int rows = std::max(1, static_cast<int>(std::floor(height / layout.lineHeightPx)));
    layout.places.clear();
    int column = 0, row = 0;
    for (const auto& block : blocks) {
      // A block that does not fit under the previous one moves to the next column whole: after 6
      // of 10 rows, a block of 5 does. The test for row > 0 keeps a block longer than a column
      // from leaving an empty column before it.
      if (row > 0 && row + static_cast<int>(block.size()) > rows) ++column, row = 0;
      for (std::size_t i = 0; i < block.size(); ++i) {
        // Reached by a block longer than a whole column, which has to be split after all.
        if (row == rows) ++column, row = 0;
        // Places are stored in plain line order, block after block; drawScores walks the same
        // order with one counter.
        layout.places.emplace_back(column, row++);
      }
    }
    layout.columns = column + 1;
    // Each column gives up 16 px as a gap to its neighbour: 640 px in two columns leave 304 for a
    // line.
    const double columnWidth = width / layout.columns - kColumnGapPx;
    bool fits = true;
    for (const auto& block : blocks)
      for (const std::string& line : block) fits = fits && widthOf(line, size) <= columnWidth;
    layout.fits = fits;
    if (fits) break;
  }
  return layout;
}

// Must equal the number of entries add_menu_buttons puts in its stack. Both the stack and the logo
// above it work out their position from this count.
int MainMenuController::determine_main_menu_button_count() const {
  return game().window().isPhone() ? 4 : 5;
}

// Makes the large buttons, icons and toggles of the panes. A large button carries a purpose
// string, the word press() acts on, so a new button needs a branch there too.
void MainMenuController::add_menu_buttons() {
  engine::Scene& s = scene();
  const double w = s.view.width, h = s.view.height;
  const bool phone = game().window().isPhone();
  constexpr double H = kLargeButtonHeightPx, W = kLargeButtonWidthPx;

  // The main pane's stack, centred on its slots.
  std::vector<std::string> stack = {"newGame", "scores", "about"};
  if (phone) {
    stack.push_back("rate");
  } else {
    stack.push_back("options");
    stack.push_back("quitGame");
  }
  // Half the stack's height above the middle of the view, with 1.1 button heights for each slot.
  const double stackTop = mainMenuY - determine_main_menu_button_count() * H * 1.1 / 2;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    auto& b = addWidget<MenuButtonLarge>(mainMenuX - W / 2, stackTop + 1.1 * H * i, stack[i]);
    // The button is made and then switched off, not left out, so the stack keeps the four slots
    // the count promises.
    if (stack[i] == "rate" && !linkShown("rate")) s.deactivate(b);
  }
  const double mainLeft = mainMenuX - w / 2;
  create_social_icon(mainLeft + 32, 32, 0);
  // The icon's share is 32 + 96 * 0.5 = 80 px, so the second stands 80 px to the right of the
  // first.
  create_social_icon(mainLeft + 32 + 32 + 96 * 0.5, 32, 1);

  // The bottom corners of a pane's panel.
  auto leftCorner = [&](double cx) { return cx - kPanelW / 2 + kPadPx; };
  auto rightCorner = [&](double cx) { return cx + kPanelW / 2 - kPadPx - W; };
  auto bottomRow = [&](double rowY) { return panelBottom(rowY) - kPadPx - H; };

  // A view too short for the whole panel (phones under 600 px) has no room under the campaign
  // tabs: "Start Game" then stands above "Back" in the right corner, below the level grid.
  if (panelTop(0) + kPanelH > h) {
    addWidget<MenuButtonLarge>(rightCorner(quickPaneX), bottomRow(0) - 1.1 * H, "startGame");
  } else {
    addWidget<MenuButtonLarge>(leftCorner(quickPaneX), bottomRow(0), "startGame");
  }
  addWidget<MenuButtonLarge>(rightCorner(quickPaneX), bottomRow(0), "back");

  addWidget<MenuButtonLarge>(leftCorner(aboutPaneX), bottomRow(0), "back");
  auto& web = addWidget<MenuButtonLarge>(rightCorner(aboutPaneX), bottomRow(0), "openWebsite");
  if (!linkShown("openWebsite")) s.deactivate(web);

  addWidget<MenuButtonLarge>(rightCorner(w / 2), bottomRow(h), "backToNewgame");
  // The id is kept because gatherScores decides only later whether there is anything to watch.
  watchReplayButton_ =
      addWidget<MenuButtonLarge>(leftCorner(w / 2), bottomRow(h), "watchReplay").id();

  // The Options pane, desktop systems only.
  if (phone) return;
  // Everything from here on is measured from the Options pane's centre and top; drawOptionLabels
  // uses the same top and row numbers for its labels.
  const double cx = optionsPaneX, oTop = panelTop(optionsPaneY) + kPadPx;
  // The columns stand 0.6 button widths either side of the centre: the left labels ("Lighting: "
  // the widest) end 15 px before their toggles and keep clear of the pane's frame.
  const double toggleLeft = cx - kToggleColumnDx * W, toggleRight = cx + kToggleColumnDx * W;
  addWidget<BtnToggleWithText>(toggleLeft, oTop, "sfx", "Sound: ");
  addWidget<BtnToggleWithText>(toggleRight, oTop, "music", "Music: ");
  addWidget<BtnToggleWithText>(toggleLeft, oTop + 1.75 * H, "lighting", "Lighting: ");
  addWidget<BtnToggleWithText>(toggleRight, oTop + 1.75 * H, "fullscreenOption", "Fullscreen: ");
  addWidget<MenuButtonLarge>(cx + 0.05 * W, oTop + kResolutionRow * H, "resolution");
  addWidget<MenuButtonLarge>(cx + 0.05 * W, oTop + kViewScaleRow * H, "viewScale");
  // "Back" on the bottom row, below the plate's rule, as on the other panes.
  addWidget<MenuButtonLarge>(cx + 0.05 * W, bottomRow(optionsPaneY), "confirmSettings");
  addWidget<MenuButtonLarge>(leftCorner(optionsPaneX), bottomRow(optionsPaneY), "keys");
  add_keys_pane();
}

// Kind 0 is the first icon and any other number the second. The purpose doubles as the link's name
// in linkAddress, so the two must be spelled alike.
void MainMenuController::create_social_icon(double atX, double atY, int kind) {
  const char* purpose = kind == 0 ? "facebook" : "twitter";
  auto& icon = addWidget<SocialMedia>(atX, atY, purpose);
  if (!linkShown(purpose)) scene().deactivate(icon);
}

// Maps a button's purpose to its address. The empty string is static because a reference is
// returned, which must outlive the call.
const std::string& MainMenuController::linkAddress(std::string_view link) const {
  static const std::string none;
  if (link == "facebook") return links_.facebook;
  if (link == "twitter") return links_.twitter;
  if (link == "openWebsite") return links_.website;
  if (link == "rate") return links_.rate;
  return none;
}

// Also false for a word that is no link at all, which is how press() comes to ignore purposes it
// does not know.
bool MainMenuController::linkShown(std::string_view link) const {
  return !linkAddress(link).empty();
}

// Makes a radio group of level squares for each campaign, all at the same spot, and leaves only
// the first one active. campaignList gets the groups in campaign order, so an index into
// campaigns_ finds the matching group.
void MainMenuController::generate_level_buttons() {
  engine::Scene& s = scene();
  campaignList.clear();
  for (std::size_t c = 0; c < campaigns_.size(); ++c) {
    auto& set = s.create<RadioButton>(setX_, setY_);
    set.state = "0";
    set.text = "1";
    set.campaign = static_cast<int>(c);
    const int levels = static_cast<int>(campaigns_[c].levels.size());
    for (int j = 0; j < levels; ++j) {
      auto& o = add_option_radio(set, std::to_string(j), std::to_string(j + 1), j == 0,
                                 RadioLayout::Grid, "spr_radio_square");
      o.levelButton = 1;
      // A starting value only; refresh_locks replaces it with the player's real progress whenever
      // the set is shown.
      o.locked = j == 0 ? 0 : 1;
      o.overlaySprite = "spr_level_picture";
      o.overlayIndex = 0;
      widgets_.push_back(o.id());
    }
    // Has to wait until all options exist, since the layout takes the number of levels from the
    // group.
    layoutLevelSet(set, static_cast<int>(c));
    campaignList.push_back(set.id());
    toggle_campaign(set, c == 0);
  }
  // With no campaign layoutLevelSet never runs, and the text box would have no edges. This gives
  // it 80 px, so that startGame's notice about missing campaigns can be drawn.
  if (campaigns_.empty()) {
    infoRight_ = quickPaneX + kPanelW / 2 - kPanelPlateInsetPx - kPanelTextGapPx;
    infoBottom_ = setY_ + kInfoMinPx;
  }
}

// Sizes and places a campaign's squares, and records the grid's height so that infoBox can start
// the level's text right below it.
void MainMenuController::layoutLevelSet(RadioButton& set, int campaign) {
  engine::Scene& s = scene();
  const bool shortView = panelTop(0) + kPanelH > s.view.height;
  const double right = quickPaneX + kPanelW / 2 - kPanelPlateInsetPx - kPanelTextGapPx;
  // The account ends above "Start Game" on a short view, above the bottom row on a tall one.
  const double bottom = panelBottom(0) - kPadPx - kLargeButtonHeightPx -
                        (shortView ? 1.1 * kLargeButtonHeightPx : 0) - kPadPx / 2;
  // Options start at slot 1 of optionArray, which makes arrayLength one more than the number of
  // levels.
  const int levels = set.arrayLength - 1;
  const LevelGrid grid =
      fit_level_grid(levels, right - setX_, bottom - setY_ - kInfoGapPx - kInfoMinPx);
  // Left to right, then down: with 8 squares a row, n = 9 lands in column 1 of row 1, both counted
  // from 0.
  for (int n = 0; n < levels; ++n) {
    auto* o = dynamic_cast<RadioButtonSquare*>(
        s.findEvenInactive(set.optionArray[static_cast<std::size_t>(n) + 1]));
    if (!o) continue;
    o->imageXScale = o->imageYScale = grid.scale;
    o->x = setX_ + grid.pitch * (n % grid.perRow);
    o->y = setY_ + grid.pitch * (n / grid.perRow);
  }
  if (static_cast<std::size_t>(campaign) >= gridHeights_.size())
    gridHeights_.resize(static_cast<std::size_t>(campaign) + 1, 0);
  // fit_level_grid reports one square's height even for no levels; 0 is stored so that the text
  // then starts at the very top.
  gridHeights_[static_cast<std::size_t>(campaign)] = levels > 0 ? grid.height : 0;
  infoRight_ = right;
  infoBottom_ = bottom;
}

// The space for text depends on the selected campaign, as each grid has its own height. The gap is
// added only below a grid that exists.
engine::Rect MainMenuController::infoBox() const {
  const int c = selectedCampaign();
  const double grid = c >= 0 && static_cast<std::size_t>(c) < gridHeights_.size()
                          ? gridHeights_[static_cast<std::size_t>(c)]
                          : 0;
  return {setX_, setY_ + (grid > 0 ? grid + kInfoGapPx : 0), infoRight_, infoBottom_};
}

// Shows or hides a campaign's squares by activating them. The lookup has to include inactive ones,
// or a hidden set could not be brought back.
void MainMenuController::toggle_campaign(RadioButton& set, bool on) {
  engine::Scene& s = scene();
  for (std::size_t i = 1; i < set.optionArray.size(); ++i) {
    engine::Instance* o = s.findEvenInactive(set.optionArray[i]);
    if (!o) continue;
    if (on)
      s.activate(o->id());
    else if (o->active())
      s.deactivate(*o);
  }
  // Locks are kept up to date for active squares only, so a set that was hidden has to be
  // refreshed as it appears.
  if (on) refresh_locks();
}

// The index of the chosen tab, or 0 if the group is gone or has no state. std::stoi throws on
// anything but a number, so tab states must stay plain indices.
int MainMenuController::selectedCampaign() const {
  const auto* campaign = scene().get<RadioButton>(selCampaign);
  if (!campaign || campaign->state.empty()) return 0;
  return std::stoi(campaign->state);
}

// Returns 1 for locked, 0 for open, always about the selected campaign. Progress 2 opens levels 0,
// 1 and 2 and leaves 3 locked.
int MainMenuController::check_locked(int level) const {
  return progressOf(selectedCampaign()) >= level ? 0 : 1;
}

// The level the text is about: the square under the pointer if there is one, otherwise the chosen
// one. A locked level can be read about this way without being chosen.
int MainMenuController::describedLevel() const {
  const engine::Scene& s = scene();
  const int c = selectedCampaign();
  if (c < 0 || static_cast<std::size_t>(c) >= campaignList.size()) return -1;
  if (const auto* set = dynamic_cast<const RadioButton*>(s.findEvenInactive(campaignList[c])))
    for (std::size_t i = 1; i < set->optionArray.size(); ++i)
      if (const auto* o = dynamic_cast<const RadioButtonSquare*>(s.find(set->optionArray[i])))
        if (o->hovered) return o->index;
  return chosenLevel(c);
}

// An empty group still has the state "0", so the number of options is checked first; -1 tells
// startGame that there is no level to play.
int MainMenuController::chosenLevel(int campaign) const {
  if (campaign < 0 || static_cast<std::size_t>(campaign) >= campaignList.size()) return -1;
  const auto* set =
      dynamic_cast<const RadioButton*>(scene().findEvenInactive(campaignList[campaign]));
  if (!set || set->arrayLength <= 1) return -1;
  return std::stoi(set->state);
}

std::string MainMenuController::difficultyKey() const {
  const auto* d = scene().get<RadioButton>(selDifficulty);
  return d ? d->state : "medium";
}

std::string MainMenuController::difficultyLabel() const {
  const auto* d = scene().get<RadioButton>(selDifficulty);
  return d ? d->text : "Normal";
}

// Shows the chosen campaign's squares and hides the others. A set coming on may refresh while the
// old one is still active, so the locks are worked out once more when the loop is done.
void MainMenuController::select_campaign(int index) {
  engine::Scene& s = scene();
  for (std::size_t c = 0; c < campaignList.size(); ++c)
    if (auto* set = dynamic_cast<RadioButton*>(s.findEvenInactive(campaignList[c])))
      toggle_campaign(*set, static_cast<int>(c) == index);
  notice_.clear();
  refresh_locks();
}

void MainMenuController::refresh_locks() {
  engine::Scene& s = scene();
  const int shownCampaign = selectedCampaign();
  // A campaign of one's own shows the picture of the campaign whose rules it is fought by.
  int picture = kOwnCampaignRules;
  if (shownCampaign >= 0 && static_cast<std::size_t>(shownCampaign) < campaigns_.size() &&
      campaigns_[static_cast<std::size_t>(shownCampaign)].shipped >= 0)
    picture = campaigns_[static_cast<std::size_t>(shownCampaign)].shipped;
  for (const auto& id : widgets_) {
    auto* o = dynamic_cast<RadioButtonSquare*>(s.findEvenInactive(id));
    // widgets_ also holds the difficulty buttons and tabs; only squares flagged as level buttons
    // pass.
    if (!o || o->levelButton != 1) continue;
    // check_locked answers for the selected campaign, so asking it about a hidden campaign's
    // square would give that square the wrong lock.
    if (o->active()) o->locked = check_locked(std::stoi(o->purpose));
    // -1 marks a square without a picture and is left alone.
    if (o->overlayIndex != -1) o->overlayIndex = picture;
  }
}

// Carries out a button's purpose. Moving between panes only sets destX and destY; menu_camera then
// travels there over the following steps. A notice from an earlier press is cleared first, so it
// lasts until the next press.
void MainMenuController::press(const std::string& purpose) {
  engine::Scene& s = scene();
  const double w = s.view.width, h = s.view.height;
  notice_.clear();
  if (purpose == "newGame") {
    destX = 0;
    destY = 0;
  } else if (purpose == "backToNewgame") {  // the score pane's "Back": to where it came from
    destX = scoreReturnX_;
    destY = 0;
  } else if (purpose == "scores") {
    // Coming from the main pane, "Back" has to lead there and not to the Missions pane above the
    // scores.
    scoreReturnX_ = s.width / 2 - w / 2;
    destX = 0;
    destY = h;  // the score pane, under the Missions pane
  } else if (purpose == "about") {
    destX = s.width - w;
    destY = 0;
  } else if (purpose == "options") {
    destX = s.width / 2 - w / 2;
    destY = h;
  } else if (purpose == "back") {
    destX = s.width / 2 - w / 2;
    destY = 0;
  } else if (purpose == "watchReplay") {
    // Only leaves the path in the game state as a request; the menu itself does not start the
    // replay.
    if (!newestReplay_.empty()) ironmire(*this).state().replayRequest = newestReplay_.string();
  } else if (purpose == "quitGame") {
    game().endGame();
  } else if (purpose == "startGame") {
    startGame();
  } else if (purpose == "resolution") {
    step_resolution(ironmire(*this).state(), ironmire(*this).folders().save);
  } else if (purpose == "keys") {
    destX = s.width - w;
    destY = h;
  } else if (purpose == "keysBack") {
    // Leaving the Keys pane ends the wait for a key; otherwise the next key pressed on Options
    // could still be bound.
    keysWaiting_ = engine::Key::None;
    press("options");
  } else if (purpose == "resetKeys") {
    reset_keys();
  } else if (purpose == "viewScale") {
    step_view_scale(ironmire(*this).state(), ironmire(*this).folders().save);
  } else if (purpose == "confirmSettings") {
    confirm_settings(ironmire(*this));  // the full-screen choice written, then the restart
  } else if (linkShown(purpose)) {
    open_link(game(), linkAddress(purpose));  // "facebook", "twitter", "openWebsite", "rate"
  }
}

// Starts the chosen level, or says in notice_ why it cannot. The fault is tested before the levels
// because a faulty campaign has none either, and would get the less helpful message.
void MainMenuController::startGame() {
  if (campaigns_.empty()) {
    notice_ = "No campaigns to play: the level file is missing or holds none.";
    return;
  }
  const int campaign = selectedCampaign();
  const MenuCampaign* chosen =
      campaign >= 0 && static_cast<std::size_t>(campaign) < campaigns_.size()
          ? &campaigns_[static_cast<std::size_t>(campaign)]
          : nullptr;
  if (chosen && !chosen->fault.empty()) {
    notice_ = "This campaign cannot be started: " + chosen->fault;
    return;
  }
  const int level = chosenLevel(campaign);
  if (!chosen || level < 0) {
    notice_ = "This campaign has no levels.";
    return;
  }
  if (check_locked(level) == 1) return;  // the click was all
  GameState& st = ironmire(*this).state();
  if (chosen->shipped >= 0) {
    choose_level(st, chosen->shipped, level, difficultyIndex(difficultyKey()));
  } else {
    // An own campaign has no number in the level file, so the battle gets the number of the
    // campaign whose rules it borrows, and the file to read the level from.
    choose_level(st, kOwnCampaignRules, level, difficultyIndex(difficultyKey()));
    st.ownCampaignFile = chosen->ownFile;
  }
  st.DifName = difficultyLabel();
  // drawStartFault shows this text whenever it is not empty, so an old failure must not outlast a
  // new start.
  st.lastError.clear();
  game().gotoScene(kSceneBattle);
}

void MainMenuController::onSceneEnd() {
  stop_music(ironmire(*this), kMenuTheme);
}

// Moves the view towards its destination by at most kMenuCameraStepPx a step, on each axis by
// itself. With a step of 40 and 100 px to go it moves 40, 40 and then lands exactly. Without that
// last snap it would swing back and forth around the target.
void MainMenuController::menu_camera() {
  engine::View& v = scene().view;
  auto approach = [](double& at, double to) {
    const double d = to - at;
    if (std::fabs(d) <= kMenuCameraStepPx)
      at = to;
    else
      at += d > 0 ? kMenuCameraStepPx : -kMenuCameraStepPx;
  };
  approach(v.x, destX);
  approach(v.y, destY);
}

// One step of the menu: input first, then the camera, so a press is followed by movement in the
// same step.
void MainMenuController::onStep() {
  const engine::Input& in = scene().input();
  // When the Keys pane has taken the step, the menu's own keys are skipped, so an Escape or Enter
  // meant for it neither quits nor opens the scores. The camera still has to move.
  if (keys_step()) {
    menu_camera();
    return;
  }
  pad_step_controls(scene());
  if (in.released(engine::Key::Escape)) game().endGame();
  // The pad's B goes back a pane: from the Keys pane to Options, from the others to the main
  // pane; on the main pane it does nothing (Escape, or "Quit", leaves the game).
  if (in.padBacks() > 0) {
    // Recognises the Keys pane by its destination: lower row, right of the scene's middle. Options
    // lies in that row too, but its left edge is half a view left of the middle.
    if (destY > 0 && destX > scene().width / 2)
      press("keysBack");
    else if (destX != mainMenuX - scene().view.width / 2 || destY != 0)
      press("back");
  }
  if (in.released(engine::Key::Enter)) {
    // "Back" there returns to the Missions pane from it, else to the main pane.
    scoreReturnX_ = destX == 0 && destY == 0 ? 0 : scene().width / 2 - scene().view.width / 2;
    destX = 0;
    destY = scene().view.height;  // the score pane, under the Missions pane
  }
  // Shift+Tab would open a platform overlay; this build has none, so it does nothing.
  menu_camera();
  step_save_notice(ironmire(*this), kMenuSpeed);
}

void MainMenuController::onDrawOverlay(engine::Renderer& r) const {
  draw_save_notice(r, ironmire(*this), scene().view.width, 8);
}

// Draws a pane's panel, header and title around a centre. Sprites are placed by their origin, so
// the origin is added back to put the top left corner where it is wanted.
void MainMenuController::drawPane(engine::Renderer& r, double centreX, double rowY,
                                  const char* title) const {
  const double left = centreX - kPanelW / 2, pTop = panelTop(rowY), hTop = headerTop(rowY);
  if (panel_) {
    engine::SpriteDraw how;  // squeezed to the view when the view is shorter than the panel
    how.yscale = (panelBottom(rowY) - pTop) / panel_->height;
    r.drawSprite(*panel_, left + panel_->originX, pTop + panel_->originY * how.yscale, how);
  }
  const double headerW = header_ ? header_->width : 320;
  if (header_)
    r.drawSprite(*header_, centreX - headerW / 2 + header_->originX, hTop + header_->originY, {});
  r.drawText(centreX, hTop + kHeaderH / 2, title,
             hud_text(kMenuLargeFontPx, engine::HAlign::Center, engine::VAlign::Middle));
}

// Minutes and two-digit seconds: 65 gives "1:05". Minutes run on past the hour, so 3605 gives
// "60:05"; score_blocks splits the hours off itself.
std::string record_clock(int seconds) {
  const std::string s = std::to_string(seconds % 60);
  return std::to_string(seconds / 60) + ":" + (s.size() < 2 ? "0" : "") + s;
}

namespace {

// The largest of `sizes` at which `text` wrapped to `style.wrapWidthPx` is at most `height`
// high (its lines balanced), or none.
std::optional<engine::TextStyle> fitted(engine::Renderer& r, const std::string& text,
                                        engine::TextStyle style, double height,
                                        std::initializer_list<int> sizes) {
  // Takes the first size that fits, so callers list the largest first. The height is measured at
  // the full wrap width, before the lines are balanced.
  for (const int size : sizes) {
    style.sizePx = size;
    if (r.measureText(text, style).y > height) continue;
    style.wrapWidthPx = balanced_wrap_width(r, text, style);
    return style;
  }
  return std::nullopt;
}

constexpr engine::Color kNoticeInk = engine::Color::hex(0xFFD27A);
constexpr engine::Color kAboutInk = engine::Color::hex(0xE6DCC4);
// The kinds' pictures stand on small light plates, so their khaki reads on the dark panel.
constexpr double kKindIconPx = 26, kKindPlatePx = 28, kKindPitchPx = 31;
constexpr engine::Color kKindPlate = engine::Color::hex(0xD8CCA8);

}  // namespace

// Fills the box under the level grid with the first that applies: a notice, the campaign's fault,
// or the level's name, unit kinds, record and text. `at` moves down past each part, and whatever
// finds no room left is dropped.
void MainMenuController::drawLevelInfo(engine::Renderer& r) const {
  const engine::Rect box = infoBox();
  const double width = box.right - box.left;
  if (width <= 0 || box.bottom <= box.top) return;
  engine::TextStyle wrap = hud_text(16, engine::HAlign::Left, engine::VAlign::Top);
  wrap.wrapWidthPx = width;
  // Draws a text at the largest listed size that fits and returns the y below it. If no size fits,
  // nothing is drawn and `top` comes back unchanged.
  const auto block = [&](const std::string& text, double top, engine::Color ink,
                         std::initializer_list<int> sizes) {
    engine::TextStyle style = wrap;
    style.color = ink;
    if (auto fit = fitted(r, text, style, box.bottom - top, sizes)) {
      r.drawText(box.left, top, text, *fit);
      return top + r.measureText(text, *fit).y;
    }
    return top;
  };
  if (!notice_.empty()) {
    block(notice_, box.top, kNoticeInk, {18, 16, 14, 12});
    return;
  }
  const int c = selectedCampaign();
  if (c < 0 || static_cast<std::size_t>(c) >= campaigns_.size()) return;
  const MenuCampaign& campaign = campaigns_[static_cast<std::size_t>(c)];
  if (!campaign.fault.empty()) {
    const double below = block(campaign.title, box.top, engine::colors::kWhite, {20, 16});
    block("This campaign cannot be started: " + campaign.fault, below + 4, kNoticeInk,
          {16, 14, 12});
    return;
  }
  const int l = describedLevel();
  if (l < 0 || static_cast<std::size_t>(l) >= campaign.levels.size()) return;
  const LevelSummary& level = campaign.levels[static_cast<std::size_t>(l)];

  // The name on one line, a size smaller when it is wide.
  const std::string name = "Level " + std::to_string(l + 1) + ": " + level.name;
  engine::TextStyle title = hud_text(20, engine::HAlign::Left, engine::VAlign::Top);
  // If the name is too wide even at 14 px, it is drawn at that size and runs past the box.
  for (const int size : {20, 17, 14}) {
    title.sizePx = size;
    if (r.measureText(name, title).x <= width) break;
  }
  r.drawText(box.left, box.top, name, title);
  double at = box.top + r.measureText(name, title).y + 6;

  // The kinds it admits, and the record beside them (under them when there is no room).
  if (at + kKindPlatePx > box.bottom) return;
  double iconX = box.left;
  for (const std::string& kind : level.kinds) {
    // The plate is drawn even when the picture is not found, so the row keeps its spacing.
    r.drawRect({iconX, at, iconX + kKindPlatePx, at + kKindPlatePx}, kKindPlate, 0.85, false);
    if (const engine::Sprite* pic = game().sprite(kind)) {
      engine::SpriteDraw how;
      // Stretches any picture to 26 by 26 px, which leaves 1 px of the 28 px plate on each side.
      how.xscale = kKindIconPx / pic->width;
      how.yscale = kKindIconPx / pic->height;
      const double inset = (kKindPlatePx - kKindIconPx) / 2;
      r.drawSprite(*pic, iconX + inset + pic->originX * how.xscale,
                   at + inset + pic->originY * how.yscale, how);
    }
    iconX += kKindPitchPx;
  }
  std::string record = "Not won yet";
  if (check_locked(l) == 1)
    record = "Locked: win level " + std::to_string(l) + " first";
  else if (level.record)
    record = "Best " + record_clock(level.record->seconds) + ", " +
             std::to_string(level.record->kills) + " kills";
  else if (level.won)
    record = "Won";
  engine::TextStyle score = hud_text(15, engine::HAlign::Right, engine::VAlign::Middle);
  score.color = kNoticeInk;
  const double recordW = r.measureText(record, score).x;
  // iconX already stands past the last plate, and 12 px more keep the record clear of it.
  // Right-aligned text fits beside the plates only if this sum stays within the box.
  if (iconX + 12 + recordW <= box.right) {
    r.drawText(box.right, at + kKindPlatePx / 2, record, score);
    at += kKindPlatePx + 8;
  } else {
    at += kKindPlatePx + 4;
    score.halign = engine::HAlign::Left;
    score.valign = engine::VAlign::Top;
    if (at + r.measureText(record, score).y > box.bottom) return;
    r.drawText(box.left, at, record, score);
    at += r.measureText(record, score).y + 6;
  }

  // What the level is about, as many lines as the room takes at the largest size that fits.
  if (!level.about.empty()) block(level.about, at, kAboutInk, {16, 14, 12});
}

// Paints from back to front, so the order of calls decides what covers what. The background is
// tied to the camera's position and stands still, while the panes have places in the scene and
// slide past.
void MainMenuController::onDraw(engine::Renderer& r) const {
  const engine::View& v = scene().view;
  const double w = v.width, h = v.height;
  if (background_) {
    engine::SpriteDraw how;
    how.xscale = v.width / background_->width;
    how.yscale = v.height / background_->height;
    r.drawSprite(*background_, v.x + background_->originX * how.xscale,
                 v.y + background_->originY * how.yscale, how);
  }

  drawPane(r, quickPaneX, 0, "Missions");
  drawPane(r, aboutPaneX, 0, "About");
  drawPane(r, w / 2, h, "Score");
  if (!game().window().isPhone()) {
    drawPane(r, optionsPaneX, optionsPaneY, "Options");
    drawPane(r, keysPaneX(), optionsPaneY, "Keys");
    draw_keys_pane(r);
    drawOptionLabels(r);
  }
  drawCredits(r);
  drawScores(r);
  // Missions: the level under the pointer or chosen, or why "Start Game" refused.
  drawLevelInfo(r);
  drawLogo(r);
  drawStartFault(r);
}

void MainMenuController::drawCredits(engine::Renderer& r) const {
  // The studio logo at half size and the credits.
  const double aTop = panelTop(0) + kPadPx;
  double creditsTop = aTop;
  if (studioLogo_) {
    engine::SpriteDraw how;
    how.xscale = how.yscale = 0.5;
    // At half size a quarter of the sprite's width is half of what is drawn, which centres it; the
    // origin is halved to match.
    r.drawSprite(*studioLogo_, aboutPaneX - studioLogo_->width / 4.0 + studioLogo_->originX / 2,
                 aTop + studioLogo_->originY / 2, how);
    creditsTop += studioLogo_->height / 2.0 + 12;
  }
  // Wrapped inside the plate, a credit too long for one line breaks into even lines.
  engine::TextStyle credits = hud_text(18, engine::HAlign::Center, engine::VAlign::Top);
  credits.wrapWidthPx = kPanelW - 2 * (kPanelPlateInsetPx + kPanelTextGapPx);
  for (const char* line : kCredits) {
    engine::TextStyle style = credits;
    // Each credit is balanced by itself, since the best width depends on its length. The next one
    // starts below the height really used.
    style.wrapWidthPx = balanced_wrap_width(r, line, credits);
    r.drawText(aboutPaneX, creditsTop, line, style);
    creditsTop += r.measureText(line, style).y + 6;
  }
}

void MainMenuController::drawOptionLabels(engine::Renderer& r) const {
  // Options: the resolution's and the view scale's labels, each level with its button.
  const double top = panelTop(optionsPaneY) + kPadPx;
  // The added half button height puts each label at the middle of its button: the resolution
  // button starts 3.4 heights down and its label is centred at 3.9.
  for (const auto& [rowH, label] :
       {std::pair{kResolutionRow, "Resolution"}, std::pair{kViewScaleRow, "View scale"}})
    r.drawText(optionsPaneX - 1, top + (rowH + 0.5) * kLargeButtonHeightPx, label,
               hud_text(kMenuLargeFontPx, engine::HAlign::Right, engine::VAlign::Middle));
}

// Fits the full record first and goes over to the summary when the lines come out too wide. The
// summary is drawn at the layout it gets, even if it does not fit either.
void MainMenuController::drawScores(engine::Renderer& r) const {
  const double w = scene().view.width, h = scene().view.height;
  // The player's record, in as many columns as it needs between the header and "Back".
  const double top = panelTop(h) + kPanelPlateInsetPx + kPanelTextGapPx;
  const double bottom = panelBottom(h) - 2 * kPadPx - kLargeButtonHeightPx;
  const double width = kPanelW - 2 * (kPanelPlateInsetPx + kPanelTextGapPx);
  auto style = [](int sizePx) {
    return hud_text(sizePx, engine::HAlign::Center, engine::VAlign::Top);
  };
  const auto widthOf = [&](const std::string& text, int px) {
    return r.measureText(text, style(px)).x;
  };
  // Level by level while it fits, else a line or two a campaign.
  ScoreLayout layout = fit_score_lines(scoreBlocks_, width, bottom - top, widthOf);
  const bool listed = layout.fits;
  if (!listed) layout = fit_score_lines(scoreSummary_, width, bottom - top, widthOf);
  const auto& blocks = listed ? scoreBlocks_ : scoreSummary_;
  const engine::TextStyle line = style(layout.sizePx);
  const double columnWidth = width / layout.columns;
  // Counts lines across all blocks, because layout.places is one flat list. `blocks` must be the
  // list the layout was made from.
  std::size_t i = 0;
  for (const auto& block : blocks)
    for (const std::string& text : block) {
      const auto [column, row] = layout.places[i++];
      // Text is centred in its column: 600 px in two columns put the centres 150 and 450 px from
      // the left edge.
      r.drawText(w / 2 - width / 2 + (column + 0.5) * columnWidth, top + row * layout.lineHeightPx,
                 text, line);
    }
}

void MainMenuController::drawLogo(engine::Renderer& r) const {
  if (!logo_) return;
  const engine::View& v = scene().view;
  const double scale = kLogoWidthPx / logo_->width;
  const double logoH = logo_->height * scale;
  // The same formula as in add_menu_buttons; the two must change together, or the logo drifts from
  // the buttons.
  const double stackTop =
      mainMenuY - determine_main_menu_button_count() * kLargeButtonHeightPx * 1.1 / 2;
  double top = stackTop - 1.5 * logoH;
  double drawScale = scale;
  // In a tall view the logo grows by half, and its top is moved up by a quarter to make room for
  // that.
  if (v.height >= 750) {
    drawScale = scale * 1.5;
    top *= 0.75;
  }
  // A view too short for the logo above the stack (phones under 600 px) shrinks it into the
  // room there is, so it is never cut by the view's top nor runs into "Start Game".
  constexpr double kLogoMarginPx = 8;
  if (top < kLogoMarginPx) {
    top = kLogoMarginPx;
    // Keeps 8 px above the logo and 16 px below it: with the stack starting at 124, the logo may
    // be 100 px high. std::min makes sure it only ever shrinks here.
    drawScale = std::min(drawScale, (stackTop - 2 * kLogoMarginPx - top) / logo_->height);
  }
  engine::SpriteDraw how;
  how.xscale = how.yscale = drawScale;
  const double left = mainMenuX - logo_->width * drawScale / 2;
  r.drawSprite(*logo_, left + logo_->originX * drawScale, top + logo_->originY * drawScale, how);
}

void MainMenuController::drawStartFault(engine::Renderer& r) const {
  const engine::View& v = scene().view;
  const double h = v.height;
  // A battle that could not start says why, until the player leaves the menu.
  const std::string& fault = ironmire(*this).state().lastError;
  if (!fault.empty()) {
    engine::TextStyle style;
    style.sizePx = 18;
    style.halign = engine::HAlign::Center;
    // Anchored at the bottom, so a long message that wraps grows upwards and does not leave the
    // view.
    style.valign = engine::VAlign::Bottom;
    style.wrapWidthPx = v.width * 0.8;
    const double bx = mainMenuX, by = h - 24;
    style.color = engine::colors::kBlack;
    // The same text in black, 2 px down and right, drawn first as a shadow so the message can be
    // read on any background.
    r.drawText(bx + 2, by + 2, "The battle could not start: " + fault, style);
    style.color = engine::Color::hex(0xFFD27A);
    r.drawText(bx, by, "The battle could not start: " + fault, style);
  }
}

}  // namespace ironmire
