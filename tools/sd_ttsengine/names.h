// The words CHAR and KEY say: a character's name, a key name's words.
#ifndef TOOLS_SD_TTSENGINE_NAMES_H_
#define TOOLS_SD_TTSENGINE_NAMES_H_

#include <string>

namespace sd_ttsengine {

// What CHAR says for `character`: its name, or the character itself.
std::string CharacterWords(const std::string& character);

// What KEY says for a key name such as "a", "shift_a", "F5", "kp-enter" or
// "control_alt_delete": the modifiers and the key, as words.
std::string KeyWords(const std::string& key_name);

}  // namespace sd_ttsengine

#endif  // TOOLS_SD_TTSENGINE_NAMES_H_
