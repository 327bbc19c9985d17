#include "browser/elementkinds.h"

namespace ElementKinds {

const std::array<ElementKind, ElementRecord::kindCount> &all() {
    using Kind = ElementRecord::Kind;
    // clang-format off
    static const std::array<ElementKind, ElementRecord::kindCount> table{{
        //  kind             script     report         address list            lines  alt    marks
        {Kind::Anchor,     "a",       "a",           true,  "hyperlinks",    true,  false, true},
        {Kind::Area,       "area",    "area",        true,  "hyperlinks",    false, true,  true},
        {Kind::Image,      "img",     "img",         true,  "images",        true,  true,  true},
        {Kind::InputImage, "input",   "input-image", true,  "images",        false, true,  true},
        {Kind::RoleImage,  "roleimg", "role-img",    false, nullptr,         false, true,  false},
        {Kind::Link,       "link",    "link",        true,  "linked-files",  true,  false, true},
        {Kind::Meta,       "meta",    "meta",        false, "meta",          true,  false, true},
    }};
    // clang-format on
    return table;
}

const ElementKind &of(ElementRecord::Kind kind) {
    return all()[std::size_t(kind)];
}

const ElementKind *fromScriptName(QByteArrayView name) {
    for (const ElementKind &k : all())
        if (name == QByteArrayView(k.scriptName))
            return &k;
    return nullptr;
}

} // namespace ElementKinds
