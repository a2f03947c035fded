#include "game/flow/SavedProgress.h"

#include <algorithm>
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
    long long total = static_cast<long long>(cash()) + amount;
    Store::shared().setInt(kCashReward, static_cast<int>(std::clamp<long long>(total, 0, INT_MAX)));
}

bool buy(std::string_view itemKey, int price) {
    Store& store = Store::shared();
    int balance = store.getInt(kCashReward);
    if (price < 0 || balance < price) return false;
    store.atomically([&] {
        store.setInt(kCashReward, balance - price);
        store.setInt(itemKey, 1);
    });
    return true;
}

}  // namespace tobbin::progress
