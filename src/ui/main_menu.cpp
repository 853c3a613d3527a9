// MainMenuController: the scene start in its order, the panes and their widgets, the camera,
// the level choice and its locks, "Start Game", and the menu's drawing.
#include "ui/main_menu.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battlefield/level_file.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/game.hpp"
#include "engine/core/input.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/window.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/messages.hpp"
#include "presentation/text_draw.hpp"
#include "shell/display.hpp"
#include "shell/ironmire.hpp"
#include "shell/replays.hpp"
#include "shell/sound.hpp"
#include "ui/battle_controls.hpp"
#include "ui/menu_widgets.hpp"

namespace ironmire {
namespace {

constexpr double kDifficultyW = 128, kDifficultyH = 48;
constexpr double kTabW = 160, kTabH = 56;
constexpr double kSquareW = 48;
constexpr double kToggleColumnDx = 0.6;  // the Options toggles' left edges, in button widths
// The Options pane's rows below the toggles, in button heights from its top.
constexpr double kResolutionRow = 3.4, kViewScaleRow = 4.65;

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

double gridWidth(double optionW, int count) {
  return kRadioSpacing * optionW * (count - 1) + optionW;
}

int difficultyIndex(const std::string& key) {
  for (int i = 0; i < 4; ++i)
    if (key == kDifficulties[i].key) return i;
  return 1;
}

}  // namespace

void MainMenuController::onCreate() {
  background_ = game().sprite("spr_menu_background");
  logo_ = game().sprite("spr_title_logo");
  panel_ = game().sprite("spr_menu_panel");
  header_ = game().sprite("spr_menu_header");
  studioLogo_ = game().sprite("spr_studio_logo");
  depth = 100;
}

double MainMenuController::headerTop(double rowY) const {
  return rowY + std::max(0.0, std::floor((scene().view.height - kHeaderH - kPanelH) / 2));
}
double MainMenuController::panelTop(double rowY) const {
  return headerTop(rowY) + kHeaderH;
}
double MainMenuController::panelBottom(double rowY) const {
  return std::min(panelTop(rowY) + kPanelH, rowY + scene().view.height);
}

void MainMenuController::onSceneStart() {
  Ironmire& game = ironmire(*this);
  GameState& st = game.state();
  engine::Scene& s = scene();
  engine::Window& window = game.window();
  const bool phone = window.isPhone();

  // 1-4: the settings, the scene's height and the volume. The window mode is the boot scene's,
  // from config.ini: `Fullscreen` is what the Options pane shows and writes for the restart.
  const int audioLevel = load_settings(game.folders().save, st, phone);
  if (auto lighting = game.forcedLighting()) st.LightingOn = *lighting;
  s.height = 2 * s.view.height;
  game.audio().setMasterVolume(audioLevel == 1 ? 1 : 0);
  st.Sound = audioLevel;

  // 5: the battle globals start over; the difficulty is the menu's default until chosen.
  game.battle().reset();
  st.Difficulty = 1;
  st.DifName = kDifficulties[1].label;

  // 6: phones derive the view from the screen, and every later scene gets the same view. It is
  // drawn 1:1 onto the surface, which the window scales to the whole screen.
  if (phone) {
    const ViewSize screen = phone_screen(window);
    const ViewSize v = phone_view(screen.width, screen.height);
    st.viewScale = static_cast<double>(screen.height) / v.height;
    s.view.width = s.view.portWidth = v.width;
    s.view.height = s.view.portHeight = v.height;
    window.setSurfaceSize(v.width, v.height);
    st.viewWidth = v.width;
    st.viewHeight = v.height;
    s.height = 2 * v.height;
  }

  // 7: the scene and the pane anchors; the camera rests on the main pane.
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
  s.view.x = destX = mainMenuX - w / 2;
  s.view.y = destY = 0;

  // 9: the theme, when music is on.
  play_music(game, kMenuTheme);

  // 10: the difficulty row, centred at the top of the Missions pane.
  const double top = quickPaneY + kPadPx;
  auto& difficulty = s.create<RadioButton>(quickPaneX - gridWidth(kDifficultyW, 4) / 2, top);
  difficulty.state = "medium";
  selDifficulty = difficulty.id();
  for (const DifficultyRow& d : kDifficulties) {
    auto& o = add_option_radio(difficulty, d.key, d.label, d.key == std::string("medium"),
                               RadioLayout::Grid, "spr_radio_difficulty");
    o.overlaySprite = "spr_difficulty_picture";
    o.overlayIndex = o.index;
    widgets_.push_back(o.id());
  }

  // 11: the campaign tabs, one per campaign the level file holds (at most the menu's five).
  const std::filesystem::path& maps = game.folders().maps;
  levelCounts_.clear();
  if (!game.folders().noMaps) {
    LevelCounts counts = loadCampaignLevelCounts(maps);
    if (counts.fault) game.warnOnce(counts.fault->text());
    levelCounts_ = std::move(counts.levelsPerCampaign);
  }
  if (levelCounts_.size() > kCampaignNames.size()) levelCounts_.resize(kCampaignNames.size());
  const double rowLeft = quickPaneX - (kTabW + kPadPx + gridWidth(kSquareW, kRadioPerRow)) / 2;
  const double tabsTop = top + kDifficultyH + kPadPx;
  auto& campaign = s.create<RadioButton>(rowLeft, tabsTop);
  campaign.state = "0";
  campaign.text = kCampaignNames[0];
  selCampaign = campaign.id();
  for (std::size_t c = 0; c < levelCounts_.size(); ++c) {
    auto& o = add_option_radio(campaign, std::to_string(c), kCampaignNames[c], c == 0,
                               RadioLayout::Column, "spr_radio_tab");
    o.tab = 1;
    o.overlaySprite = "spr_campaign_picture";
    o.overlayIndex = static_cast<int>(c);
    widgets_.push_back(o.id());
  }

  // 12, 13: the buttons (a link without an address has none), then the level sets.
  links_ = load_links(game);
  add_menu_buttons();
  if (!game.folders().noMaps && std::filesystem::exists(maps)) generate_level_buttons(maps);

  // 14, 15: the progress and the locks; the score pane's lines from the same progress.
  progressList = load_progress(game.folders().save);
  refresh_locks();
  scoreBlocks_ = score_blocks(load_score(game.folders().save, levelCounts_));
  // Under the records, the kept replays; "Watch replay" plays the newest that can be played.
  const std::vector<KeptReplay> kept = list_replays(game.folders().save);
  if (!kept.empty()) scoreBlocks_.push_back(replay_lines(kept, game.folders(), newestReplay_));
  if (newestReplay_.empty())
    if (engine::Instance* watch = scene().find(watchReplayButton_)) scene().deactivate(*watch);
}

std::vector<std::string> replay_lines(const std::vector<KeptReplay>& kept, const Folders& folders,
                                      std::filesystem::path& newestPlayable) {
  std::vector<std::string> lines{"Replays: " + std::to_string(kept.size()) + " kept"};
  newestPlayable.clear();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const ReplayHead& h = kept[i].head;
    const bool playable = replay_refusal(h, folders).empty();
    if (playable && newestPlayable.empty()) newestPlayable = kept[i].file;
    if (i >= kReplayLinesShown) continue;
    const std::string outcome = h.winner == kPlayer     ? "won"
                                : h.winner == kComputer ? "lost"
                                                        : "left";
    const std::string name =
        h.levelName.empty() ? "Level " + std::to_string(h.level + 1) : h.levelName;
    lines.push_back(h.recorded.substr(0, 16) + " " + name + ", " + outcome +
                    (h.clock.empty() ? "" : " " + h.clock) +
                    (playable ? "" : " (cannot be played)"));
  }
  return lines;
}

