// Scene: storage of instances, the step in its fixed order, drawing by depth, and queries.
#include "engine/core/scene.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "engine/core/game.hpp"
#include "engine/gfx/sprite.hpp"

namespace engine {
namespace {
// Keeps each instance in a slot that owns it, plus raw pointers in two further places: one list in
// creation order for the step and drawing, and one bucket per exact type for queries. A step walks
// the creation-order list once per phase; destroying only marks an instance, and reclaim frees the
// marked ones after the last phase, so pointers stay good while handlers run. A query turns its
// type into a cached list of buckets, gathers candidates through a bucket's column index where
// there is one, scans the items added since that index was built, and then tests shapes. Code that
// removes items from a bucket must also invalidate its index and raise its change count, because
// both the bucket index and the family indexes hold raw pointers.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
}  // namespace
namespace {

// Gives input_ something to point at before the first step. The object is a function static, so
// the pointer taken by the constructor stays good for every scene.
const Input& noInput() {
  static const Input kNone;
  return kNone;
}

}  // namespace

Scene::Scene(Game& game, std::string name, int stepsPerSecond)
    : game_(game),
      name_(std::move(name)),
      stepsPerSecond_(stepsPerSecond),
      pointerSerialAtEntry_(game.input().pointerSerial()),
      input_(&noInput()) {}

Scene::~Scene() = default;

// ---------------------------------------------------------------------------------------------
// Creation and destruction

void Scene::adopt(std::unique_ptr<Instance> owned, const ObjectType& type, double x, double y) {
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back({});
  }
  Slot& s = slots_[slot];
  ++s.generation;
  if (s.generation == 0) s.generation = 1;  // the zero generation is reserved for "none"
  Instance& inst = *owned;
  inst.id_ = InstanceId{slot, s.generation};
  inst.type_ = &type;
  inst.scene_ = this;
  inst.creationSeq_ = nextSeq_++;
  inst.x = inst.xstart = inst.xprevious = x;
  inst.y = inst.ystart = inst.yprevious = y;
  s.inst = std::move(owned);
  order_.push_back(&inst);
  withBeginStep_.push_back(&inst);
  withStep_.push_back(&inst);
  withEndStep_.push_back(&inst);
  moving_.push_back(&inst);
  if (inst.timerMask_ != 0) joinTimers(inst);  // set before the scene knew it
  Bucket& bucket = bucketOf(type);
  bucket.items.push_back(&inst);
  // Shells, smoke and messages come and go every step; only the indexed buckets' changes
  // concern the families.
  if (bucket.index) ++layout_;
}

Scene::Bucket& Scene::bucketOf(const ObjectType& type) {
  auto it = buckets_.find(&type);
  if (it != buckets_.end()) return *it->second;
  auto& bucket = buckets_[&type];
  bucket = std::make_unique<Bucket>();
  ++layout_;  // it joins the families of the types it derives from
  if (const ColumnConfig* config = indexConfigFor(type))
    bucket->index = std::make_unique<ColumnIndex>(*config);
  // A new exact type joins every cached query it belongs to. Its first instance is about to be
  // the newest of all, so the end keeps the lists in order of first creation; the lists are
  // never rebuilt, so a reference taken before stays good.
  for (auto& [queried, list] : queryCache_)
    if (type.isA(*queried)) list.push_back(bucket.get());
  return *bucket;
}

const std::vector<Scene::Bucket*>& Scene::bucketsFor(const ObjectType& type) const {
  // Types are static objects a few dozen bytes apart: their address bits pick a memo slot.
  QueryMemo& memo = queryMemo_[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % kQueryMemoSlots];
  if (memo.type == &type) return *memo.list;
  auto it = queryCache_.find(&type);
  if (it == queryCache_.end()) it = queryCache_.emplace(&type, bucketsFound(type)).first;
  memo = {&type, &it->second, nullptr};  // map nodes never move, and no entry is ever erased
  return it->second;
}

std::vector<Scene::Bucket*> Scene::bucketsFound(const ObjectType& type) const {
  std::vector<std::pair<std::uint64_t, Bucket*>> found;
  for (const auto& [t, bucket] : buckets_)
    if (t->isA(type))
      found.emplace_back(bucket->items.empty() ? 0 : bucket->items.front()->creationSeq_,
                         bucket.get());
  // Deterministic order: buckets by their first instance's creation, whatever the hash order.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return std::less<>{}(a.second, b.second);
  });
  std::vector<Bucket*> list;
  list.reserve(found.size());
  for (auto& f : found) list.push_back(f.second);
  return list;
}

void Scene::joinTimers(Instance& inst) {
  inst.phases_ |= Instance::kTimed;
  if (!timersRunning_) {
    // The next timer phase merges it in: a crowd whose units each start their first timer in
    // one step costs a sort of those, not a search of the list for every one.
    joiningTimers_.push_back(&inst);
    return;
  }
  // Within the phase it takes its place at once (mostly the newest, at the end); one the walk
  // has passed waits for the next step, as it would in creation order.
  std::size_t at = withTimers_.size();
  while (at > 0 && withTimers_[at - 1]->creationSeq_ > inst.creationSeq_) --at;
  withTimers_.insert(withTimers_.begin() + static_cast<std::ptrdiff_t>(at), &inst);
  if (at <= timerCursor_) ++timerCursor_;
}

