// Shadowed and outlined text: the routines every battle text uses (messages, HUD, buttons,
// the tip banner). Each draws in the style's alignment; shadows and halos first, the text last.
#pragma once

#include <string_view>

#include "engine/gfx/color.hpp"
#include "engine/gfx/renderer.hpp"

namespace ironmire {

// Text in `color` over a hard black shadow stepping down-right: offsets (k, k) for k = 1..depth,
// each drawn three times so the shadow is solid even at low opacity. `style` gives the font.
void draw_text_shadow(engine::Renderer& r, double x, double y, std::string_view text,
                      engine::Color color, int depth, const engine::TextStyle& style);
// As draw_text_shadow, scaled by `scale` in both directions.
void draw_text_shadow_transformed(engine::Renderer& r, double x, double y, std::string_view text,
                                  engine::Color color, int depth, double scale,
                                  const engine::TextStyle& style);
// Black text with a 1-px halo in `color` (drawn at the four offsets up, down, left, right).
void draw_text_outline(engine::Renderer& r, double x, double y, std::string_view text,
                       engine::Color color, const engine::TextStyle& style);
// The narrowest wrap width, at most the style's, that breaks `text` into as few lines as the
// style's own does: its lines then run about evenly, and no last word stands alone. A text that
// needs no wrapping, or a style without a wrap width, keeps the style's.
double balanced_wrap_width(engine::Renderer& r, std::string_view text,
                           const engine::TextStyle& style);
// As draw_text_outline, scaled; the halo takes the style's own colour (the current colour).
void draw_text_outline_transformed(engine::Renderer& r, double x, double y, std::string_view text,
                                   double scale, const engine::TextStyle& style);

// The halo that sets text in `ink` apart from any ground, sky or biome, by day and night: of a
// near-black and a pale cream, the one of greater contrast with the ink, so dark red ("Trench
// lost!") keeps its colour inside a light halo and white or yellow sit in a dark one.
engine::Color halo_for(engine::Color ink);
// How far a halo reaches around text drawn `sizePx` high: 1 px up to 22 px, then a pixel more
// for each further 16 px.
int halo_width_px(double sizePx);
// Text in `ink` inside a halo of halo_for(ink) halo_width_px wide all round (eight directions,
// then the text): the floating messages, the announcements and the HUD's texts.
void draw_text_halo(engine::Renderer& r, double x, double y, std::string_view text,
                    engine::Color ink, const engine::TextStyle& style);
// As draw_text_halo, scaled by `scale` in both directions (the halo's width by the drawn size).
void draw_text_halo_transformed(engine::Renderer& r, double x, double y, std::string_view text,
                                engine::Color ink, double scale, const engine::TextStyle& style);

}  // namespace ironmire