std::vector<std::vector<std::string>> score_blocks(const std::vector<CampaignScore>& score) {
  std::vector<std::vector<std::string>> blocks;
  for (std::size_t c = 0; c < score.size(); ++c) {
    const CampaignScore& campaign = score[c];
    const std::string name = c < kCampaignNames.size() ? kCampaignNames[c] : "Campaign";
    std::vector<std::string>& lines = blocks.emplace_back();
    lines.push_back(name + ": " + std::to_string(campaign.won) + " of " +
                    std::to_string(campaign.levels) + " won");
    for (std::size_t l = 0; l < campaign.records.size(); ++l) {
      if (!campaign.records[l]) continue;
      const LevelRecord& r = *campaign.records[l];
      const std::string seconds = std::to_string(r.seconds % 60);
      lines.push_back("Level " + std::to_string(l + 1) + ": " + std::to_string(r.seconds / 60) +
                      ":" + (seconds.size() < 2 ? "0" : "") + seconds + ", " +
                      std::to_string(r.kills) + " kills, " + std::to_string(r.deaths) + " deaths");
    }
  }
  return blocks;
}

std::vector<std::string> score_lines(const std::vector<CampaignScore>& score) {
  std::vector<std::string> lines;
  for (const auto& block : score_blocks(score))
    lines.insert(lines.end(), block.begin(), block.end());
  return lines;
}