// Marks the instance and runs its handler at once, but leaves the memory to reclaim. A second
// call, even from inside onDestroy, returns at the first line, so the handler runs at most once.
void Scene::destroy(Instance& inst) {
  if (inst.destroyed_ || inst.scene_ != this) return;
  inst.destroyed_ = true;  // first, so the handler's own queries no longer see it
  anyDestroyed_ = true;
  inst.onDestroy();
}

// A stale or empty id does nothing. An inactive instance is still found and destroyed, which a
// lookup through find would miss.
void Scene::destroy(InstanceId id) {
  if (Instance* inst = findEvenInactive(id)) destroy(*inst);
}

void Scene::deactivate(Instance& inst) {
  // The instance stays in order_, its bucket and any index; the walks leave it out by asking
  // active() each time.
  inst.active_ = false;
}

void Scene::activate(InstanceId id) {
  Instance* inst = findEvenInactive(id);
  if (!inst || inst->active_) return;
  inst->active_ = true;
  // It may have been moved while it took no part in queries.
  auto& bucket = *buckets_.at(&inst->type());
  if (bucket.index) {
    bucket.index->invalidate();
    ++layout_;
  }
}

// The tests run from cheap to specific, and the range test must come before the slot is read. A
// freed slot keeps its generation until adopt reuses it, so a matching generation can still meet
// an empty s.inst.
Instance* Scene::findEvenInactive(InstanceId id) const {
  if (!id || id.slot >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.slot];
  if (s.generation != id.generation || !s.inst || s.inst->destroyed_) return nullptr;
  return s.inst.get();
}

Instance* Scene::find(InstanceId id) const {
  Instance* inst = findEvenInactive(id);
  return inst && inst->active_ ? inst : nullptr;
}

std::size_t Scene::count(const ObjectType& type) const {
  std::size_t n = 0;
  each(type, [&](Instance&) { ++n; });
  return n;
}

bool Scene::exists(const ObjectType& type) const {
  for (const Bucket* bucket : bucketsFor(type))
    for (const Instance* i : bucket->items)
      if (i->active()) return true;
  return false;
}

// Compares sequences across the whole family, because creation order holds only within one bucket
// and a subtype's instance may be older.
Instance* Scene::first(const ObjectType& type) const {
  Instance* best = nullptr;
  each(type, [&](Instance& i) {
    if (!best || i.creationSeq_ < best->creationSeq_) best = &i;
  });
  return best;
}

// Sorted by creation, so the result does not depend on how the instances are spread over buckets.
std::vector<Instance*> Scene::all(const ObjectType& type) const {
  std::vector<Instance*> out;
  each(type, [&](Instance& i) { out.push_back(&i); });
  std::sort(out.begin(), out.end(),
            [](const Instance* a, const Instance* b) { return a->creationSeq_ < b->creationSeq_; });
  return out;
}

// Counts by exact type, so a subtype's instances are not added to its parent. Types with no active
// instance are left out, and the sort by name hides the hash order of buckets_.
std::vector<std::pair<std::string_view, std::size_t>> Scene::countsByType() const {
  std::vector<std::pair<std::string_view, std::size_t>> out;
  for (const auto& [type, bucket] : buckets_) {
    std::size_t n = 0;
    for (Instance* i : bucket->items)
      if (i->active()) ++n;
    if (n) out.emplace_back(type->name(), n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------------------------------------
// The step

std::vector<Instance*> Scene::snapshot() const {
  // A separate copy lets the handlers of start and end create instances without disturbing the
  // loop. Those newcomers are not in the copy, so that loop does not reach them.
  std::vector<Instance*> live;
  live.reserve(order_.size());
  for (Instance* i : order_)
    if (i->active()) live.push_back(i);
  return live;
}

template <class F>
void Scene::eachInPhase(F&& f) {
  // Handlers only append to order_ (reclaim runs after the last phase), so the instances at
  // the phase's start are the first n, whatever the handlers create or reallocate meanwhile.
  // The instances lie scattered in memory and a phase reads little of each: the next few are
  // asked for ahead of their turn, so their loads overlap.
  constexpr std::size_t kAhead = 6;
  const std::size_t n = order_.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) __builtin_prefetch(order_[k + kAhead]);
    f(order_[k]);
  }
}

template <class F>
void Scene::eachWithHandler(std::uint8_t absentBit, std::vector<Instance*>& list, F&& f) {
  // As eachInPhase: handlers only append, so the phase's instances are the first n. Those
  // kept close up as the walk goes; what the handlers appended follows them after.
  constexpr std::size_t kAhead = 6;  // as eachInPhase
  const std::size_t n = list.size();
  std::size_t kept = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) __builtin_prefetch(list[k + kAhead]);
    Instance* i = list[k];
    if (i->phases_ & absentBit) continue;
    list[kept++] = i;
    if (i->active()) f(i);
  }
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept),
             list.begin() + static_cast<std::ptrdiff_t>(n));
}

void Scene::start() {
  started_ = true;
  for (Instance* i : snapshot())
    if (i->active()) i->onSceneStart();
  // Must follow the loop: the snapshot holds raw pointers, and an onSceneStart handler may have
  // destroyed some of those instances.
  reclaim();
}

