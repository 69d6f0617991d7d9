#include "runtime/scene_list.h"

#include "runtime/scenes/scenes.h"

namespace runtime {

std::string scene_list_text() {
  std::string text;
  for (const SceneEntry& e : scene_table) text += std::string(e.name) + " " + std::to_string(e.first_position) + "\n";
  return text;
}

}  // namespace runtime
