#pragma once
// The weapon shop: six weapons to browse and buy. The weapon on show is not carried into the
// level; owning one is what makes its button usable there, so forward is always offered.

#include "game/flow/ShopScreen.h"

namespace tobbin {

class GunSelection : public ShopScreen {
public:
    static inline Instance<GunSelection> instance;

    void awake() override;

protected:
    const Rules& rules() const override;
};

}  // namespace tobbin