void Scene::step(const Input& input) {
  input_ = &input;
  ++stepCount_;
  pointerLive_ = pointerLive_ || input.pointerSerial() != pointerSerialAtEntry_;

  eachWithHandler(Instance::kNoBeginStep, withBeginStep_, [](Instance* i) { i->onBeginStep(); });

  runTimers();

  // Until the pointer first moves or presses in this scene no control is under it, nor was
  // (pointerInside_ is only ever set then): the phase has nothing to do. A headless battle
  // never has it.
  if (pointerLive_) {
    eachInPhase([&](Instance* i) {
      if (i->active() && i->wantsPointer) runPointer(*i, input);
    });
  }

  eachWithHandler(Instance::kNoStep, withStep_, [](Instance* i) { i->onStep(); });

#if !defined(NDEBUG)
  checkStill();
#endif
  // The still instances have nothing to do in the three phases that follow.
  eachWithHandler(Instance::kStill, moving_, [](Instance* i) {
    i->xprevious = i->x;
    i->yprevious = i->y;
    if (i->gravity != 0) {
      const double rad = i->gravityDirection * M_PI / 180.0;
      i->hspeed += std::cos(rad) * i->gravity;
      i->vspeed -= std::sin(rad) * i->gravity;
    }
    i->x += i->hspeed;
    i->y += i->vspeed;
  });

  eachWithHandler(Instance::kStill, moving_, [this](Instance* i) {
    if (i->colliding_) runCollisions(*i);
    if (i->wantsCollisionPass && i->active()) i->onCollisionPass();
  });

  inEndStep_ = true;
  eachWithHandler(Instance::kNoEndStep, withEndStep_, [](Instance* i) { i->onEndStep(); });
  inEndStep_ = false;

  eachWithHandler(Instance::kStill, moving_, [](Instance* i) {
    if (!i->sprite || i->imageSpeed == 0) return;
    const double frames = i->sprite->frameCount();
    i->imageIndex += i->imageSpeed;
    if (frames > 0 && (i->imageIndex >= frames || i->imageIndex < 0))
      i->imageIndex -= std::floor(i->imageIndex / frames) * frames;
  });

  reclaim();
}

void Scene::runTimers() {
  // As in creation order over every instance, of which those never timed have nothing to do;
  // those made within the phase wait for the next step.
  constexpr std::size_t kAhead = 6;  // as eachInPhase
  const auto bySeq = [](const Instance* a, const Instance* b) {
    return a->creationSeq_ < b->creationSeq_;
  };
  if (!joiningTimers_.empty()) {
    std::sort(joiningTimers_.begin(), joiningTimers_.end(), bySeq);
    const auto kept = static_cast<std::ptrdiff_t>(withTimers_.size());
    withTimers_.insert(withTimers_.end(), joiningTimers_.begin(), joiningTimers_.end());
    std::inplace_merge(withTimers_.begin(), withTimers_.begin() + kept, withTimers_.end(), bySeq);
    joiningTimers_.clear();
  }
  const std::uint64_t madeBefore = nextSeq_;
  timersRunning_ = true;
  for (timerCursor_ = 0; timerCursor_ < withTimers_.size(); ++timerCursor_) {
    if (timerCursor_ + kAhead < withTimers_.size())
      __builtin_prefetch(withTimers_[timerCursor_ + kAhead]);
    Instance* i = withTimers_[timerCursor_];
    if (i->creationSeq_ >= madeBefore) break;
    // The running timers in order, by their bits (a bit is set while its count is above 0),
    // the mask read again after each: a handler may start or stop a later one, as it may
    // destroy or deactivate the instance.
    for (unsigned from = 0; from < kTimerCount && i->active();) {
      const unsigned waiting = i->timerMask_ & ~((1u << from) - 1);
      if (waiting == 0) break;
      const auto t = static_cast<unsigned>(std::countr_zero(waiting));
      from = t + 1;
      int& left = i->timers_[t];
      if (--left == 0) {
        left = kTimerOff;  // the handler may re-arm it
        i->timerMask_ = static_cast<std::uint16_t>(i->timerMask_ & ~(1u << t));
        i->onTimer(static_cast<int>(t));
      }
    }
  }
  timersRunning_ = false;
}

void Scene::checkStill() const {
  for (const Instance* i : order_) {
    if (!i->keepsStill() || !i->active()) continue;
    const bool still = i->hspeed == 0 && i->vspeed == 0 && i->gravity == 0 &&
                       (!i->sprite || i->imageSpeed == 0) && !i->colliding_ &&
                       !i->wantsCollisionPass;
    if (still) continue;
    std::fprintf(stderr,
                 "%s at (%g, %g) keeps still, yet has a speed, gravity, animation or collisions "
                 "(hspeed %g, vspeed %g, gravity %g, imageSpeed %g)\n",
                 std::string(i->type().name()).c_str(), i->x, i->y, i->hspeed, i->vspeed,
                 i->gravity, i->imageSpeed);
    std::fflush(stderr);
    std::abort();
  }
}

