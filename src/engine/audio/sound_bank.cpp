// SoundBank: loads a recipe file and synthesises it, in parallel, or keeps its recipes for the
// backend to render when they play (see sound_bank.hpp).
#include "engine/audio/sound_bank.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "engine/io/json.hpp"

namespace engine {

// Reads the whole file, parses it and passes the document to fromJson. A file that cannot be
// opened or parsed adds one line to `errors` and gives an empty bank, so a caller learns of
// failure from `errors`.
SoundBank SoundBank::load(const std::filesystem::path& soundsJson, std::vector<std::string>& errors,
                          Synthesis when) {
  const std::string label = shownFileName(soundsJson.filename().string());
  std::ifstream in(soundsJson, std::ios::binary);
  if (!in) {
    errors.push_back(label + ": cannot open " +
                     quotedForMessage(soundsJson.string(), kShownPathChars));
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::parse_error& e) {
    errors.push_back(label + ": not valid JSON: " + e.what());
    return {};
  }
  return fromJson(doc, label, errors, when);
}

// A recipe that fails to parse costs only its own sound: its error is recorded and the rest still
// load.
SoundBank SoundBank::fromJson(const nlohmann::json& doc, std::string_view fileLabel,
                              std::vector<std::string>& errors, Synthesis when) {
  const std::string label(fileLabel);
  SoundBank bank;
  auto sounds = doc.is_object() ? doc.find("sounds") : doc.end();
  // The object test comes first, so `sounds` is dereferenced only when it points at a real member.
  if (!doc.is_object() || sounds == doc.end() || !sounds->is_object()) {
    errors.push_back(label + ": no \"sounds\" object");
    return bank;
  }
  for (const auto& [key, value] : doc.items()) {
    if (key != "sounds" && key != "about")
      errors.push_back(label + ": unknown key '" + key + "' (ignored)");
  }

  struct Job {
    std::string name;
    synth::Recipe recipe;
    Pcm pcm;
  };
  std::vector<Job> jobs;
  for (const auto& [name, recipe] : sounds->items()) {
    ParsedRecipe parsed = parseRecipe(recipe);
    if (!parsed.ok()) {
      errors.push_back(label + ": sound '" + name + "': " + parsed.error);
      continue;
    }
    // Recipes kept for later enter the bank at once; the others wait in `jobs` with an empty Pcm
    // until the threads below fill it.
    if (when != Synthesis::kAtLoad)
      bank.addOnDemand(name, std::move(parsed.recipe), when);
    else
      jobs.push_back({name, std::move(parsed.recipe), {}});
  }

  // Each sound is rendered alone from its own recipe and seed, so the threads change nothing
  // in the result, only how soon it is ready.
  std::atomic<std::size_t> next{0};
  // fetch_add gives each index to one thread only, so no two write the same job and no lock is
  // needed. With 3 jobs, indices 0 to 2 are rendered and a thread that draws 3 stops.
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < jobs.size();)
      jobs[i].pcm = synthesise(jobs[i].recipe);
  };
  // hardware_concurrency may return 0, hence the floor of 1. With 3 jobs and 8 hardware threads
  // this is 3: two in the pool and the calling thread.
  const std::size_t threads =
      std::min<std::size_t>(jobs.size(), std::max(1u, std::thread::hardware_concurrency()));
  {
    // Leaving this block joins the pool, so every Pcm is finished before the loop below moves it
    // into the bank.
    std::vector<std::jthread> pool;
    try {
      for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer threads, same sounds: this one takes what the others would have.
    }
    work();
  }
  for (Job& j : jobs) bank.add(std::move(j.name), std::move(j.pcm));
  return bank;
}

// Null for an unknown name and also for a sound held as a recipe, which onDemand returns instead.
const Pcm* SoundBank::find(std::string_view name) const {
  auto it = sounds_.find(name);
  return it == sounds_.end() || it->second.recipe ? nullptr : &it->second.pcm;
}

const synth::Recipe* SoundBank::onDemand(std::string_view name) const {
  auto it = sounds_.find(name);
  return it == sounds_.end() || !it->second.recipe ? nullptr : &*it->second.recipe;
}

bool SoundBank::releasedWhenSilent(std::string_view name) const {
  auto it = sounds_.find(name);
  return it != sounds_.end() && it->second.recipe && it->second.releasedWhenSilent;
}

bool SoundBank::contains(std::string_view name) const {
  return sounds_.find(name) != sounds_.end();
}

// -1 marks an unknown name; a recipe gives its length without being rendered.
int SoundBank::durationMs(std::string_view name) const {
  auto it = sounds_.find(name);
  if (it == sounds_.end()) return -1;
  const Entry& e = it->second;
  return e.recipe ? e.recipe->durationMs() : e.pcm.durationMs();
}

std::vector<std::string> SoundBank::names() const {
  std::vector<std::string> out;
  out.reserve(sounds_.size());
  for (const auto& [name, entry] : sounds_) out.push_back(name);
  return out;
}

void SoundBank::add(std::string name, Pcm pcm) {
  sounds_.insert_or_assign(std::move(name), Entry{std::move(pcm), std::nullopt, false});
}

// Only kOnFirstPlay leaves releasedWhenSilent false.
void SoundBank::addOnDemand(std::string name, synth::Recipe recipe, Synthesis when) {
  sounds_.insert_or_assign(std::move(name),
                           Entry{{}, std::move(recipe), when != Synthesis::kOnFirstPlay});
}

void SoundBank::keepRenderedIn(std::filesystem::path dir) {
  auto cache = std::make_shared<SoundCache>(std::move(dir));
  // Writes killed part-way (a crash, a kill) leave their temporaries in the folder.
  cache->removeStaleTemporaries();
  renderer_ = std::move(cache);
}

// On a shared name the entry from `other` wins. Only the sounds are taken: this bank keeps its own
// renderer_.
void SoundBank::merge(SoundBank other) {
  for (auto& [name, entry] : other.sounds_) sounds_.insert_or_assign(name, std::move(entry));
}

}  // namespace engine
