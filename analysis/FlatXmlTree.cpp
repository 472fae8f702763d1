/*
 * Builds a read-only record tree from TinyXML. FlatXmlParse checks the length, parses a
 * zero-padded copy and then has FlatXmlConvertNode mirror every node, with its attributes, into
 * records. The records are created in a store that also owns the document. They sit in a deque,
 * whose growth at the back never moves existing elements, so the links between records stay valid
 * while more are added. The root record owns the store: FlatXmlRelease drops the store, and
 * FlatXmlFree also deletes the root.
 */
#include "analysis/FlatXmlTree.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Defined here, where FlatXmlRecordStore is complete, so the unique_ptr member can be destroyed.
FlatXmlRecord::FlatXmlRecord() = default;
FlatXmlRecord::~FlatXmlRecord() = default;

FlatXmlRecordStore::FlatXmlRecordStore() = default;
FlatXmlRecordStore::~FlatXmlRecordStore() = default;

namespace {

// TinyXML steps over a UTF-8 sequence whole, also one that the text cuts short at its end, and then
// reads on past the terminator. It parses a copy followed by as many more zero bytes as a sequence
// can be long.
constexpr std::size_t kParsePadding = 4;

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A string matches only if both strings end together, so "ab" does not match "abc".
bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
    }
    return *a == *b;
}

// The record of one node without its children and siblings.
FlatXmlRecord* MakeNodeRecord(FlatXmlRecordStore& store, const TiXmlNode* node) {
    // Comments, declarations and other nodes keep type kOther and get only their links.
    FlatXmlRecord* record = store.MakeRecord();
    if (const TiXmlElement* element = node->ToElement()) {
        record->type = FlatXmlRecord::kElement;
        record->name = element->Value();
        record->attributes = FlatXmlConvertAttributes(store, element->FirstAttribute());
    } else if (const TiXmlText* text = node->ToText()) {
        record->type = FlatXmlRecord::kText;
        record->text = text->Value();
    }
    return record;
}

} // namespace

FlatXmlAttr* FlatXmlConvertAttributes(FlatXmlRecordStore& store, const TiXmlAttribute* attribute) {
    FlatXmlAttr* head = nullptr;
    // link always points at the next field to fill, either head or the previous record's next, so
    // records join in document order without a special case for the first one.
    FlatXmlAttr** link = &head;
    for (; attribute != nullptr; attribute = attribute->Next()) {
        FlatXmlAttr* record = store.MakeRecord();
        record->name = attribute->Name();
        record->text = attribute->Value();
        // An attribute is its own children, so FlatXmlChildren on an attribute returns the
        // attribute itself and never null.
        record->children = record;
        *link = record;
        link = &record->next;
    }
    return head;
}

// Converts with an explicit work list, so neither long sibling
// chains nor deep nesting grow the call stack.
FlatXmlNode* FlatXmlConvertNode(FlatXmlRecordStore& store, const TiXmlNode* node) {
    struct Pending {
        FlatXmlNode* parent;
        const TiXmlNode* firstChild;
    };
    // An explicit stack of children chains that still need converting; each entry sets only its
    // own parent's children field, so the order of popping does not change the links.
    std::vector<Pending> pending;
    auto convertChain = [&](const TiXmlNode* first) {
        FlatXmlNode* head = nullptr;
        FlatXmlNode** link = &head;
        for (const TiXmlNode* n = first; n != nullptr; n = n->NextSibling()) {
            FlatXmlNode* record = MakeNodeRecord(store, n);
            *link = record;
            link = &record->next;
            // A child chain is only queued here and converted later, once this sibling chain is
            // complete.
            if (const TiXmlNode* child = n->FirstChild()) pending.push_back({record, child});
        }
        return head;
    };
    FlatXmlNode* head = convertChain(node);
    while (!pending.empty()) {
        // The entry is copied before pop_back, because a reference to the back element would
        // dangle after the pop.
        const Pending p = pending.back();
        pending.pop_back();
        p.parent->children = convertChain(p.firstChild);
    }
    return head;
}

FlatXmlDocPtr FlatXmlParse(const char* text, std::size_t length, const char* documentName) {
    // The text must be exactly length characters long; never read past its terminator.
    if (text == nullptr || length == static_cast<std::size_t>(-1) || strnlen(text, length + 1) != length) {
        return nullptr;
    }
    auto store = std::make_unique<FlatXmlRecordStore>();
    store->document = std::make_unique<TiXmlDocument>(documentName != nullptr ? documentName : "");
    std::string padded(text, length);
    // c_str adds one more terminator after the padding zeros.
    padded.append(kParsePadding, '\0');
    store->document->Parse(padded.c_str());
    // On a parse error the local store frees the document, and the caller receives null.
    if (store->document->Error()) return nullptr;

    // The root is released into a FlatXmlDocPtr, so its deleter FlatXmlFree destroys it.
    FlatXmlDocPtr root(std::make_unique<FlatXmlDoc>().release());
    root->document = store->document.get();
    root->children = FlatXmlConvertNode(*store, store->document->FirstChild());
    // The store is moved last, after the document pointer and the children are taken from it;
    // those pointers stay valid because the store's objects do not move.
    root->store = std::move(store);
    return root;
}

FlatXmlRecord* FlatXmlChildren(const FlatXmlRecord* record) {
    return record != nullptr ? record->children : nullptr;
}

FlatXmlAttr* FlatXmlFindAttribute(const FlatXmlNode* node, const char* name) {
    if (node == nullptr || name == nullptr || *name == '\0') return nullptr;
    for (FlatXmlAttr* a = node->attributes; a != nullptr; a = a->next) {
        if (a->name != nullptr && EqualIgnoringCase(a->name, name)) return a;
    }
    return nullptr;
}

FlatXmlString FlatXmlGetAttribute(const FlatXmlNode* node, const char* name) {
    const FlatXmlAttr* attribute = FlatXmlFindAttribute(node, name);
    if (attribute == nullptr) return nullptr;
    return FlatXmlCopyString(attribute->text, 0);
}

FlatXmlString FlatXmlCopyString(const char* text, std::size_t n) {
    const std::size_t textLength = text != nullptr ? std::strlen(text) : 0;
    // With n = 8 and text "abc", the buffer holds 9 chars: "abc" followed by six zeros, because
    // make_unique<char[]> value-initialises every element.
    const std::size_t length = std::max(n, textLength);
    FlatXmlString copy = std::make_unique<char[]>(length + 1); // zero-filled
    if (textLength != 0) std::memcpy(copy.get(), text, textLength);
    return copy;
}

void FlatXmlFreeString(FlatXmlString& string) {
    string.reset();
}

void FlatXmlRelease(FlatXmlDoc* root) {
    if (root == nullptr) return;
    // The raw pointers are cleared before the store goes, so the root never points into freed
    // memory.
    root->document = nullptr;
    root->children = nullptr;
    root->store.reset();
}

void FlatXmlFree(FlatXmlDoc* root) {
    // Ownership is taken first, so the root is deleted when this scope ends; a null root deletes
    // nothing.
    std::unique_ptr<FlatXmlDoc> owned(root);
    FlatXmlRelease(owned.get());
}