void Scene::runPointer(Instance& inst, const Input& input) {
  bool inside = false;
  if (input.pointerKnown() && pointerLive_) {
    double px = input.pointerX(), py = input.pointerY();
    if (inst.pointerSpace == PointerSpace::World) {
      px += view.x;
      py += view.y;
    }
    inside = inst.visible && shapeHitsPoint(inst, px, py, false);
  }
  if (inside != inst.pointerInside_) {
    inst.pointerInside_ = inside;
    if (inside)
      inst.onPointerEnter();
    else
      inst.onPointerLeave();
  }
  if (!inside || !inst.active()) return;
  if (input.pressed(MouseButton::Left)) inst.onPointerPress();
  if (inst.active() && input.released(MouseButton::Left)) inst.onPointerRelease();
}

void Scene::runCollisions(Instance& inst) {
  const Placement here = inst.placement();
  std::optional<Rect> box;         // only indexed buckets need it
  std::vector<Instance*> scratch;  // the handlers may run queries of their own
  // The instance's own shape, taken once for all its pairs; a handler that changes it (its
  // sprite, frame or position) has it taken again for the pairs after.
  const Sprite* ownSprite = nullptr;
  double ownFrame = -1;
  std::optional<PreparedMask> own;
  auto ownShape = [&]() -> const PreparedMask* {
    const Sprite* s = inst.shapeSprite();
    if (s != ownSprite || inst.imageIndex != ownFrame || !ownSprite) {
      ownSprite = s;
      ownFrame = inst.imageIndex;
      own.reset();
      const Mask* m =
          s && s->maskKind != MaskKind::None ? s->mask(s->frameAt(inst.imageIndex)) : nullptr;
      if (m) own.emplace(*m, here);
    }
    return own ? &*own : nullptr;
  };
  // Once its own handler destroys or deactivates it, nothing can wake it within this pass
  // (only its handlers would run), so the rest of its pairs are not even gathered: a shell
  // that bursts on the first unit of a crowd leaves the hundreds behind it untested.
  for (const ObjectType* type : inst.collisions_) {
    const std::vector<Bucket*>& buckets = bucketsFor(*type);
    const std::size_t bucketCount = buckets.size();  // a handler may append new types
    for (std::size_t b = 0; b < bucketCount; ++b) {
      Bucket* bucket = buckets[b];
      if (bucket->index && !box) box = inst.bounds();
      const bool ended = scanBucket(*bucket, box ? *box : Rect{}, scratch, [&](Instance& other) {
        if (&other == &inst) return false;
        const PreparedMask* mine = ownShape();
        if (mine && shapeMeets(*mine, other)) inst.onCollision(*type, other);
        return !inst.active();
      });
      if (ended || !inst.active()) return;
    }
  }
}

void Scene::reclaim() {
  if (!anyDestroyed_) return;
  anyDestroyed_ = false;
  const auto gone = [](Instance* i) { return i->destroyed_; };
  std::erase_if(order_, gone);
  for (auto* list :
       {&withBeginStep_, &withStep_, &withEndStep_, &moving_, &withTimers_, &joiningTimers_})
    std::erase_if(*list, gone);
  for (auto& [type, bucket] : buckets_) {
    // The index holds pointers to the instances about to be freed, and their order.
    if (std::erase_if(bucket->items, [](Instance* i) { return i->destroyed_; })) {
      ++bucket->changes;  // families hold its items too
      if (bucket->index) {
        bucket->index->invalidate();
        ++layout_;
      }
    }
  }
  for (std::uint32_t slot = 0; slot < slots_.size(); ++slot) {
    Slot& s = slots_[slot];
    if (s.inst && s.inst->destroyed_) {
      s.inst.reset();
      freeSlots_.push_back(slot);
    }
  }
}

