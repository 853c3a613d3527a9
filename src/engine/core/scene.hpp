// Scene: the instances of one scene, their per-type lists, the step in its fixed order, the
// drawing by depth, the view, the tile layers, and the collision queries.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/column_index.hpp"
#include "engine/core/input.hpp"
#include "engine/core/instance.hpp"
#include "engine/gfx/renderer.hpp"

namespace engine {

class Game;
class Sprite;

struct View {
  double x = 0, y = 0, width = 0, height = 0;                  // in scene coordinates
  double portX = 0, portY = 0, portWidth = 0, portHeight = 0;  // on the drawing surface
  bool enabled = true;
  Rect rect() const { return {x, y, x + width, y + height}; }
};

// A picture drawn behind every instance, in scene coordinates.
struct Backdrop {
  const Sprite* sprite = nullptr;
  double x = 0, y = 0;
  bool stretchToView = false;    // cover the view whatever the camera's position
  Color color = colors::kBlack;  // the clear colour under it
  // Instances at this depth or deeper (drawn first) draw the backdrop with the picture: the
  // renderer may keep all of it as one picture while they draw the same. None by default.
  double depth = std::numeric_limits<double>::infinity();
};

class Scene {
 public:
  Scene(Game& game, std::string name, int stepsPerSecond);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();  // frees instances without running handlers; Game runs the scene end first

  const std::string& name() const { return name_; }
  Game& game() const { return game_; }
  int stepsPerSecond() const { return stepsPerSecond_; }
  std::uint64_t stepCount() const { return stepCount_; }
  const Input& input() const { return *input_; }

  double width = 1280, height = 720;
  View view;
  Backdrop backdrop;

