// Text layout: hard breaks at "#", soft breaks at spaces within the wrap width.
#include "engine/gfx/text_layout.hpp"

namespace engine {

// Takes the text one "#"-separated stretch at a time, keeping it untouched if it fits or the wrap
// width is negative, else refilling it greedily word by word. Empty text still gives one empty
// line.
std::vector<std::string> layoutLines(std::string_view text, double wrapWidthPx,
                                     const std::function<double(std::string_view)>& widthOf) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t hash = text.find('#', start);
    std::string_view para =
        text.substr(start, hash == std::string_view::npos ? text.npos : hash - start);
    if (wrapWidthPx < 0 || widthOf(para) <= wrapWidthPx) {
      lines.emplace_back(para);
    } else {
      std::string line;
      std::size_t pos = 0;
      while (pos <= para.size()) {
        std::size_t space = para.find(' ', pos);
        std::string_view word = para.substr(pos, space == para.npos ? para.npos : space - pos);
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        // An empty line takes any word, so an overlong first word puts no blank line before it. At
        // 1 px a character and width 5, "aa bb cc" gives "aa bb", then "cc".
        if (!line.empty() && widthOf(candidate) > wrapWidthPx) {
          lines.push_back(line);
          line = std::string(word);
        } else {
          line = std::move(candidate);
        }
        if (space == para.npos) break;
        pos = space + 1;
      }
      lines.push_back(line);
    }
    // Tested after the stretch is stored, so "a#" ends with an empty line.
    if (hash == std::string_view::npos) break;
    start = hash + 1;
  }
  return lines;
}

}  // namespace engine