void Scene::end() {
  for (Instance* i : snapshot())
    if (i->alive()) i->onSceneEnd();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void Scene::addTile(const Sprite* sprite, int frame, double x, double y, double depth) {
  if (!sprite) return;
  // One layer per distinct depth, matched by exact equality. Tiles within a layer are drawn in the
  // order they were added.
  auto it = std::find_if(tileLayers_.begin(), tileLayers_.end(),
                         [depth](const TileLayer& l) { return l.depth == depth; });
  if (it == tileLayers_.end()) {
    tileLayers_.push_back({depth, {}});
    it = std::prev(tileLayers_.end());
  }
  it->tiles.push_back({sprite, frame, x, y});
}

std::size_t Scene::tileCount() const {
  std::size_t n = 0;
  for (const auto& l : tileLayers_) n += l.tiles.size();
  return n;
}

void Scene::draw(Renderer& r) const {
  for (const Instance* i : order_)
    if (i->active() && i->visible) i->onDrawAhead(r);
  r.beginFrame(backdrop.color);
  const double sx = view.width > 0 ? view.portWidth / view.width : 1;
  const double sy = view.height > 0 ? view.portHeight / view.height : 1;
  r.setLayer({view.x, view.y, sx, sy});
  r.setBlend(BlendMode::Normal);

  r.beginBackdrop();
  if (backdrop.sprite) {
    SpriteDraw how;
    double bx = backdrop.x, by = backdrop.y;
    if (backdrop.stretchToView) {
      bx = view.x;
      by = view.y;
      how.xscale = view.width / backdrop.sprite->width;
      how.yscale = view.height / backdrop.sprite->height;
    }
    r.drawSprite(*backdrop.sprite, bx + backdrop.sprite->originX * how.xscale,
                 by + backdrop.sprite->originY * how.yscale, how);
  }

  // Instances and tile layers interleaved by depth: larger depth first; equal depth in
  // creation order, tiles before instances.
  struct Item {
    double depth;
    std::uint64_t seq;
    const Instance* inst;
    const TileLayer* tiles;
  };
  std::vector<Item> items;
  items.reserve(order_.size() + tileLayers_.size());
  for (const auto& layer : tileLayers_) items.push_back({layer.depth, 0, nullptr, &layer});
  for (const Instance* i : order_)
    if (i->active() && i->visible) items.push_back({i->depth, i->creationSeq_, i, nullptr});
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.seq < b.seq;
  });

  const Rect seen = view.rect();
  bool inBackdrop = true;
  for (const Item& item : items) {
    if (inBackdrop && item.depth < backdrop.depth) {
      r.endBackdrop();
      inBackdrop = false;
    }
    if (item.inst) {
      item.inst->onDraw(r);
      continue;
    }
    for (const Tile& t : item.tiles->tiles) {
      if (t.x + t.sprite->width < seen.left || t.x > seen.right ||
          t.y + t.sprite->height < seen.top || t.y > seen.bottom)
        continue;
      SpriteDraw how;
      how.frame = t.frame;
      r.drawSprite(*t.sprite, t.x + t.sprite->originX, t.y + t.sprite->originY, how);
    }
  }

  if (inBackdrop) r.endBackdrop();
  r.setLayer({0, 0, view.width > 0 ? view.portWidth / view.width : 1,
              view.height > 0 ? view.portHeight / view.height : 1});
  r.setBlend(BlendMode::Normal);
  for (const Item& item : items)
    if (item.inst) item.inst->onDrawOverlay(r);
  if (const Sprite* cursor = game_.padPointer(); cursor && input_->pointerFromPad()) {
    r.setLayer({0, 0, 1, 1});  // the pointer is in the window's own pixels
    r.drawSprite(*cursor, input_->pointerX(), input_->pointerY(), {});  // its tip is its origin
  }
  r.endFrame();
}

// ---------------------------------------------------------------------------------------------
// Collision queries

bool Scene::shapeHitsPoint(const Instance& inst, double px, double py, bool precise) const {
  const Sprite* s = inst.shapeSprite();
  if (!s || s->maskKind == MaskKind::None) return false;
  const int frame = s->frameAt(inst.imageIndex);
  if (!precise) return inst.bounds().contains(px, py);
  const Mask* m = s->mask(frame);
  return m && maskHitsPoint(*m, inst.placement(), {px, py});
}

bool Scene::shapeHitsRect(const Instance& inst, const Rect& rect, bool precise) const {
  const Sprite* s = inst.shapeSprite();
  if (!s || s->maskKind == MaskKind::None) return false;
  if (!precise) return inst.bounds().intersects(rect);
  const Mask* m = s->mask(s->frameAt(inst.imageIndex));
  return m && maskHitsRect(*m, inst.placement(), rect);
}

bool Scene::shapeHitsLine(const Instance& inst, Vec2 a, Vec2 b, bool precise) const {
  const Sprite* s = inst.shapeSprite();
  if (!s || s->maskKind == MaskKind::None) return false;
  if (!precise) return segmentHitsRect(a, b, inst.bounds());
  const Mask* m = s->mask(s->frameAt(inst.imageIndex));
  return m && maskHitsLine(*m, inst.placement(), a, b);
}

// Tests a as if it stood at pa, while b is taken where it is. placeMeeting uses this to try a
// position without moving anything.
bool Scene::shapesOverlap(const Instance& a, const Placement& pa, const Instance& b) {
  const Sprite* sa = a.shapeSprite();
  if (!sa || sa->maskKind == MaskKind::None) return false;
  const Mask* ma = sa->mask(sa->frameAt(a.imageIndex));
  return ma && shapeMeets(PreparedMask(*ma, pa), b);
}

bool Scene::shapesMeet(const Instance& a, const Instance& b) {
  return shapesOverlap(a, a.placement(), b);
}

// Takes the first shape already prepared, so that runCollisions can reuse it over many pairs.
bool Scene::shapeMeets(const PreparedMask& a, const Instance& b) {
  const Sprite* sb = b.shapeSprite();
  if (!sb || sb->maskKind == MaskKind::None) return false;
  const Mask* mb = sb->mask(sb->frameAt(b.imageIndex));
  return mb && a.overlaps(*mb, b.placement());
}

// ---------------------------------------------------------------------------------------------
// Broad phase

void Scene::indexColumns(const ObjectType& type, double cellPx, double slackPx, bool mobile,
                         double endStepSlackPx) {
  ColumnConfig config;
  config.cellPx = cellPx;
  config.slackPx = slackPx;
  config.mobile = mobile;
  config.endStepSlackPx = endStepSlackPx;
  indexColumns(type, config);
}

void Scene::indexColumns(const ObjectType& type, const ColumnConfig& given) {
  if (!(given.cellPx > 0) || !std::isfinite(given.cellPx) || !(given.slackPx >= 0) ||
      !(given.slackYPx >= 0))
    return;
  ColumnConfig config = given;
  if (!config.mobile || !(config.endStepSlackPx >= 0)) config.endStepSlackPx = -1;
  if (config.endStepSlackPx < 0 || !(config.endStepMoveSlackPx >= 0))
    config.endStepMoveSlackPx = -1;
  if (config.endStepSlackPx < 0 || !(config.endStepSlackYPx >= 0)) config.endStepSlackYPx = -1;
  indexConfigs_[&type] = config;
  ++layout_;
  for (auto& [t, bucket] : buckets_) {
    if (!t->isA(type)) continue;
    bucket->index = std::make_unique<ColumnIndex>(*indexConfigFor(*t));
    ++bucket->changes;
  }
}

