// The sandbox store's products file: which files it accepts, what it reads of
// them, and prices formatted for their locale.
#include "Vex_LinuxStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>

#include <unistd.h>

namespace {

// One row of the table below: text is written to a file as it stands, readable is what Read must
// return. count and restoreFails are compared only for readable rows; the refused rows carry 0 and
// false as filler.
struct CatalogCase {
    const char* text;
    bool readable;
    size_t count;
    bool restoreFails;
};

// Printed into the test's name: keep it stable from run to run.
void PrintTo(const CatalogCase& c, std::ostream* os)
{
    *os << (c.readable ? "readable" : "refused");
}

class SandboxCatalog : public ::testing::TestWithParam<CatalogCase> {};

TEST_P(SandboxCatalog, ReadsWhatTheFileHolds)
{
    // Cases run as parallel processes: one file each.
    const std::string path = ::testing::TempDir() + "/sandbox-catalog-" + std::to_string(getpid()) + ".json";
    {
        // The inner block closes the stream, so the text is on disk before Read opens the file.
        std::ofstream out(path, std::ios::trunc);
        out << GetParam().text;
    }
    Vex::LinuxStoreCatalog catalog;
    // Starts at true so that both outcomes show: a successful read must overwrite it, even with
    // false when the file has no such key, and a refused read must leave it true.
    catalog.restoreFails = true;
    EXPECT_EQ(GetParam().readable, catalog.Read(path)) << GetParam().text;
    if (GetParam().readable) {
        EXPECT_EQ(GetParam().count, catalog.products.size());
        EXPECT_EQ(GetParam().restoreFails, catalog.restoreFails);
    } else {
        // A failed read changes nothing.
        EXPECT_TRUE(catalog.restoreFails);
    }
    std::remove(path.c_str());
}

// Only the identifier is strict. A restoreFails of "yes" still reads, as false, while an entry
// with a missing or numeric productIdentifier makes the whole file refused.
INSTANTIATE_TEST_SUITE_P(
    Files, SandboxCatalog,
    ::testing::Values(CatalogCase{R"({"products": []})", true, 0, false},
                      CatalogCase{R"({"products": [{"productIdentifier": "a"}], "restoreFails": true})", true, 1, true},
                      CatalogCase{R"({"products": [{"productIdentifier": "a"}], "restoreFails": "yes"})", true, 1,
                                  false},
                      CatalogCase{R"({"products": [{"productIdentifier": "a"}, {"productIdentifier": "b"}]})", true,
                                  2, false},
                      CatalogCase{R"({"products": [{"title": "no identifier"}]})", false, 0, false},
                      CatalogCase{R"({"products": [{"productIdentifier": 5}]})", false, 0, false},
                      CatalogCase{R"({"products": ["a"]})", false, 0, false},
                      CatalogCase{R"({"products": {}})", false, 0, false},
                      CatalogCase{R"([])", false, 0, false},
                      CatalogCase{R"({"products": [)", false, 0, false},
                      CatalogCase{"", false, 0, false}));

TEST(SandboxCatalog, ReadsProductFieldsWithDefaults)
{
    const std::string path = ::testing::TempDir() + "/sandbox-fields.json";
    {
        std::ofstream out(path, std::ios::trunc);
        // Product a gives its price and consumable the wrong type and has no purchase key, so it
        // must come out as 0.0, false and "purchased". Product b gives valid values, which must
        // come through unchanged.
        out << R"({"products": [{"productIdentifier": "a", "title": "A", "price": "free", "consumable": 1},
                                {"productIdentifier": "b", "price": 2.5, "consumable": true, "purchase": "deferred"}]})";
    }
    Vex::LinuxStoreCatalog catalog;
    ASSERT_TRUE(catalog.Read(path));
    const Vex::LinuxStoreProduct* a = catalog.Find("a");
    const Vex::LinuxStoreProduct* b = catalog.Find("b");
    // An assertion that ends the test, because the lines below dereference both pointers.
    ASSERT_TRUE(a && b);
    EXPECT_EQ("A", a->title);
    EXPECT_EQ(0.0, a->price);
    EXPECT_FALSE(a->consumable);
    EXPECT_EQ("purchased", a->outcome);
    EXPECT_EQ(2.5, b->price);
    EXPECT_TRUE(b->consumable);
    EXPECT_EQ("deferred", b->outcome);
    EXPECT_EQ(nullptr, catalog.Find("c"));
    EXPECT_FALSE(catalog.Read(path + ".missing"));
    std::remove(path.c_str());
}

TEST(SandboxCatalog, FormatsPricesForTheirLocale)
{
    // The expected strings are UTF-8 bytes, with a no-break space before a trailing euro sign. The
    // pound string is split in two because the escape \xA3 would otherwise take the digit 1 after
    // it as part of itself. An empty currency falls back to the locale's own: 3 in fr_FR is shown
    // in euros.
    const struct {
        double price;
        const char* locale;
        const char* currency;
        const char* expected;
    } cases[] = {
        {0.99, "en_US", "USD", "$0.99"},
        {1234.5, "de_DE", "EUR", "1.234,50\xC2\xA0\xE2\x82\xAC"},
        {1234.5, "en_GB", "GBP", "\xC2\xA3" "1,234.50"},
        {120, "ja_JP", "JPY", "\xEF\xBF\xA5" "120"},
        {3, "fr_FR", "", "3,00\xC2\xA0\xE2\x82\xAC"},
        {3, "en_US", "EUR", "\xE2\x82\xAC" "3.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Vex::LinuxLocalizedPrice(c.price, c.locale, c.currency)) << c.locale;
    }
}

} // namespace
