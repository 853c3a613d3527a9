// The Keys pane's rows: one for every key the player may rebind, with its name and the keyboard
// keys bound to it. A row's press asks the menu to wait for the next keyboard key; the waiting,
// the refusal of a key bound twice and the pane's layout are the menu controller's
// (ui/keys_pane.cpp holds that part of it).
#pragma once

#include "engine/core/input.hpp"
#include "ui/widget.hpp"

namespace ironmire {

class KeyRow final : public PressableWidget {
 public:
  static constexpr engine::ObjectType kType{"KeyRow", &PressableWidget::kType};
  explicit KeyRow(engine::Key bound) : PressableWidget("spr_key_row"), key(bound) {}
  void onDraw(engine::Renderer& r) const override;
  engine::Key key;

 private:
  void act() override;
};

}  // namespace ironmire