ScoreLayout fit_score_lines(const std::vector<std::vector<std::string>>& blocks, double width,
                            double height,
                            const std::function<double(const std::string&, int)>& widthOf) {
  constexpr double kColumnGapPx = 16;
  ScoreLayout layout;
  for (int size = 18; size >= 12; --size) {
    layout.sizePx = size;
    layout.lineHeightPx = size + std::round(size / 3.0);
    const int rows = std::max(1, static_cast<int>(std::floor(height / layout.lineHeightPx)));
    layout.places.clear();
    int column = 0, row = 0;
    for (const auto& block : blocks) {
      if (row > 0 && row + static_cast<int>(block.size()) > rows) ++column, row = 0;
      for (std::size_t i = 0; i < block.size(); ++i) {
        if (row == rows) ++column, row = 0;
        layout.places.emplace_back(column, row++);
      }
    }
    layout.columns = column + 1;
    const double columnWidth = width / layout.columns - kColumnGapPx;
    bool fits = true;
    for (const auto& block : blocks)
      for (const std::string& line : block) fits = fits && widthOf(line, size) <= columnWidth;
    if (fits) break;
  }
  return layout;
}

void MainMenuController::add_menu_buttons() {
  engine::Scene& s = scene();
  const double w = s.view.width, h = s.view.height;
  const bool phone = game().window().isPhone();
  constexpr double H = kLargeButtonHeightPx, W = kLargeButtonWidthPx;

  // The main pane's stack, centred on four slots whatever the system.
  std::vector<std::string> stack = {"newGame", "about"};
  if (phone) {
    stack.push_back("rate");
  } else {
    stack.push_back("options");
    stack.push_back("quitGame");
  }
  const double stackTop = mainMenuY - determine_main_menu_button_count() * H * 1.1 / 2;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    auto& b = addWidget<MenuButtonLarge>(mainMenuX - W / 2, stackTop + 1.1 * H * i, stack[i]);
    if (stack[i] == "rate" && !linkShown("rate")) s.deactivate(b);
  }
  const double mainLeft = mainMenuX - w / 2;
  create_social_icon(mainLeft + 32, 32, 0);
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
  watchReplayButton_ =
      addWidget<MenuButtonLarge>(leftCorner(w / 2), bottomRow(h), "watchReplay").id();

  // The Options pane, desktop systems only.
  if (phone) return;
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

void MainMenuController::create_social_icon(double atX, double atY, int kind) {
  const char* purpose = kind == 0 ? "facebook" : "twitter";
  auto& icon = addWidget<SocialMedia>(atX, atY, purpose);
  if (!linkShown(purpose)) scene().deactivate(icon);
}

const std::string& MainMenuController::linkAddress(std::string_view link) const {
  static const std::string none;
  if (link == "facebook") return links_.facebook;
  if (link == "twitter") return links_.twitter;
  if (link == "openWebsite") return links_.website;
  if (link == "rate") return links_.rate;
  return none;
}

bool MainMenuController::linkShown(std::string_view link) const {
  return !linkAddress(link).empty();
}

void MainMenuController::generate_level_buttons(const std::filesystem::path& file) {
  engine::Scene& s = scene();
  // The campaign tabs were made from the same file; a file that changed in between is read
  // as it is now, and only campaigns with a tab get a set.
  LevelCounts counts = loadCampaignLevelCounts(file);
  std::vector<int> levels = std::move(counts.levelsPerCampaign);
  levels.resize(std::min(levels.size(), levelCounts_.size()));
  levelCounts_ = levels;
  const auto* campaign = s.get<RadioButton>(selCampaign);
  const double setX = (campaign ? campaign->x : quickPaneX) + kTabW + kPadPx;
  const double setY = campaign ? campaign->y : quickPaneY;
  campaignList.clear();
  for (std::size_t c = 0; c < levels.size(); ++c) {
    auto& set = s.create<RadioButton>(setX, setY);
    set.state = "0";
    set.text = "1";
    set.campaign = static_cast<int>(c);
    for (int j = 0; j < levels[c]; ++j) {
      auto& o = add_option_radio(set, std::to_string(j), std::to_string(j + 1), j == 0,
                                 RadioLayout::Grid, "spr_radio_square");
      o.levelButton = 1;
      o.locked = j == 0 ? 0 : 1;
      o.overlaySprite = "spr_level_picture";
      o.overlayIndex = 0;
      widgets_.push_back(o.id());
    }
    campaignList.push_back(set.id());
    toggle_campaign(set, c == 0);
  }
}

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
  if (on) refresh_locks();
}

