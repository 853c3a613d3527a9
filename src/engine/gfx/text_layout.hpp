// Text layout shared by every renderer: "#" breaks the line, and a wrap width breaks lines at
// spaces (a word longer than the width stands alone on its line).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// `widthOf` gives the width in pixels of one line of text.
std::vector<std::string> layoutLines(std::string_view text, double wrapWidthPx,
                                     const std::function<double(std::string_view)>& widthOf);

}  // namespace engine
