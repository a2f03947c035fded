#pragma once
// What the shops charge, as tuning data: assets/data/shop_prices.json lists, per shop, the price of
// each item by its saved key. The item lists themselves (names, keys, owned words) stay in code; a
// price missing from the file or not usable keeps the built-in one, so the shop always opens.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tobbin {

struct ShopItem {
    const char* name;
    const char* key;  // empty: always owned
    int price;
    const char* ownedWord;
};

// One line of the file.
struct ShopPrice {
    std::string key;
    int price = -1;
};

// The whole file: one list per shop, named after the shop's controller.
struct ShopPriceFile {
    std::vector<ShopPrice> CharacterSelection;
    std::vector<ShopPrice> GunSelection;
};

namespace shop {

inline constexpr std::string_view kPriceFile = "data/shop_prices.json";

// `builtIn` with the prices of the file's list for `shop` laid over it. A file that cannot be read,
// an entry naming no item of the shop, or a price below 0 is logged with the file and the field, and
// leaves the built-in prices it would have changed.
std::vector<ShopItem> pricedItems(std::string_view shop, std::span<const ShopItem> builtIn);

}  // namespace shop
}  // namespace tobbin
