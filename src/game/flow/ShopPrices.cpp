/*
 * Lays the prices from a data file over a copy of a shop's built-in items and returns that copy.
 * The file is read in full before the first price changes, so a failed read gives back the
 * built-in list as it was. After that each entry stands alone: a bad one is logged and the rest
 * still apply.
 */
#include "game/flow/ShopPrices.h"

#include <algorithm>

#include "platform/core/Assets.h"
#include "platform/core/DataNode.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(ShopPrice) {
    t.field("key", &ShopPrice::key);
    t.field("price", &ShopPrice::price);
}

TOBBIN_REGISTER(ShopPriceFile) {
    t.field("CharacterSelection", &ShopPriceFile::CharacterSelection);
    t.field("GunSelection", &ShopPriceFile::GunSelection);
}

namespace shop {

std::vector<ShopItem> pricedItems(std::string_view shop, std::span<const ShopItem> builtIn) {
    std::vector<ShopItem> items(builtIn.begin(), builtIn.end());
    const auto file = Assets::file(kPriceFile);
    const std::string name = file ? file->string() : std::string(kPriceFile);
    ShopPriceFile prices;
    try {
        // Thrown inside the try so that a missing file takes the same log line and fallback as a
        // malformed one.
        if (!file) throw std::runtime_error("the file is missing or cannot be read");
        const DataDocument doc = DataDocument::read(file->string());
        LoadContext ctx;
        ctx.file = name;
        loadFields(&prices, TypeInfo::of<ShopPriceFile>(), doc.root(), ctx);
    } catch (const std::exception& e) {
        Log::error(str(name, ": the shop prices cannot be read (", e.what(), "); the shops keep their own prices"));
        return items;
    }
    // Every shop name other than "CharacterSelection" gets the gun list.
    const std::vector<ShopPrice>& list = shop == "CharacterSelection" ? prices.CharacterSelection : prices.GunSelection;
    for (size_t i = 0; i < list.size(); ++i) {
        const ShopPrice& entry = list[i];
        const std::string field = str(shop, ".", i);
        // Items with an empty key are passed over, so an always-owned item cannot be given a
        // price, not even by an entry whose key is empty.
        auto item = std::find_if(items.begin(), items.end(),
                                 [&](const ShopItem& it) { return *it.key && entry.key == it.key; });
        if (item == items.end()) {
            Log::error(str(name, ": field '", field, ".key': '", entry.key, "' is no item of the ", shop,
                           " shop that has a price"));
        } else if (entry.price < 0) {
            // ShopPrice starts with a price of -1, so an entry that never received one is refused
            // here too.
            Log::error(str(name, ": field '", field, ".price': ", entry.price, " is no price (0 or more); ",
                           item->name, " keeps its price of ", item->price));
        } else {
            // When a key is listed twice, the later usable price wins: 500 followed by 700 leaves
            // 700.
            item->price = entry.price;
        }
    }
    return items;
}

}  // namespace shop
}  // namespace tobbin
