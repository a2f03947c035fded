#include "platform/core/Screen.h"

#include "platform/core/Log.h"

namespace tobbin {
namespace {

glm::ivec2& current() {
    static glm::ivec2 size{1280, 720};
    return size;
}

}  // namespace

glm::ivec2 Screen::size() {
    return current();
}

void Screen::setSize(int width, int height) {
    if (width < 1 || height < 1) {
        Log::debug(str("screen: ignored size ", width, "x", height));
        return;
    }
    current() = {width, height};
}

}  // namespace tobbin