  // --- creation and destruction -----------------------------------------------------------
  // Creates an instance of class T as object type `type` and runs its create handler at once.
  template <class T, class... Args>
  T& create(const ObjectType& type, double x, double y, Args&&... args) {
    static_assert(std::is_base_of_v<Instance, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& inst = *owned;
    adopt(std::move(owned), type, x, y);
    inst.onCreate();
    return inst;
  }
  // Same, for a class that names its own type as `static constexpr ObjectType kType`.
  template <class T, class... Args>
  T& create(double x, double y, Args&&... args) {
    return create<T>(T::kType, x, y, std::forward<Args>(args)...);
  }
  // Runs the destroy handler at once and takes the instance out of every query. Its storage
  // lives on until the end of the step, so raw pointers held within this step stay valid.
  void destroy(Instance& inst);
  void destroy(InstanceId id);
  // Deactivated instances take no part in steps, drawing or queries until activated.
  void deactivate(Instance& inst);
  void activate(InstanceId id);

  // --- lookup ------------------------------------------------------------------------------
  Instance* find(InstanceId id) const;  // null for the zero id, a destroyed or inactive one
  Instance* findEvenInactive(InstanceId id) const;
  template <class T>
  T* get(InstanceId id) const {
    return dynamic_cast<T*>(find(id));
  }
  // Every active instance of `type` or a type derived from it, in creation order of each
  // exact type. `f` may create and destroy instances; those created join the next query.
  template <class F>
  void each(const ObjectType& type, F&& f) const {
    // The cached list only grows (a new exact type is appended), and lives as long as the
    // scene, so it is read by index; buckets and instances added by `f` are not visited.
    const std::vector<Bucket*>& buckets = bucketsFor(type);
    const std::size_t bucketCount = buckets.size();
    for (std::size_t b = 0; b < bucketCount; ++b) {
      Bucket* bucket = buckets[b];
      const std::size_t n = bucket->items.size();
      for (std::size_t i = 0; i < n; ++i) {
        Instance* inst = bucket->items[i];
        if (inst->active()) f(*inst);
      }
    }
  }
  template <class T, class F>
  void eachOf(const ObjectType& type, F&& f) const {
    each(type, [&](Instance& i) {
      if (auto* t = dynamic_cast<T*>(&i)) f(*t);
    });
  }
  std::size_t count(const ObjectType& type) const;
  bool exists(const ObjectType& type) const;  // stops at the first active one
  Instance* first(const ObjectType& type) const;
  std::vector<Instance*> all(const ObjectType& type) const;
  // Names and counts of every exact type with live instances (for state dumps).
  std::vector<std::pair<std::string_view, std::size_t>> countsByType() const;

  // --- collision queries (shape: the mask sprite or sprite; precise: exact mask, else box) --
  Instance* collisionPoint(double px, double py, const ObjectType& type, bool precise,
                           const Instance* notMe = nullptr) const;
  Instance* collisionRectangle(const Rect& rect, const ObjectType& type, bool precise,
                               const Instance* notMe = nullptr) const;
  Instance* collisionLine(Vec2 a, Vec2 b, const ObjectType& type, bool precise,
                          const Instance* notMe = nullptr) const;
  // Whether any instance of `type` covers the point (as collisionPoint would find one), without
  // finding the first: the search stops at whichever it meets first, and gathers nothing.
  bool collisionPointAny(double px, double py, const ObjectType& type, bool precise,
                         const Instance* notMe = nullptr) const;
  // Whether any instance of `type` meets the rectangle (as collisionRectangle would find one),
  // without finding the first: the search stops at whichever it meets first.
  bool collisionRectangleAny(const Rect& rect, const ObjectType& type, bool precise,
                             const Instance* notMe = nullptr) const;
  std::vector<Instance*> collisionRectangleAll(const Rect& rect, const ObjectType& type,
                                               bool precise, const Instance* notMe = nullptr) const;
  // The instance whose exact shape covers the point.
  Instance* instanceAt(double px, double py, const ObjectType& type) const;
  // The instance of `type` whose position is closest to (px, py); ties go to the earliest.
  Instance* nearest(double px, double py, const ObjectType& type,
                    const Instance* notMe = nullptr) const;
  // As nearest, but only among those no farther than maxDistance (null when none is): a
  // question that only matters close by lets the walk stop there.
  Instance* nearestWithin(double px, double py, const ObjectType& type, double maxDistance,
                          const Instance* notMe = nullptr) const;
  // Whether an instance of `type` lies nearer than `distance` to (px, py): its squared distance
  // below distance squared, as nearestWithin measures. The walk stops at the first one it meets,
  // so in a crowd the answer costs a look or two where the nearest would cost hundreds.
  bool anyWithin(double px, double py, const ObjectType& type, double distance,
                 const Instance* notMe = nullptr) const;
  // Whether the two instances' shapes meet where they stand, exactly as a collision event
  // between them would be raised.
  static bool shapesMeet(const Instance& a, const Instance& b);
  // Would `self`, placed at (atX, atY), overlap an instance of `type`? Exact shapes both ways.
  Instance* placeMeeting(const Instance& self, double atX, double atY,
                         const ObjectType& type) const;
  // Distance from the instance's box to a point; 0 inside.
  static double distanceToPoint(const Instance& self, double px, double py);

  // --- broad phase: opt-in per type, same answers as the scans ----------------------------
  // Queries and collision events on `type` (and every type derived from it, existing or
  // registered later; the most derived registration wins) use a column index over the
  // instances' boxes instead of a scan. cellPx is the column width. slackPx is the most any
  // such instance moves within one step (hazard: an instance that moves farther in one step,
  // teleports, or whose box widens by more than that through its sprite, frame, scale or
  // angle, may be missed by queries until the index is rebuilt). mobile=false: the index is
  // rebuilt only after an instance of the type is created, destroyed or activated (the
  // instances never move: ground pieces); mobile=true: it is also rebuilt at most once per
  // step, on the first query of the step. Answers are those of the scans: the index only
  // prunes, the exact shape tests decide on current positions. A cellPx that is not a
  // positive number, or a slackPx below 0, leaves the call without effect. endStepSlackPx >= 0
  // (mobile only): the index is rebuilt once more on the first query of the end-step phase,
  // and that is the most such an instance moves in x, or its box widens, within that phase.
  void indexColumns(const ObjectType& type, double cellPx, double slackPx, bool mobile,
                    double endStepSlackPx = -1);
  // The same with every setting of the index, the slack in height among them. Where that is
  // finite, the index prunes by height too: a box is then also taken to grow by no more than
  // slackPx (endStepSlackPx within the end step) in height through its picture.
  void indexColumns(const ObjectType& type, const ColumnConfig& config);
  // Marks the static index of `type` stale (call after moving a non-mobile instance, or
  // changing its sprite, mask, frame, scale or angle).
  void invalidateIndex(const ObjectType& type);
  // The same for the one index that holds `inst`. Nothing to do for an instance created since
  // that index was built (queries scan it until the next build) or one destroyed.
  void invalidateIndex(const Instance& inst);
  // What collisionPoint answers, found by a scan of every instance whatever an index holds: the
  // oracle for checking an index, or a memo built on the queries, against the scene itself.
  Instance* collisionPointScanned(double px, double py, const ObjectType& type, bool precise,
                                  const Instance* notMe = nullptr) const;

  // --- tiles: static 32 x 32 pictures on layers by depth -----------------------------------
  void addTile(const Sprite* sprite, int frame, double x, double y, double depth);
  std::size_t tileCount() const;

  // --- running (called by Game) ------------------------------------------------------------
  void start();
  void step(const Input& input);
  void draw(Renderer& r) const;
  void end();

 private:
  // Every instance of one exact type, in creation order, destroyed ones until reclaimed.
  struct Bucket {
    std::vector<Instance*> items;
    std::unique_ptr<ColumnIndex> index;  // null: queries scan the items
    std::uint64_t changes = 0;           // counts compactions and invalidations of the index
  };
  // One index over all the buckets a nearest-instance question on a type covers (a side's ten
  // kinds of unit), so the question walks one index instead of one per kind. Only for types
  // whose buckets are all indexed alike and mobile.
  struct Family {
    std::unique_ptr<ColumnIndex> index;
    std::uint64_t epoch = 0;
    bool built = false;
    std::vector<std::size_t> counts;     // each bucket's items at the build; later ones are fresh
    std::vector<std::uint64_t> changes;  // each bucket's changes at the build
    std::vector<Instance*> scratch;      // the buckets' items laid end to end for a build
    // What readyFamily last found, and when: at the same layout and epoch it holds still.
    std::uint64_t checkedLayout = 0, checkedEpoch = 0;
    bool usable = false;
  };
  struct Slot {
    std::unique_ptr<Instance> inst;
    std::uint32_t generation = 0;
  };
  struct Tile {
    const Sprite* sprite;
    int frame;
    double x, y;
  };
  struct TileLayer {
    double depth;
    std::vector<Tile> tiles;
  };

  friend class Instance;  // its setTimer joins the timed instances
  void adopt(std::unique_ptr<Instance> owned, const ObjectType& type, double x, double y);
  void joinTimers(Instance& inst);
  void runTimers();
  // Checked builds: stops the game on a still instance that moves, animates or collides.
  void checkStill() const;
  const std::vector<Bucket*>& bucketsFor(const ObjectType& type) const;
  std::vector<Bucket*> bucketsFound(const ObjectType& type) const;
  Bucket& bucketOf(const ObjectType& type);
  const ColumnConfig* indexConfigFor(const ObjectType& exactType) const;
  // The bucket's index, built for the current step; null when the bucket is not indexed, or
  // holds fewer instances than its config's scanBelow.
  // Every query asks it of every bucket: the cheap answers are worked out in line.
  template <class F>
  bool anyIn(const Rect& area, bool finite, const ObjectType& type, F&& hits) const;
  ColumnIndex* readyIndex(Bucket& bucket) const {
    ColumnIndex* index = bucket.index.get();
    if (!index || bucket.items.size() < index->config().scanBelow) return nullptr;
    return builtIndex(bucket, index);
  }
  ColumnIndex* builtIndex(Bucket& bucket, ColumnIndex* index) const;  // built for now
  // The index epoch and slacks of a bucket configured so, in the phase now running.
  struct IndexEpoch {
    std::uint64_t epoch;
    double slackPx, moveSlackPx, slackYPx;
  };
  IndexEpoch indexEpoch(const ColumnConfig& config) const;
  // The family kept for `type` (made on the first call), through the query memo.
  Family& familyOf(const ObjectType& type) const;
  // The family index of `type`, built for now, or null where there is none.
  Family* readyFamily(const ObjectType& type, const std::vector<Bucket*>& buckets) const;
  // Calls f(inst) for the active instances of `bucket` that may reach the area `reach` (its
  // edges in either order), in bucket order, until f returns true; `scratch` is the caller's,
  // so f may run queries itself.
  template <class F>
  bool scanBucket(Bucket& bucket, const Rect& reach, std::vector<Instance*>& scratch, F&& f) const;
  // `r` with its edges in order, as an index takes it; a height not a number is no bound.
  static Rect indexArea(const Rect& r);
  std::vector<Instance*> snapshot() const;
  // Calls f on every instance there was at the start of a step phase, in creation order;
  // inactive and destroyed ones too: every phase checks.
  template <class F>
  void eachInPhase(F&& f);
  // The same for the phase of one step handler (Instance::kNoBeginStep and the like): only the
  // active instances that may have it, from `list`, which drops those found to lack it.
  template <class F>
  void eachWithHandler(std::uint8_t absentBit, std::vector<Instance*>& list, F&& f);
  void runPointer(Instance& inst, const Input& input);
  void runCollisions(Instance& inst);
  void reclaim();
  bool shapeHitsPoint(const Instance& inst, double px, double py, bool precise) const;
  bool shapeHitsRect(const Instance& inst, const Rect& r, bool precise) const;
  bool shapeHitsLine(const Instance& inst, Vec2 a, Vec2 b, bool precise) const;
  static bool shapesOverlap(const Instance& a, const Placement& pa, const Instance& b);
  // Whether b's shape meets the placed mask `a`.
  static bool shapeMeets(const PreparedMask& a, const Instance& b);

  Game& game_;
  std::string name_;
  int stepsPerSecond_;
  std::uint64_t stepCount_ = 0;
  bool inEndStep_ = false;  // the end-step phase is running (its own index slack)
  // The pointer as the scene found it: until it moves or presses, it rests where the last scene
  // left it and is over nothing here, so no control under it is entered at the scene's start.
  std::uint32_t pointerSerialAtEntry_;
  bool pointerLive_ = false;
  std::uint64_t nextSeq_ = 1;
  const Input* input_;

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<Instance*> order_;  // creation order, destroyed ones until reclaimed
  // order_ less the instances found to lack the begin-step, step and end-step handler: a type
  // learns it lacks one at its first call, and never gains it again, so a field of scenery
  // costs those phases nothing after the first step.
  std::vector<Instance*> withBeginStep_, withStep_, withEndStep_;
  // order_ less the instances found to keep still (Instance::keepStill): the motion, collision
  // and animation phases walk it.
  std::vector<Instance*> moving_;
  // The instances that have run a timer, in creation order: the timer phase walks these only.
  // One joins when it first sets a timer and stays until reclaimed: outside the timer phase
  // into joiningTimers_, which that phase merges in first; within it, in its place at once.
  // timerCursor_ is the phase's place in the list while it runs, which an instance joining
  // behind it moves on.
  std::vector<Instance*> withTimers_, joiningTimers_;
  std::size_t timerCursor_ = 0;
  bool timersRunning_ = false;
  std::unordered_map<const ObjectType*, std::unique_ptr<Bucket>> buckets_;
  // Query cache: for each asked-for type, the buckets of it and its derived types.
  mutable std::unordered_map<const ObjectType*, std::vector<Bucket*>> queryCache_;
  // The hash lookup above is the cost of every query: the last lists found sit in a memo.
  struct QueryMemo {
    const ObjectType* type = nullptr;
    const std::vector<Bucket*>* list = nullptr;
    Family* family = nullptr;  // the type's family, once a nearest question asked for it
  };
  static constexpr std::size_t kQueryMemoSlots = 32;
  mutable std::array<QueryMemo, kQueryMemoSlots> queryMemo_{};
  std::unordered_map<const ObjectType*, ColumnConfig> indexConfigs_;  // by registered type
  mutable std::unordered_map<const ObjectType*, Family> families_;    // by asked-for type
  mutable std::vector<Instance*> candidates_;  // for queries that run no handler
  std::vector<TileLayer> tileLayers_;
  bool anyDestroyed_ = false;
  bool started_ = false;
  // Counts every change to what a family of buckets is built from: new buckets, the indexed
  // buckets' items, their indexes and those indexes' invalidations (a family with a bucket not
  // indexed is none). Never 0, which no family was checked at.
  std::uint64_t layout_ = 1;
};

}  // namespace engine
