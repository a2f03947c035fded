#include "game/flow/SavedProgress.h"

#include <climits>

#include "platform/store/Store.h"

namespace tobbin::progress {

std::string levelKey(int number) {
    return "lv" + std::to_string(number);
}

bool isUnlocked(std::string_view key) {
    return Store::shared().getInt(key) == 1;
}

bool isFlagSet(std::string_view key) {
    return Store::shared().getInt(key) != 0;
}

int cash() {
    return Store::shared().getInt(kCashReward);
}

void addCash(long long amount) {
    Store::shared().addInt(kCashReward, amount, 0, INT_MAX);
}

Purchase buy(std::string_view itemKey, int price) {
    if (price < 0) return Purchase::NotEnoughCash;
    Purchase outcome = Purchase::Failed;
    Store& store = Store::shared();
    // The balance and the item are read under the file's write lock, so a second copy of the game
    // cannot spend the same cash between the check and the write.
    const Store::Outcome step = store.transaction([&] {
        if (store.getInt(itemKey) == 1) {
            outcome = Purchase::AlreadyOwned;
            return false;
        }
        const int balance = store.getInt(kCashReward);
        if (balance < price) {
            outcome = Purchase::NotEnoughCash;
            return false;
        }
        store.setInt(kCashReward, balance - price);
        store.setInt(itemKey, 1);
        outcome = Purchase::Bought;
        return true;
    });
    if (step == Store::Outcome::Failed) return Purchase::Failed;
    return outcome;
}

}  // namespace tobbin::progress
