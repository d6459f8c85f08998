// The key codes that the controls' OnKeydown / OnKeyUp hooks see: the
// desktop's virtual-key numbers (Enter 13, Space 32, Delete 46, A..Z 65..90),
// which the window's handlers compare against. Used by the three controls.
#pragma once

class QKeyEvent;

namespace navareo {

inline constexpr int vk_back = 8;
inline constexpr int vk_tab = 9;
inline constexpr int vk_return = 13;
inline constexpr int vk_escape = 27;
inline constexpr int vk_space = 32;
inline constexpr int vk_delete = 46;

// 0 for keys that have no virtual-key number.
int windows_key_code(const QKeyEvent& event);

}  // namespace navareo
