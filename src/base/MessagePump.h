#pragma once
// Long work on the UI thread lets the window process pending messages at
// fixed points. The portable code cannot see the window, so it is handed
// this callable; an empty one does nothing.

#include <functional>

namespace tw {

using MessagePump = std::function<void()>;

inline void Pump(const MessagePump& pump) {
    if (pump) pump();
}

}  // namespace tw
