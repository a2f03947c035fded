/*
 * Hands out a spinner behind its abstract base; the caller owns it and advances it through
 * update().
 */
#include "PlainLoop.h"

namespace tobbin::bench {
namespace {
struct PlainSpinner : PlainBase {
    float angle = 0;
    float speed = 90;
    void update(float dt) override { spin(angle, speed, dt); }
};
}  // namespace

std::unique_ptr<PlainBase> makePlainSpinner() {
    return std::make_unique<PlainSpinner>();
}

}  // namespace tobbin::bench
