#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

class TiXmlAttribute;
class TiXmlDocument;
class TiXmlNode;

// A read-only view of an XML text as a tree of plain records. The text is parsed
// with TinyXML; every node of the document gets a record with its kind, name,
// text, attributes, first child and next sibling. The records point into the
// document's own strings, which stay valid as long as the document lives.
struct FlatXmlRecordStore;

struct FlatXmlRecord {
    enum Type : int32_t { kOther = 0, kElement = 1, kText = 2 };

    // The document that owns every string of the tree (root record only).
    TiXmlDocument* document = nullptr;
    // kElement, kText, or kOther (comments, declarations, attributes, the root).
    int32_t type = kOther;
    // Element: its tag name. Attribute: the attribute's name.
    const char* name = nullptr;
    // Text node: its text. Attribute: the attribute's value.
    const char* text = nullptr;
    // Element: its first attribute record.
    FlatXmlRecord* attributes = nullptr;
    // Root: the document's first node. Node: its first child. Attribute: the record itself.
    FlatXmlRecord* children = nullptr;
    // Node: its next sibling. Attribute: the next attribute.
    FlatXmlRecord* next = nullptr;

    // Root record only: the document and every record of the tree.
    std::unique_ptr<FlatXmlRecordStore> store;

    FlatXmlRecord();
    ~FlatXmlRecord();
    FlatXmlRecord(const FlatXmlRecord&) = delete;
    FlatXmlRecord& operator=(const FlatXmlRecord&) = delete;
};

using FlatXmlDoc = FlatXmlRecord;
using FlatXmlNode = FlatXmlRecord;
using FlatXmlAttr = FlatXmlRecord;

// Owns the TinyXML document and the records made from it.
struct FlatXmlRecordStore {
    FlatXmlRecordStore();
    ~FlatXmlRecordStore();
    FlatXmlRecordStore(const FlatXmlRecordStore&) = delete;
    FlatXmlRecordStore& operator=(const FlatXmlRecordStore&) = delete;

    FlatXmlRecord* MakeRecord() { return &records.emplace_back(); }

    std::unique_ptr<TiXmlDocument> document;
    std::deque<FlatXmlRecord> records;
};

// Frees the root record itself together with its document and records.
void FlatXmlFree(FlatXmlDoc* root);

struct FlatXmlDocDeleter {
    void operator()(FlatXmlDoc* root) const { FlatXmlFree(root); }
};
using FlatXmlDocPtr = std::unique_ptr<FlatXmlDoc, FlatXmlDocDeleter>;

using FlatXmlString = std::unique_ptr<char[]>;

// Parses text (exactly length characters followed by the terminator) into a new
// tree; null when the length is wrong or the XML is malformed.
FlatXmlDocPtr FlatXmlParse(const char* text, std::size_t length, const char* documentName);

// The record of a node and of all its descendants and following siblings, made in store.
FlatXmlNode* FlatXmlConvertNode(FlatXmlRecordStore& store, const TiXmlNode* node);
// The records of an attribute and the attributes after it, made in store.
FlatXmlAttr* FlatXmlConvertAttributes(FlatXmlRecordStore& store, const TiXmlAttribute* attribute);

// The record's children field; null for a null record.
FlatXmlRecord* FlatXmlChildren(const FlatXmlRecord* record);

// A copy of the value of the first attribute named name (ASCII case ignored), or null.
FlatXmlString FlatXmlGetAttribute(const FlatXmlNode* node, const char* name);
// The first attribute record named name (ASCII case ignored), or null.
FlatXmlAttr* FlatXmlFindAttribute(const FlatXmlNode* node, const char* name);

// A copy of text in a buffer of max(n, length of text) characters and a
// terminator, zero-filled after the text. A null text copies as empty.
FlatXmlString FlatXmlCopyString(const char* text, std::size_t n);
// Releases a string of FlatXmlGetAttribute or FlatXmlCopyString.
void FlatXmlFreeString(FlatXmlString& string);

// Deletes the document and every record of the tree, and clears the root's
// document and children. The root record itself stays (see FlatXmlFree).
void FlatXmlRelease(FlatXmlDoc* root);
