#pragma once
// Whether files are being dragged over a window of the program, from the X11 drag-and-drop
// messages its windows receive (the window toolkit reports only the drop itself).

namespace razad_platform::file_drag {

// Starts watching the drag-and-drop messages of the X11 display connection `display` (an Xlib
// `Display*`); once per connection. Without a display nothing is watched.
void watch(void* display);

// Whether a drag that offers files entered a window of the program and has neither left nor been
// dropped yet.
bool files_over();

// Notes whether files are dragged over a window of the program: the X11 watch does, as may any
// other source of drag messages.
void note(bool over);

}  // namespace razad_platform::file_drag
