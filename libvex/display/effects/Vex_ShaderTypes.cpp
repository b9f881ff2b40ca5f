/*
 * Splits effect strings into a category number and a name, and turns category numbers back into
 * words. The word table is indexed by the Category enum, so the two must keep the same order.
 */
#include "Vex_ShaderTypes.h"

#include <cstring>

namespace Vex {

namespace ShaderTypes {

namespace {
const char* const kNames[kNumCategories] = {"default", "filter", "composite", "generator"};
}

const char* StringForCategory(int category)
{
    return (category >= 0 && category < kNumCategories) ? kNames[category] : nullptr;
}

Category CategoryForString(const char* name)
{
    if (name) {
        for (int i = kCategoryFilter; i < kNumCategories; ++i) {
            if (std::strcmp(name, kNames[i]) == 0) {
                return (Category)i;
            }
        }
    }
    return kCategoryDefault;
}

} // namespace ShaderTypes

ShaderName::ShaderName(const char* effect) : category(ShaderTypes::kCategoryDefault)
{
    const char* dot = effect ? std::strchr(effect, '.') : nullptr;
    if (!dot) {
        return;
    }
    // Copies just the text before the first period: "filter.custom.wave" gives category 1 and
    // leaves "custom.wave" as the name.
    category = ShaderTypes::CategoryForString(std::string(effect, dot - effect).c_str());
    name = dot + 1;
}

ShaderName::ShaderName(int c, const char* n) : category(c), name(n ? n : "") {}

} // namespace Vex