void Scene::invalidateIndex(const ObjectType& type) {
  for (auto& [t, bucket] : buckets_) {
    if (!bucket->index || !t->isA(type)) continue;
    bucket->index->invalidate();
    ++bucket->changes;
    ++layout_;
  }
}

void Scene::invalidateIndex(const Instance& inst) {
  if (inst.scene_ != this || inst.destroyed_) return;  // reclaiming drops the index anyway
  const auto it = buckets_.find(inst.type_);
  if (it == buckets_.end() || !it->second->index) return;
  Bucket& bucket = *it->second;
  // Items stay in creation order and the first builtCount() of them were indexed.
  const std::size_t built = bucket.index->builtCount();
  if (built == 0 || built > bucket.items.size() ||
      inst.creationSeq_ > bucket.items[built - 1]->creationSeq_)
    return;
  bucket.index->invalidate();
  ++bucket.changes;
  ++layout_;
}

// Walks from the exact type up through its parents, so the nearest configured ancestor decides;
// null means the type has no index.
const ColumnConfig* Scene::indexConfigFor(const ObjectType& exactType) const {
  if (indexConfigs_.empty()) return nullptr;
  for (const ObjectType* t = &exactType; t; t = t->parent()) {
    auto it = indexConfigs_.find(t);
    if (it != indexConfigs_.end()) return &it->second;
  }
  return nullptr;
}

Scene::IndexEpoch Scene::indexEpoch(const ColumnConfig& config) const {
  const bool ownEndStep = inEndStep_ && config.mobile && config.endStepSlackPx >= 0;
  if (!ownEndStep) return {stepCount_ * 2, config.slackPx, config.slackPx, config.slackYPx};
  return {stepCount_ * 2 + 1, config.endStepSlackPx,
          config.endStepMoveSlackPx >= 0 ? config.endStepMoveSlackPx : config.endStepSlackPx,
          config.endStepSlackYPx >= 0 ? config.endStepSlackYPx : config.slackYPx};
}

ColumnIndex* Scene::builtIndex(Bucket& bucket, ColumnIndex* index) const {
  const IndexEpoch now = indexEpoch(index->config());
  if (index->needsBuild(bucket.items.size(), now.epoch))
    index->build(bucket.items, now.epoch, now.slackPx, now.moveSlackPx, now.slackYPx);
  return index;
}

Scene::Family& Scene::familyOf(const ObjectType& type) const {
  QueryMemo& memo = queryMemo_[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % kQueryMemoSlots];
  if (memo.type == &type && memo.family) return *memo.family;
  Family& f = families_[&type];  // map nodes never move, and no entry is ever erased
  if (memo.type == &type) memo.family = &f;
  return f;
}

Scene::Family* Scene::readyFamily(const ObjectType& type,
                                  const std::vector<Bucket*>& buckets) const {
  if (buckets.size() < 2) return nullptr;
  const ColumnIndex* first = buckets.front()->index.get();
  if (!first || !first->config().mobile) return nullptr;
  const ColumnConfig& config = first->config();
  const IndexEpoch now = indexEpoch(config);
  const std::uint64_t epoch = now.epoch;
  Family& f = familyOf(type);
  // Every query of a step asks: while nothing it depends on changed, the answer holds.
  if (f.checkedLayout == layout_ && f.checkedEpoch == epoch) return f.usable ? &f : nullptr;
  f.checkedLayout = layout_;
  f.checkedEpoch = epoch;
  f.usable = false;
  // A bucket that joins the family or has its index replaced changes the counts or its
  // changes, so a family found whole at its build stays so until then.
  const bool changed =
      !f.built || f.counts.size() != buckets.size() ||
      !std::equal(f.changes.begin(), f.changes.end(), buckets.begin(),
                  [](std::uint64_t c, const Bucket* b) { return c == b->changes; });
  if (changed) {
    for (const Bucket* b : buckets) {
      const ColumnIndex* i = b->index.get();
      if (!i || i->config().cellPx != config.cellPx || i->config().slackPx != config.slackPx ||
          i->config().endStepSlackPx != config.endStepSlackPx ||
          i->config().endStepMoveSlackPx != config.endStepMoveSlackPx ||
          i->config().endStepSlackYPx != config.endStepSlackYPx ||
          i->config().slackYPx != config.slackYPx || i->config().scanBelow != config.scanBelow ||
          !i->config().mobile)
        return nullptr;
    }
  }
  bool stale = changed || f.epoch != epoch;
  std::size_t indexed = 0, fresh = 0;
  for (std::size_t b = 0; !stale && b < buckets.size(); ++b) {
    stale = buckets[b]->items.size() < f.counts[b];
    indexed += f.counts[b];
    if (!stale) fresh += buckets[b]->items.size() - f.counts[b];
  }
  // As a bucket's own index: new instances are scanned until they outnumber an eighth.
  if (!stale && fresh > std::max<std::size_t>(64, indexed / 8)) stale = true;
  if (stale) {
    if (!f.index) f.index = std::make_unique<ColumnIndex>(config);
    f.scratch.clear();
    f.counts.assign(buckets.size(), 0);
    f.changes.assign(buckets.size(), 0);
    for (std::size_t b = 0; b < buckets.size(); ++b) {
      f.scratch.insert(f.scratch.end(), buckets[b]->items.begin(), buckets[b]->items.end());
      f.counts[b] = buckets[b]->items.size();
      f.changes[b] = buckets[b]->changes;
    }
    // Only nearest walks use it.
    f.index->buildPositions(f.scratch, epoch, now.slackPx, now.moveSlackPx, now.slackYPx);
    f.epoch = epoch;
    f.built = true;
  }
  f.usable = true;
  return &f;
}

