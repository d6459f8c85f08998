// The per-user scratch folder, and what makes a folder private enough to hold
// scratch files and save journals. file_io (the save's scratch files) and
// save_journal (the journals of saves into a map file itself) live on it; the
// window's start-up creates it.
#pragma once

#include <sys/stat.h>

#include <string>

#include "base/file_descriptor.h"

namespace navareo {

// The scratch folder: $XDG_CACHE_HOME/navareo, else $HOME/.cache/navareo, else
// the home folder of the password database. Ends without a slash; empty when
// there is no home folder at all.
std::string scratch_dir_path();

// A real folder (not a symbolic link) of this user with mode 0700.
bool is_private_folder(const struct stat& st);
// Creates the folder (mode 0700) with its parents when missing, and refuses a
// folder that is not private: not a real folder (a symbolic link), of another
// user, or open to others.
void ensure_private_dir(const std::string& path);
// Such a folder, opened itself (never through a symbolic link) and checked;
// an empty descriptor when it is missing or not private.
file_descriptor open_private_folder(const std::string& path);

}  // namespace navareo
