// Effect categories and effect names: an effect string is a category, a
// period and a name ("filter.blur", "filter.custom.wave").
#pragma once

#include <string>

namespace Vex {

namespace ShaderTypes {

enum Category {
    kCategoryDefault = 0,
    kCategoryFilter,
    kCategoryComposite,
    kCategoryGenerator,

    kNumCategories
};

// "default", "filter", "composite", "generator" for 0..3, null otherwise.
const char* StringForCategory(int category);
// "filter" 1, "composite" 2, "generator" 3; anything else (null too) 0.
Category CategoryForString(const char* name);

} // namespace ShaderTypes

struct ShaderName {
    // Splits at the first period: the text before is the category, the rest
    // the name. Without a period (or for null) the category is 0 and the
    // name empty.
    explicit ShaderName(const char* effect);
    ShaderName(int category, const char* name);

    bool operator==(const ShaderName& other) const { return category == other.category && name == other.name; }

    int category;
    std::string name;
};

} // namespace Vex
