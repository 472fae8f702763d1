// Parses arbitrary text into the flat XML tree and walks every record.

#include "analysis/FlatXmlTree.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // TinyXML parses nesting by recursion; keep the depth an input can reach modest.
    if (size > 8192) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The exact length and a wrong one.
    const std::size_t length = std::strlen(text.c_str());
    FlatXmlDocPtr wrong = FlatXmlParse(text.c_str(), length + 1, "fuzz");
    FlatXmlDocPtr root = FlatXmlParse(text.c_str(), length, "fuzz");
    if (!root) return 0;

    std::size_t total = 0;
    std::vector<const FlatXmlNode*> work{FlatXmlChildren(root.get())};
    while (!work.empty()) {
        const FlatXmlNode* node = work.back();
        work.pop_back();
        for (; node != nullptr; node = node->next) {
            total += node->name != nullptr ? std::strlen(node->name) : 0;
            total += node->text != nullptr ? std::strlen(node->text) : 0;
            for (const FlatXmlAttr* a = node->attributes; a != nullptr; a = a->next) {
                FlatXmlString value = FlatXmlGetAttribute(node, a->name);
                total += value ? std::strlen(value.get()) : 0;
                total += FlatXmlFindAttribute(node, "ID") != nullptr ? 1 : 0;
            }
            if (node->children != nullptr) work.push_back(node->children);
        }
    }
    FlatXmlRelease(root.get());
    volatile std::size_t sink = total;
    (void)sink;
    return 0;
}
