#pragma once
// The handful of integers the game keeps between launches, and the rules for reading them. Every
// place that reads or writes a saved key goes through here, so a key is spelt once and a value
// of 2 in "lv3" means the same thing on every screen.

#include <string>
#include <string_view>

namespace tobbin::progress {

inline constexpr std::string_view kCashReward = "CashReward";
inline constexpr std::string_view kIsFirstTime = "IsFirstTime";
inline constexpr std::string_view kTutFirst = "TutFirst";

// "lv1" … "lv11": the key that opens lockable level button `number`.
std::string levelKey(int number);

// Level keys and owned-item keys count only when they hold exactly 1.
bool isUnlocked(std::string_view key);
// First-run flags count as soon as they hold anything but 0.
bool isFlagSet(std::string_view key);

int cash();
// Adds to the balance without ever wrapping: a balance near the top of the range stays at the
// top instead of turning into a debt. The result never goes below 0 either. The sum is taken in
// the file, so cash that a second copy of the game adds or spends meanwhile is not undone.
void addCash(long long amount);
enum class Purchase { Bought, NotEnoughCash, AlreadyOwned, Failed };
// Pays `price` for the item under `itemKey` when the balance covers it. The balance and the item
// are read, checked and written in one transaction on the file: a crash can neither take the money
// without the item nor hand out the item for free, and two copies of the game cannot both spend the
// same cash. Failed: the file was locked or refused the write; nothing was paid or stored.
Purchase buy(std::string_view itemKey, int price);

}  // namespace tobbin::progress
