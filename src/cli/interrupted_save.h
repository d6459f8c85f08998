// What every navareo-cli command does first with the map it was given: undo a
// save of it that was interrupted (save_journal.h), and say so on standard
// error. Called by main (report, zones, check, fxt), replace and render.
#pragma once

#include <string>

namespace navareo {

// Throws, with the reason, when the file must not be read: the interrupted
// save could not be undone.
void undo_interrupted_save_and_say_so(const std::string& map_path);

}  // namespace navareo