Rect Scene::indexArea(const Rect& r) {
  Rect area{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
  if (!std::isfinite(area.top) || !std::isfinite(area.bottom)) {
    area.top = -kInfinity;  // a NaN height must not be taken for a number
    area.bottom = kInfinity;
  }
  return area;
}

template <class F>
bool Scene::scanBucket(Bucket& bucket, const Rect& reach, std::vector<Instance*>& scratch,
                       F&& f) const {
  const std::size_t n = bucket.items.size();
  std::size_t from = 0;  // the scan covers items [from, n)
  const Rect area = indexArea(reach);
  ColumnIndex* index =
      std::isfinite(area.left) && std::isfinite(area.right) ? readyIndex(bucket) : nullptr;
  if (index) {
    from = index->builtCount();  // before f, which may have the index rebuilt
    scratch.clear();
    index->collect(area, scratch);
    for (Instance* inst : scratch)
      if (inst->active() && f(*inst)) return true;
  }
  for (std::size_t i = from; i < n; ++i) {
    Instance* inst = bucket.items[i];
    if (inst->active() && f(*inst)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Queries by type: through the bucket indexes where there are any

Instance* Scene::collisionPoint(double px, double py, const ObjectType& type, bool precise,
                                const Instance* notMe) const {
  Instance* hit = nullptr;
  for (Bucket* bucket : bucketsFor(type)) {
    if (scanBucket(*bucket, {px, py, px, py}, candidates_, [&](Instance& i) {
          if (&i == notMe || !shapeHitsPoint(i, px, py, precise)) return false;
          hit = &i;
          return true;
        }))
      break;
  }
  return hit;
}

// Whether `hits` holds for any instance of `type` in `area`: through each bucket's index where
// it is ready (and the area finite), then over the entries added since it was built.
template <class F>
bool Scene::anyIn(const Rect& area, bool finite, const ObjectType& type, F&& hits) const {
  for (Bucket* bucket : bucketsFor(type)) {
    std::size_t from = 0;
    if (const ColumnIndex* index = finite ? readyIndex(*bucket) : nullptr) {
      from = index->builtCount();
      if (index->visitIn(area, hits)) return true;
    }
    for (std::size_t i = from; i < bucket->items.size(); ++i)
      if (hits(*bucket->items[i])) return true;
  }
  return false;
}

bool Scene::collisionPointAny(double px, double py, const ObjectType& type, bool precise,
                              const Instance* notMe) const {
  auto hits = [&](Instance& i) {
    return i.active() && &i != notMe && shapeHitsPoint(i, px, py, precise);
  };
  const Rect area = indexArea({px, py, px, py});
  const bool finite = std::isfinite(area.left);
  return anyIn(area, finite, type, hits);
}

// Makes the same test as collisionPoint but walks every item, leaving the indexes untouched and
// unbuilt.
Instance* Scene::collisionPointScanned(double px, double py, const ObjectType& type, bool precise,
                                       const Instance* notMe) const {
  for (Bucket* bucket : bucketsFor(type))
    for (Instance* i : bucket->items)
      if (i->active() && i != notMe && shapeHitsPoint(*i, px, py, precise)) return i;
  return nullptr;
}

Instance* Scene::collisionRectangle(const Rect& rect, const ObjectType& type, bool precise,
                                    const Instance* notMe) const {
  Instance* hit = nullptr;
  for (Bucket* bucket : bucketsFor(type)) {
    if (scanBucket(*bucket, rect, candidates_, [&](Instance& i) {
          if (&i == notMe || !shapeHitsRect(i, rect, precise)) return false;
          hit = &i;
          return true;
        }))
      break;
  }
  return hit;
}

bool Scene::collisionRectangleAny(const Rect& rect, const ObjectType& type, bool precise,
                                  const Instance* notMe) const {
  auto hits = [&](Instance& i) {
    return i.active() && &i != notMe && shapeHitsRect(i, rect, precise);
  };
  const Rect area = indexArea(rect);
  const bool finite = std::isfinite(area.left) && std::isfinite(area.right);
  return anyIn(area, finite, type, hits);
}

std::vector<Instance*> Scene::collisionRectangleAll(const Rect& rect, const ObjectType& type,
                                                    bool precise, const Instance* notMe) const {
  std::vector<Instance*> hits;
  for (Bucket* bucket : bucketsFor(type)) {
    scanBucket(*bucket, rect, candidates_, [&](Instance& i) {
      if (&i != notMe && shapeHitsRect(i, rect, precise)) hits.push_back(&i);
      return false;
    });
  }
  return hits;
}

Instance* Scene::collisionLine(Vec2 a, Vec2 b, const ObjectType& type, bool precise,
                               const Instance* notMe) const {
  Instance* hit = nullptr;
  for (Bucket* bucket : bucketsFor(type)) {
    if (scanBucket(*bucket, {a.x, a.y, b.x, b.y}, candidates_, [&](Instance& i) {
          if (&i == notMe || !shapeHitsLine(i, a, b, precise)) return false;
          hit = &i;
          return true;
        }))
      break;
  }
  return hit;
}

Instance* Scene::instanceAt(double px, double py, const ObjectType& type) const {
  return collisionPoint(px, py, type, true);
}

Instance* Scene::nearest(double px, double py, const ObjectType& type,
                         const Instance* notMe) const {
  return nearestWithin(px, py, type, std::numeric_limits<double>::infinity(), notMe);
}

Instance* Scene::nearestWithin(double px, double py, const ObjectType& type, double maxDistance,
                               const Instance* notMe) const {
  Instance* best = nullptr;
  // Until one is found, the bound stands in for the best distance, so the walks stop there.
  double bestD2 = maxDistance * maxDistance;
  if (std::isnan(bestD2)) return nullptr;
  // The winner is the least distance, then the earliest creation, whatever the visiting order.
  auto consider = [&](Instance& i) {
    if (&i == notMe || !i.active()) return bestD2;
    const double dx = i.x - px, dy = i.y - py;
    const double d2 = dx * dx + dy * dy;
    const bool tie = d2 == bestD2 && (best ? i.creationSeq_ < best->creationSeq_ : d2 < kInfinity);
    if (d2 < bestD2 || tie) {
      bestD2 = d2;
      best = &i;
    }
    return bestD2;
  };
  const bool finite = std::isfinite(px) && std::isfinite(py);
  const std::vector<Bucket*>& buckets = bucketsFor(type);
  if (finite) {
    if (const Family* family = readyFamily(type, buckets)) {
      family->index->visitNear(px, py, bestD2, consider);
      for (std::size_t b = 0; b < buckets.size(); ++b) {
        const std::vector<Instance*>& items = buckets[b]->items;
        for (std::size_t i = family->counts[b]; i < items.size(); ++i) consider(*items[i]);
      }
      return best;
    }
  }
  for (Bucket* bucket : buckets) {
    std::size_t from = 0;
    if (const ColumnIndex* index = finite ? readyIndex(*bucket) : nullptr) {
      index->visitNear(px, py, bestD2, consider);
      from = index->builtCount();
    }
    for (std::size_t i = from; i < bucket->items.size(); ++i) consider(*bucket->items[i]);
  }
  return best;
}

bool Scene::anyWithin(double px, double py, const ObjectType& type, double distance,
                      const Instance* notMe) const {
  const double reachD2 = distance * distance;
  if (!(reachD2 > 0)) return false;  // NaN too
  bool found = false;
  // A walk's visitor returns the best squared distance so far; below every distance, it ends
  // the walk at once.
  constexpr double kStop = -1;
  auto meets = [&](Instance& i) {
    if (found) return kStop;
    if (&i == notMe || !i.active()) return reachD2;
    const double dx = i.x - px, dy = i.y - py;
    found = dx * dx + dy * dy < reachD2;
    return found ? kStop : reachD2;
  };
  const bool finite = std::isfinite(px) && std::isfinite(py);
  const std::vector<Bucket*>& buckets = bucketsFor(type);
  if (finite) {
    if (const Family* family = readyFamily(type, buckets)) {
      family->index->visitNear(px, py, reachD2, meets);
      for (std::size_t b = 0; !found && b < buckets.size(); ++b) {
        const std::vector<Instance*>& items = buckets[b]->items;
        for (std::size_t i = family->counts[b]; !found && i < items.size(); ++i) meets(*items[i]);
      }
      return found;
    }
  }
  for (Bucket* bucket : buckets) {
    std::size_t from = 0;
    if (const ColumnIndex* index = finite ? readyIndex(*bucket) : nullptr) {
      index->visitNear(px, py, reachD2, meets);
      from = index->builtCount();
    }
    for (std::size_t i = from; !found && i < bucket->items.size(); ++i) meets(*bucket->items[i]);
    if (found) return true;
  }
  return false;
}

Instance* Scene::placeMeeting(const Instance& self, double atX, double atY,
                              const ObjectType& type) const {
  const Placement at = self.placementAt(atX, atY);
  std::optional<Rect> box;  // only indexed buckets need it
  Instance* hit = nullptr;
  for (Bucket* bucket : bucketsFor(type)) {
    if (bucket->index && !box) box = self.boundsAt(atX, atY);
    if (scanBucket(*bucket, box ? *box : Rect{}, candidates_, [&](Instance& other) {
          if (&other == &self || !shapesOverlap(self, at, other)) return false;
          hit = &other;
          return true;
        }))
      break;
  }
  return hit;
}

// Measures from the bounding box, so transparent parts of the sprite within it count as well.
double Scene::distanceToPoint(const Instance& self, double px, double py) {
  return distanceRectToPoint(self.bounds(), {px, py});
}

}  // namespace engine