int MainMenuController::selectedCampaign() const {
  const auto* campaign = scene().get<RadioButton>(selCampaign);
  if (!campaign || campaign->state.empty()) return 0;
  return std::stoi(campaign->state);
}

int MainMenuController::check_locked(int level) const {
  const int c = selectedCampaign();
  const int progress = c >= 0 && c < kProgressSlots ? progressList[static_cast<std::size_t>(c)] : 0;
  return progress >= level ? 0 : 1;
}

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
  for (const auto& id : widgets_) {
    auto* o = dynamic_cast<RadioButtonSquare*>(s.findEvenInactive(id));
    if (!o || o->levelButton != 1) continue;
    if (o->active()) o->locked = check_locked(std::stoi(o->purpose));
    if (o->overlayIndex != -1) o->overlayIndex = shownCampaign;
  }
}

void MainMenuController::press(const std::string& purpose) {
  engine::Scene& s = scene();
  const double w = s.view.width, h = s.view.height;
  notice_.clear();
  if (purpose == "newGame" || purpose == "backToNewgame") {
    destX = 0;
    destY = 0;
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

void MainMenuController::startGame() {
  if (levelCounts_.empty()) {
    notice_ = "No campaigns to play: the level file is missing or holds none.";
    return;
  }
  const int campaign = selectedCampaign();
  const int level = chosenLevel(campaign);
  if (level < 0) {
    notice_ = "This campaign has no levels.";
    return;
  }
  if (check_locked(level) == 1) return;  // the click was all
  GameState& st = ironmire(*this).state();
  choose_level(st, campaign, level, difficultyIndex(difficultyKey()));
  st.DifName = difficultyLabel();
  st.lastError.clear();
  game().gotoScene(kSceneBattle);
}

void MainMenuController::onSceneEnd() {
  stop_music(ironmire(*this), kMenuTheme);
}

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

void MainMenuController::onStep() {
  const engine::Input& in = scene().input();
  if (keys_step()) {
    menu_camera();
    return;
  }
  pad_step_controls(scene());
  if (in.released(engine::Key::Escape)) game().endGame();
  // The pad's B goes back a pane: from the Keys pane to Options, from the others to the main
  // pane; on the main pane it does nothing (Escape, or "Quit", leaves the game).
  if (in.padBacks() > 0) {
    if (destY > 0 && destX > scene().width / 2)
      press("keysBack");
    else if (destX != mainMenuX - scene().view.width / 2 || destY != 0)
      press("back");
  }
  if (in.released(engine::Key::Enter)) {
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
  }

  // About: the studio logo at half size and the credits.
  const double aTop = panelTop(0) + kPadPx;
  double creditsTop = aTop;
  if (studioLogo_) {
    engine::SpriteDraw how;
    how.xscale = how.yscale = 0.5;
    r.drawSprite(*studioLogo_, aboutPaneX - studioLogo_->width / 4.0 + studioLogo_->originX / 2,
                 aTop + studioLogo_->originY / 2, how);
    creditsTop += studioLogo_->height / 2.0 + 12;
  }
  // Wrapped inside the plate, a credit too long for one line breaks into even lines.
  engine::TextStyle credits = hud_text(18, engine::HAlign::Center, engine::VAlign::Top);
  credits.wrapWidthPx = kPanelW - 2 * (kPanelPlateInsetPx + kPanelTextGapPx);
  for (const char* line : kCredits) {
    engine::TextStyle style = credits;
    style.wrapWidthPx = balanced_wrap_width(r, line, credits);
    r.drawText(aboutPaneX, creditsTop, line, style);
    creditsTop += r.measureText(line, style).y + 6;
  }

  // Options: the resolution's and the view scale's labels, each level with its button.
  if (!game().window().isPhone()) {
    const double top = panelTop(optionsPaneY) + kPadPx;
    for (const auto& [rowH, label] :
         {std::pair{kResolutionRow, "Resolution"}, std::pair{kViewScaleRow, "View scale"}})
      r.drawText(optionsPaneX - 1, top + (rowH + 0.5) * kLargeButtonHeightPx, label,
                 hud_text(kMenuLargeFontPx, engine::HAlign::Right, engine::VAlign::Middle));
  }

  // Score: the player's record, in as many columns as it needs between the header and "Back".
  {
    const double top = panelTop(h) + kPanelPlateInsetPx + kPanelTextGapPx;
    const double bottom = panelBottom(h) - 2 * kPadPx - kLargeButtonHeightPx;
    const double width = kPanelW - 2 * (kPanelPlateInsetPx + kPanelTextGapPx);
    auto style = [](int sizePx) {
      return hud_text(sizePx, engine::HAlign::Center, engine::VAlign::Top);
    };
    const ScoreLayout layout = fit_score_lines(
        scoreBlocks_, width, bottom - top,
        [&](const std::string& text, int px) { return r.measureText(text, style(px)).x; });
    const engine::TextStyle line = style(layout.sizePx);
    const double columnWidth = width / layout.columns;
    std::size_t i = 0;
    for (const auto& block : scoreBlocks_)
      for (const std::string& text : block) {
        const auto [column, row] = layout.places[i++];
        r.drawText(w / 2 - width / 2 + (column + 0.5) * columnWidth,
                   top + row * layout.lineHeightPx, text, line);
      }
  }

  // Missions: why "Start Game" refused, above the bottom buttons (on a short view, above the
  // right-hand pair, clear of the campaign tabs).
  if (!notice_.empty()) {
    engine::TextStyle style = hud_text(18, engine::HAlign::Center, engine::VAlign::Bottom);
    style.color = engine::Color::hex(0xFFD27A);
    const bool shortView = panelTop(0) + kPanelH > h;
    style.wrapWidthPx = shortView ? kLargeButtonWidthPx : kPanelW - 2 * kPadPx;
    const double noticeX =
        shortView ? quickPaneX + kPanelW / 2 - kPadPx - kLargeButtonWidthPx / 2 : quickPaneX;
    const double noticeY = panelBottom(0) - 2 * kPadPx - kLargeButtonHeightPx -
                           (shortView ? 1.1 * kLargeButtonHeightPx : 0);
    r.drawText(noticeX, noticeY, notice_, style);
  }

  if (logo_) {
    const double scale = kLogoWidthPx / logo_->width;
    const double logoH = logo_->height * scale;
    const double stackTop =
        mainMenuY - determine_main_menu_button_count() * kLargeButtonHeightPx * 1.1 / 2;
    double top = stackTop - 1.5 * logoH;
    double drawScale = scale;
    if (v.height >= 750) {
      drawScale = scale * 1.5;
      top *= 0.75;
    }
    // A view too short for the logo above the stack (phones under 600 px) shrinks it into the
    // room there is, so it is never cut by the view's top nor runs into "Start Game".
    constexpr double kLogoMarginPx = 8;
    if (top < kLogoMarginPx) {
      top = kLogoMarginPx;
      drawScale = std::min(drawScale, (stackTop - 2 * kLogoMarginPx - top) / logo_->height);
    }
    engine::SpriteDraw how;
    how.xscale = how.yscale = drawScale;
    const double left = mainMenuX - logo_->width * drawScale / 2;
    r.drawSprite(*logo_, left + logo_->originX * drawScale, top + logo_->originY * drawScale, how);
  }
  // A battle that could not start says why, until the player leaves the menu.
  const std::string& fault = ironmire(*this).state().lastError;
  if (!fault.empty()) {
    engine::TextStyle style;
    style.sizePx = 18;
    style.halign = engine::HAlign::Center;
    style.valign = engine::VAlign::Bottom;
    style.wrapWidthPx = v.width * 0.8;
    const double bx = mainMenuX, by = h - 24;
    style.color = engine::colors::kBlack;
    r.drawText(bx + 2, by + 2, "The battle could not start: " + fault, style);
    style.color = engine::Color::hex(0xFFD27A);
    r.drawText(bx, by, "The battle could not start: " + fault, style);
  }
}

}  // namespace ironmire
