// The shops' prices as data: the file's prices reach the items, and bad data is named and leaves
// the built-in price.

#include "game/flow/ShopPrices.h"

#include <gtest/gtest.h>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

// Runs a table of price files through shop::pricedItems and compares the prices that come back, in
// the order of this array, with the expected ones. Each case puts its text in a temporary asset
// folder, points Assets there for one lookup and then checks the log.
constexpr ShopItem kItems[] = {
    {"STICK", "", 0, "Free"},
    {"RIFLE 1", "kestrelbay.riffle1", 500, "Purchased "},
    {"RIFLE 2", "kestrelbay.riffle2", 1000, "Purchased "},
};

class ShopPricesTest : public ::testing::Test {
protected:
    void SetUp() override { Log::clear(); }
    // Covers a lookup that throws before prices() can put the root back.
    void TearDown() override { Assets::setRoot(std::nullopt); }

    // A null fileText writes no file, so the lookup meets an asset folder without a price list.
    std::vector<int> prices(const std::string* fileText) {
        testing::TempDir root;
        if (fileText) root.write("data/shop_prices.json", *fileText);
        Assets::setRoot(root.path());
        std::vector<int> out;
        for (const ShopItem& item : shop::pricedItems("GunSelection", kItems))
            out.push_back(item.price);
        // Dropped while root still exists, so Assets is not left pointing at the folder of a
        // finished lookup.
        Assets::setRoot(std::nullopt);
        return out;
    }
};

TEST_F(ShopPricesTest, TheFilesPricesReachTheShopAndBadDataKeepsTheBuiltInOnes) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        std::vector<int> expected;
        const char* logged;  // nullptr: no error
    };
    // Entries are matched by key, not position: the first case lists riffle2 before riffle1 and
    // expects {0, 0, 1200}, so a price of 0 counts too. A bad entry costs only itself: after -5 is
    // refused, riffle1 stays at 500 and riffle2 still becomes 7.
    const Case cases[] = {
        {"prices from the file",
         R"({"GunSelection": [{"key": "kestrelbay.riffle2", "price": 1200}, {"key": "kestrelbay.riffle1", "price": 0}]})",
         {0, 0, 1200}, nullptr},
        {"the other shop's list is not used", R"({"CharacterSelection": [{"key": "kestrelbay.riffle1", "price": 9}]})",
         {0, 500, 1000}, nullptr},
        {"no file", std::nullopt, {0, 500, 1000}, "shop_prices.json: the shop prices cannot be read"},
        {"not JSON", "{\"GunSelection\": [", {0, 500, 1000}, "shop_prices.json: the shop prices cannot be read"},
        {"a price that is no number", R"({"GunSelection": [{"key": "kestrelbay.riffle1", "price": "cheap"}]})",
         {0, 500, 1000}, "price"},
        {"a negative price",
         R"({"GunSelection": [{"key": "kestrelbay.riffle1", "price": -5}, {"key": "kestrelbay.riffle2", "price": 7}]})",
         {0, 500, 7}, "field 'GunSelection.0.price': -5 is no price"},
        {"an item that is free for good", R"({"GunSelection": [{"key": "", "price": 5}]})", {0, 500, 1000},
         "field 'GunSelection.0.key'"},
        {"an unknown item", R"({"GunSelection": [{"key": "kestrelbay.tank", "price": 5}]})", {0, 500, 1000},
         "'kestrelbay.tank' is no item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two neighbouring cases expect the same message, so a line left from the first would
        // satisfy the second.
        Log::clear();
        const std::string* text = c.file ? &*c.file : nullptr;
        EXPECT_EQ(prices(text), c.expected);
        bool errors = false;
        for (const auto& line : Log::lines())
            errors = errors || line.level == LogLevel::Error;
        // Without an expected message, lines below error level are still allowed.
        if (c.logged) {
            EXPECT_TRUE(Log::contains(c.logged));
        } else {
            EXPECT_FALSE(errors);
        }
    }
}

}  // namespace
}  // namespace tobbin
