#pragma once
// Keeping the program's window out of screenshots and screen recordings.

namespace razad_platform {

// Asks the windowing system to keep the window out of screen captures (`protect`) or to allow
// them again. True when the wanted state holds afterwards. X11 offers no such protection: asking
// for it gives false (the program must never claim a protection it does not have); releasing it
// gives true.
bool set_capture_protection(bool protect);

// Whether the windowing system can keep the window out of screen captures at all.
bool capture_protection_available();

}  // namespace razad_platform
