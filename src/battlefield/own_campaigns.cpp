// Finding, reading and checking the campaigns of the player's own in levels/ of the save folder.
#include "battlefield/own_campaigns.hpp"

#include <algorithm>
#include <system_error>

#include "engine/io/json.hpp"

namespace ironmire {
namespace fs = std::filesystem;
namespace {

// The match is case-sensitive, and the strict size test turns down a file named just ".json", so a
// name that passes has at least one character before the suffix. The same test keeps the
// subtraction below from wrapping on short names.
bool endsWithJson(const std::string& name) {
  constexpr std::string_view kSuffix = ".json";
  return name.size() > kSuffix.size() &&
         std::string_view(name).substr(name.size() - kSuffix.size()) == kSuffix;
}

// Takes the raw file name and passes it through shownFileName itself. Campaign, level and line
// keep their defaults, which marks the fault as the whole file's.
DataFault wholeFileFault(const std::string& fileName, std::string message) {
  DataFault fault;
  fault.file = engine::shownFileName(fileName);
  fault.message = std::move(message);
  return fault;
}

}  // namespace

std::string own_campaign_title(const std::string& fileName, std::size_t maxChars) {
  std::string stem = fileName;
  if (endsWithJson(stem)) stem.resize(stem.size() - 5);
  // Drawn text breaks its line at '#': a title keeps to its one line.
  std::replace(stem.begin(), stem.end(), '#', ' ');
  const std::string quoted = engine::quotedForMessage(stem, maxChars);
  // Drops the quote mark at each end, leaving the escaped and shortened text.
  return quoted.substr(1, quoted.size() - 2);
}

OwnCampaign read_own_campaign(const fs::path& file) {
  OwnCampaign campaign;
  campaign.file = file;
  campaign.fileName = file.filename().string();
  campaign.title = own_campaign_title(campaign.fileName);
  const engine::JsonLoad load = engine::loadJsonRegularFile(file, kMaxOwnLevelFileBytes);
  if (load.missing) {
    campaign.fault = wholeFileFault(campaign.fileName, "no such file");
    return campaign;
  }
  if (load.error) {
    campaign.fault = json_fault(*load.error);
    return campaign;
  }
  const std::vector<DataFault> faults = checkLevelDocument(
      *load.value, engine::shownFileName(campaign.fileName), LevelFileKind::kOwnCampaign);
  // Only the first fault is kept, but the level count is still taken below, so a faulty campaign
  // can show a count while its levelData stays empty.
  if (!faults.empty()) campaign.fault = faults.front();
  const std::vector<int> counts = campaignLevelCounts(*load.value);
  if (!counts.empty()) campaign.levels = std::min(counts.front(), kMaxCampaignLevels);
  if (campaign.fault) return campaign;
  for (int l = 0; l < campaign.levels; ++l) {
    // The index is 0 because an own file holds one campaign.
    LevelLoad level = levelFromDocument(*load.value, campaign.fileName, 0, l);
    if (level.level) campaign.levelData.push_back(std::move(*level.level));
  }
  return campaign;
}

std::vector<OwnCampaign> find_own_campaigns(const fs::path& saveDir) {
  std::vector<OwnCampaign> out;
  const fs::path folder = saveDir / kOwnLevelsFolder;
  std::error_code ec;
  // The folder itself, not a link to one elsewhere.
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return out;
  std::vector<fs::directory_entry> entries;
  // The error_code overloads report failure through ec instead of throwing; an error midway ends
  // the loop and keeps the entries gathered so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (endsWithJson(it->path().filename().string())) entries.push_back(*it);
  }
  // Directory iteration has no set order, so sorting comes before the cut: with 41 files, the one
  // last by name is dropped, whatever order the disk gave.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  if (entries.size() > kMaxOwnCampaigns) entries.resize(kMaxOwnCampaigns);
  for (const fs::directory_entry& entry : entries) {
    // A link or folder is listed with its fault; read_own_campaign also refuses it at the open.
    const fs::file_status status = entry.symlink_status(ec);
    // symlink_status does not follow a link, so a link to a regular file is still caught here.
    if (ec || fs::is_symlink(status) || !fs::is_regular_file(status)) {
      OwnCampaign c;
      c.file = entry.path();
      c.fileName = entry.path().filename().string();
      c.title = own_campaign_title(c.fileName);
      c.fault = wholeFileFault(
          c.fileName, fs::is_symlink(status) ? "is a link: only a file of the folder itself is read"
                                             : "is not a regular file");
      out.push_back(std::move(c));
      continue;
    }
    out.push_back(read_own_campaign(entry.path()));
  }
  return out;
}

// Unlike read_own_campaign, this does not run checkLevelDocument; only faults that stop the asked
// level from loading are returned.
LevelLoad load_own_level(const fs::path& file, int level, int* levelCount) {
  LevelLoad out;
  const engine::JsonLoad load = engine::loadJsonRegularFile(file, kMaxOwnLevelFileBytes);
  const std::string name = engine::shownFileName(file.filename().string());
  if (load.missing) {
    out.fault = wholeFileFault(file.filename().string(), "no such file");
    return out;
  }
  if (load.error) {
    out.fault = json_fault(*load.error);
    return out;
  }
  // Written only once the file has parsed, so a missing or unreadable file leaves the caller's
  // value untouched. It is set before the level is looked up, so an index outside the file still
  // yields the count, capped at kMaxCampaignLevels.
  if (levelCount) {
    const std::vector<int> counts = campaignLevelCounts(*load.value);
    *levelCount = counts.empty() ? 0 : std::min(counts.front(), kMaxCampaignLevels);
  }
  return levelFromDocument(*load.value, name, 0, level);
}

}  // namespace ironmire
