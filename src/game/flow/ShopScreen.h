#pragma once
// What the character shop and the weapon shop share: one item shown at a time as a turning model,
// arrows to browse, the item's name and price, the cash balance, and a buy button paid with the
// cash that won levels bring. The two shops differ only in their item lists and a few rules.

#include <span>
#include <string>
#include <vector>

#include "game/flow/SceneLoading.h"
#include "game/flow/ShopPrices.h"
#include "platform/ui/Text.h"

namespace tobbin {

class ShopScreen : public SceneLoading {
public:
    void start() override;
    void update() override;

    void CounterLeft();
    void CounterRight();
    void btn_buy();
    void back();
    void next();

    Ref<GameObject> btnNext;
    Ref<GameObject> btnBuy;
    Ref<GameObject> locked;
    Ref<GameObject> rate_bar;
    Ref<GameObject> LeftArrow;
    Ref<GameObject> RightArrow;
    std::vector<Ref<GameObject>> Tobbins;
    Ref<GameObject> unAableToPurchase;
    Ref<GameObject> purchasesccessfully;
    Ref<GameObject> Canvas;
    Ref<Text> TotalCoins;
    Ref<Text> car_rates;
    Ref<Text> Name;
    int GunCounter = 0;
    int Total = 0;
    int seeAdd = 0;

protected:
    struct Rules {
        const char* shop;                // the shop's list in the price file
        std::span<const ShopItem> items;  // with the built-in prices
        bool nextOnLockedItem;  // may the player go forward while a locked item is shown
        bool arrowsAtStart;     // set the arrows when the screen opens, not only in the first frame
        const char* previousScene;
        const char* nextScene;
    };
    virtual const Rules& rules() const = 0;

private:
    // The items with the price file's prices, read the first time the shop needs them.
    const std::vector<ShopItem>& items();
    int lastIndex() const { return static_cast<int>(rules().items.size()) - 1; }
    bool owns(const ShopItem& item) const;
    void hideModels();
    void setCanvasMode(int mode);
    Sequence purchaseSucceeded();
    Sequence purchaseFailed();

    std::vector<ShopItem> pricedItems_;
};

}  // namespace tobbin
