// What screen readers are told about a TGlyxbtn: a push button named by its
// caption (an accessible name set on the button wins), pressed while down, or
// checked while down for a checkbox, unavailable while not Enabled, and with a
// "Press" action that clicks it. The button installs this once itself.
#pragma once

namespace navareo {

void install_glyxbtn_accessibility();

}  // namespace navareo
