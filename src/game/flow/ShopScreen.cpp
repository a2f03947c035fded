/*
 * Lets the player leaf through a shop's items, buy the one on show and go on to the next scene.
 * GunCounter is the state the methods share: the arrows move it, and update repaints model, name,
 * price, lock and buttons from it and from the saved progress. A purchase therefore only has to
 * change the store, and the next update shows the result. What differs between shops, such as the
 * items, the neighbouring scenes and whether a locked item bars the way, comes from rules().
 */
#include "game/flow/ShopScreen.h"

#include "game/flow/FlowChecks.h"
#include "game/flow/SavedProgress.h"
#include "platform/core/Registration.h"
#include "platform/services/Adverts.h"
#include "platform/services/Platform.h"
#include "platform/ui/Canvas.h"

namespace tobbin {

TOBBIN_REGISTER(ShopScreen) {
    t.base<SceneLoading>();
    t.field("btnNext", &ShopScreen::btnNext);
    t.field("btnBuy", &ShopScreen::btnBuy);
    t.field("locked", &ShopScreen::locked);
    t.field("rate_bar", &ShopScreen::rate_bar);
    t.field("LeftArrow", &ShopScreen::LeftArrow);
    t.field("RightArrow", &ShopScreen::RightArrow);
    t.field("Tobbins", &ShopScreen::Tobbins);
    t.field("unAableToPurchase", &ShopScreen::unAableToPurchase);
    t.field("purchasesccessfully", &ShopScreen::purchasesccessfully);
    t.field("Canvas", &ShopScreen::Canvas);
    t.field("TotalCoins", &ShopScreen::TotalCoins);
    t.field("car_rates", &ShopScreen::car_rates);
    t.field("Name", &ShopScreen::Name);
    t.field("GunCounter", &ShopScreen::GunCounter);
    t.field("Total", &ShopScreen::Total);
    t.field("seeAdd", &ShopScreen::seeAdd);
    t.op("CounterLeft", &ShopScreen::CounterLeft);
    t.op("CounterRight", &ShopScreen::CounterRight);
    t.op("btn_buy", &ShopScreen::btn_buy);
    t.op("back", &ShopScreen::back);
    t.op("next", &ShopScreen::next);
}

// The merged list is built on the first call and then kept, so the price shown and the price
// charged come from the same entry. The shop needs at least one item: start reads items()[0], and
// an empty list would be built again on each call.
const std::vector<ShopItem>& ShopScreen::items() {
    if (pricedItems_.empty()) pricedItems_ = shop::pricedItems(rules().shop, rules().items);
    return pricedItems_;
}

bool ShopScreen::owns(const ShopItem& item) const {
    return !*item.key || progress::isUnlocked(item.key);
}

void ShopScreen::hideModels() {
    for (auto& model : Tobbins) {
        if (GameObject* o = model.tryGet()) o->setActive(false);
    }
}

void ShopScreen::setCanvasMode(int mode) {
    GameObject* object = flow::need(*this, Canvas, "Canvas");
    if (!object) return;
    // The namespace is spelt out because inside this class the plain name Canvas means the member.
    if (auto* canvas = object->getComponent<tobbin::Canvas>())
        canvas->renderMode = static_cast<CanvasRenderMode>(mode);
    else
        reportBadField(*this, "Canvas", "'" + object->path() + "' has no Canvas");
}

void ShopScreen::start() {
    Time::setTimeScale(1.0f);
    GunCounter = 0;
    Platform::setNeverSleep(true);
    takeAudio();
    // A mismatch is only reported. update checks the index against Tobbins, so an item without a
    // model still shows its name and price.
    if (Tobbins.size() != items().size())
        reportBadField(*this, "Tobbins", str("lists ", Tobbins.size(), " models for ", items().size(), " items"));
    hideModels();
    if (!Tobbins.empty()) flow::show(*this, Tobbins[0], "Tobbins.0", true);
    flow::show(*this, btnBuy, "btnBuy", false);
    flow::show(*this, locked, "locked", false);
    flow::show(*this, btnNext, "btnNext", true);
    if (Text* name = flow::need(*this, Name, "Name")) name->text = items()[0].name;
    // The screen opens on item 0, which has nothing to its left.
    if (rules().arrowsAtStart) {
        flow::show(*this, LeftArrow, "LeftArrow", false);
        flow::show(*this, RightArrow, "RightArrow", true);
    }
}

void ShopScreen::update() {
    Total = progress::cash();
    if (Text* coins = TotalCoins.tryGet()) coins->text = std::to_string(Total);
    // GunCounter is a registered field and may hold a number the arrows never produced; clamped,
    // -3 shows item 0.
    int i = std::clamp(GunCounter, 0, lastIndex());
    const ShopItem& item = items()[static_cast<size_t>(i)];
    if (static_cast<size_t>(i) < Tobbins.size()) {
        if (GameObject* model = Tobbins[static_cast<size_t>(i)].tryGet()) model->setActive(true);
    }
    if (GameObject* left = LeftArrow.tryGet()) left->setActive(i != 0);
    if (GameObject* right = RightArrow.tryGet()) right->setActive(i != lastIndex());
    if (Text* name = Name.tryGet()) name->text = item.name;
    bool owned = owns(item);
    if (Text* rates = car_rates.tryGet()) {
        // The empty key is tested first because such an item also counts as owned and would
        // otherwise show its ownedWord instead of "Free".
        rates->text = !*item.key ? std::string("Free")
                      : owned    ? std::string(item.ownedWord)
                                 : std::to_string(item.price);
    }
    if (GameObject* buy = btnBuy.tryGet()) buy->setActive(!owned);
    if (GameObject* lock = locked.tryGet()) lock->setActive(!owned);
    // A shop with nextOnLockedItem set lets the player go on even while an item they do not own is
    // on show.
    if (GameObject* forward = btnNext.tryGet()) forward->setActive(owned || rules().nextOnLockedItem);
}

void ShopScreen::CounterLeft() {
    click();
    // update switches on the model at the current index but never switches another one off.
    // Without this call the old model would stay visible beside the new one.
    hideModels();
    if (GunCounter > 0) --GunCounter;
}

void ShopScreen::CounterRight() {
    click();
    hideModels();
    // At the last item the counter stays put, and the next update brings the same model back.
    if (GunCounter < lastIndex()) ++GunCounter;
}

void ShopScreen::btn_buy() {
    click();
    int i = std::clamp(GunCounter, 0, lastIndex());
    const ShopItem& item = items()[static_cast<size_t>(i)];
    // An item with an empty key counts as owned and stops here, so buy is never called with an
    // empty key.
    if (owns(item)) return;
    // The balance is not compared with Total first: that is a copy from the last update, while buy
    // checks the stored cash in the same transaction that spends it.
    switch (progress::buy(item.key, item.price)) {
    case progress::Purchase::Bought: startSequence(purchaseSucceeded()); break;
    // Another copy of the game bought it a moment ago: it is owned, nothing was paid.
    case progress::Purchase::AlreadyOwned: break;
    // A locked or refusing file took nothing: the player is told it did not work and may try again.
    case progress::Purchase::NotEnoughCash:
    case progress::Purchase::Failed: startSequence(purchaseFailed()); break;
    }
}

// Handles only the message and the canvas; cash and item were already written by buy.
Sequence ShopScreen::purchaseSucceeded() {
    flow::show(*this, purchasesccessfully, "purchasesccessfully", true);
    co_await waitSeconds(1.0);
    flow::show(*this, purchasesccessfully, "purchasesccessfully", false);
    setCanvasMode(static_cast<int>(CanvasRenderMode::ScreenSpaceCamera));
}

Sequence ShopScreen::purchaseFailed() {
    flow::show(*this, unAableToPurchase, "unAableToPurchase", true);
    co_await waitSeconds(1.0);
    flow::show(*this, unAableToPurchase, "unAableToPurchase", false);
}

// The loading screen has to cover the 3D model, which a camera-mode canvas draws behind.
void ShopScreen::back() {
    click();
    // Has to come before leaveFor, which shows the loading dialog at once.
    setCanvasMode(static_cast<int>(CanvasRenderMode::ScreenSpaceOverlay));
    leaveFor(rules().previousScene);
}

// Does not ask whether the item on show is owned; that rule is kept by update, which hides btnNext
// when the shop does not allow going on.
void ShopScreen::next() {
    click();
    setCanvasMode(static_cast<int>(CanvasRenderMode::ScreenSpaceOverlay));
    leaveFor(rules().nextScene);
    if (Platform::isMobile()) Adverts::requestInterstitial(1);
}

}  // namespace tobbin
