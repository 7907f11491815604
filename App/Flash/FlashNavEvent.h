#pragma once
#include <string>

namespace FlashMovies {

// A navigation event a screen can raise: when a movie calls "NavEvent" with `name_`, the screen manager sets
// `occured_` on every registered event of that name. Owned by whoever registers it.
struct FlashNavEvent {
    std::string name_;
    bool occured_ = false;
};

}  // namespace FlashMovies
