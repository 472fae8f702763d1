/*
 * Tests the flat record tree that FlatXmlParse builds over a TinyXML document. The root record
 * returned as FlatXmlDocPtr holds the parsed document, and its children, each element's children
 * and each element's attributes are singly linked lists of records joined by next, in document
 * order. Name and text fields point into the document's own strings, while FlatXmlGetAttribute and
 * FlatXmlCopyString hand out separate strings. Parsing needs the exact length of a terminated text
 * and answers null on any error; records can also be built from a TinyXML node into a caller's
 * FlatXmlRecordStore.
 */
#include "analysis/FlatXmlTree.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cstring>
#include <string>

namespace {

// Passes the exact length, which FlatXmlParse requires; the name becomes the document's value.
FlatXmlDocPtr Parse(const std::string& text, const char* name = "doc") {
    return FlatXmlParse(text.c_str(), text.size(), name);
}

TEST(FlatXml, DeclarationElementAttributesAndText) {
    const std::string text = "<?xml version=\"1.0\" ?><band name=\"Low\" Gain=\"-3.5\">shelf</band>";
    FlatXmlDocPtr root = Parse(text);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->document, nullptr);
    // Only the root record carries the document; element records have a null document.
    EXPECT_EQ(root->type, FlatXmlRecord::kOther);

    // The declaration is kept as a kOther record with no name, text or children.
    const FlatXmlNode* declaration = FlatXmlChildren(root.get());
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(declaration->type, FlatXmlRecord::kOther);
    EXPECT_EQ(declaration->name, nullptr);
    EXPECT_EQ(declaration->text, nullptr);
    EXPECT_EQ(declaration->children, nullptr);

    const FlatXmlNode* band = declaration->next;
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->type, FlatXmlRecord::kElement);
    EXPECT_STREQ(band->name, "band");
    EXPECT_EQ(band->text, nullptr);
    EXPECT_EQ(band->next, nullptr);
    EXPECT_EQ(band->document, nullptr);

    const FlatXmlAttr* first = band->attributes;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->type, FlatXmlRecord::kOther);
    EXPECT_STREQ(first->name, "name");
    EXPECT_STREQ(first->text, "Low");
    // Each attribute record's children field points back to the record itself.
    EXPECT_EQ(first->children, first);
    const FlatXmlAttr* second = first->next;
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->name, "Gain");
    EXPECT_STREQ(second->text, "-3.5");
    EXPECT_EQ(second->children, second);
    EXPECT_EQ(second->next, nullptr);

    const FlatXmlNode* text1 = FlatXmlChildren(band);
    ASSERT_NE(text1, nullptr);
    EXPECT_EQ(text1->type, FlatXmlRecord::kText);
    EXPECT_STREQ(text1->text, "shelf");
    EXPECT_EQ(text1->name, nullptr);
    EXPECT_EQ(text1->next, nullptr);
    EXPECT_EQ(text1->children, nullptr);

    // The strings are the document's own.
    EXPECT_EQ(band->name, root->document->RootElement()->Value());
    EXPECT_STREQ(root->document->Value(), "doc");
}

TEST(FlatXml, NestingCommentsAndSiblingsInDocumentOrder) {
    // A null name leaves the document's value empty, and the comment stays in the list as a kOther
    // record.
    FlatXmlDocPtr root = Parse("<a><!-- note --><b x='1'/><c><d/>tail</c></a><e/>", nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->document->Value(), "");
    const FlatXmlNode* a = FlatXmlChildren(root.get());
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "a");
    ASSERT_NE(a->next, nullptr);
    EXPECT_STREQ(a->next->name, "e");
    const FlatXmlNode* comment = a->children;
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->type, FlatXmlRecord::kOther);
    const FlatXmlNode* b = comment->next;
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "b");
    EXPECT_EQ(b->children, nullptr);
    const FlatXmlNode* c = b->next;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->attributes, nullptr);
    ASSERT_NE(c->children, nullptr);
    EXPECT_STREQ(c->children->name, "d");
    ASSERT_NE(c->children->next, nullptr);
    EXPECT_STREQ(c->children->next->text, "tail");
    EXPECT_EQ(c->next, nullptr);
    // A null parent has no children.
    EXPECT_EQ(FlatXmlChildren(nullptr), nullptr);
}

TEST(FlatXml, AttributeLookUpIgnoresCase) {
    // "name" and "NAME" differ only in case, so a case-blind look-up must pick the first in
    // document order.
    FlatXmlDocPtr root = Parse("<p name=\"first\" NAME=\"second\" Freq=\"1000\" mixed-Case_9=\"x\"/>");
    ASSERT_NE(root, nullptr);
    const FlatXmlNode* p = FlatXmlChildren(root.get());
    ASSERT_NE(p, nullptr);

    FlatXmlString value = FlatXmlGetAttribute(p, "NAME");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value.get(), "first");
    // FlatXmlFreeString clears the caller's handle as well as freeing it.
    FlatXmlFreeString(value);
    EXPECT_EQ(value, nullptr);

    value = FlatXmlGetAttribute(p, "freq");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value.get(), "1000");
    // The text is copied, so it outlives the tree, unlike the record's own text pointer.
    EXPECT_NE(value.get(), FlatXmlFindAttribute(p, "freq")->text); // a copy

    EXPECT_STREQ(FlatXmlFindAttribute(p, "MIXED-case_9")->text, "x");
    // Names must match whole: a prefix such as "fre" finds nothing.
    EXPECT_EQ(FlatXmlFindAttribute(p, "mixed-case_"), nullptr);
    EXPECT_EQ(FlatXmlFindAttribute(p, "fre"), nullptr);
    EXPECT_EQ(FlatXmlFindAttribute(p, ""), nullptr);
    EXPECT_EQ(FlatXmlFindAttribute(p, nullptr), nullptr);
    EXPECT_EQ(FlatXmlFindAttribute(nullptr, "name"), nullptr);
    EXPECT_EQ(FlatXmlGetAttribute(p, "missing"), nullptr);
    EXPECT_EQ(FlatXmlGetAttribute(nullptr, "name"), nullptr);
}

// The length must equal the text's length up to its terminator: "<a/>" is 4 bytes, so 3 cuts the
// text and 5, 9 or the largest size reach past the NUL.
TEST(FlatXml, LengthMustBeExact) {
    const char text[] = "<a/>\0<b/>";
    EXPECT_NE(FlatXmlParse(text, 4, "d"), nullptr);
    EXPECT_EQ(FlatXmlParse(text, 3, "d"), nullptr); // text is longer
    EXPECT_EQ(FlatXmlParse(text, 5, "d"), nullptr); // shorter: never read past its terminator
    EXPECT_EQ(FlatXmlParse(text, 9, "d"), nullptr);
    EXPECT_EQ(FlatXmlParse(text, static_cast<std::size_t>(-1), "d"), nullptr);
    EXPECT_EQ(FlatXmlParse(nullptr, 0, "d"), nullptr);
    EXPECT_EQ(FlatXmlParse("", 0, "d"), nullptr); // an empty document is an error
}

TEST(FlatXml, MalformedTextGivesNull) {
    // In order: unclosed, mismatched, misnested, duplicate attribute, unterminated quote,
    // unterminated end tag.
    for (const char* text : {"<a>", "<a></b>", "<a><b></a>", "<a x='1' x='2'/>", "<a x='1/>", "<a>x</a"}) {
        EXPECT_EQ(FlatXmlParse(text, std::strlen(text), "d"), nullptr) << text;
    }
}

// A UTF-8 text that ends inside a multi-byte sequence: the parser never reads what lies after the
// terminator (here the rest of an element that would complete the document).
TEST(FlatXml, ATextCutShortInsideACharacterEndsAtItsTerminator) {
    const std::string head = "<?xml version='1.0' encoding='UTF-8'?><a>t";
    for (const char lead : {'\xC9', '\xE2', '\xF0'}) {
        // 0xC9, 0xE2 and 0xF0 start two-, three- and four-byte sequences, so each text ends
        // mid-character.
        std::string buffer = head + lead;
        const std::size_t length = buffer.size();
        // The bytes after the NUL would close the element if the parser read on.
        buffer += std::string(1, '\0') + "x</a>";
        EXPECT_EQ(FlatXmlParse(buffer.c_str(), length, "d"), nullptr)
            << "lead byte " << int(static_cast<unsigned char>(lead));
    }
}

TEST(FlatXml, HundredThousandSiblings) {
    constexpr int kCount = 100000;
    std::string text = "<r>";
    for (int i = 0; i < kCount; ++i) text += "<s/>";
    text += "</r>";
    FlatXmlDocPtr root = Parse(text);
    ASSERT_NE(root, nullptr);
    int count = 0;
    // root->children is the r element; its 100000 children are walked through next.
    for (const FlatXmlNode* n = FlatXmlChildren(root->children); n != nullptr; n = n->next) {
        ASSERT_STREQ(n->name, "s");
        ++count;
    }
    EXPECT_EQ(count, kCount);
}

TEST(FlatXml, CopyStringPadsWithZeros) {
    // The copy is zero-padded to at least one byte past the requested size: "abc" with 6 gives
    // seven bytes.
    FlatXmlString s = FlatXmlCopyString("abc", 6);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::memcmp(s.get(), "abc\0\0\0\0", 7), 0);
    // A size shorter than the text never truncates it.
    s = FlatXmlCopyString("abcdef", 2);
    EXPECT_STREQ(s.get(), "abcdef");
    // A null source gives zeros only.
    s = FlatXmlCopyString(nullptr, 3);
    EXPECT_EQ(std::memcmp(s.get(), "\0\0\0\0", 4), 0);
}

TEST(FlatXml, ReleaseClearsTheRootAndFreeEndsIt) {
    FlatXmlDocPtr root = Parse("<a b='c'><d/></a>");
    ASSERT_NE(root, nullptr);
    // Release drops the document and children but keeps the root record itself.
    FlatXmlRelease(root.get());
    EXPECT_EQ(root->document, nullptr);
    EXPECT_EQ(root->children, nullptr);
    FlatXmlRelease(root.get()); // twice is harmless
    FlatXmlRelease(nullptr);
    // FlatXmlFree takes the released record; null is accepted.
    FlatXmlFree(root.release());
    FlatXmlFree(nullptr);
}

TEST(FlatXml, ConvertNodeOnItsOwnStore) {
    TiXmlDocument doc;
    doc.Parse("<a k='v'><b/></a>");
    ASSERT_FALSE(doc.Error());
    FlatXmlRecordStore store;
    // Null input adds nothing to the store.
    EXPECT_EQ(FlatXmlConvertNode(store, nullptr), nullptr);
    EXPECT_EQ(FlatXmlConvertAttributes(store, nullptr), nullptr);
    const FlatXmlNode* a = FlatXmlConvertNode(store, doc.FirstChild());
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->attributes->text, "v");
    EXPECT_STREQ(a->children->name, "b");
    // Three records: element a, its attribute k and element b.
    EXPECT_EQ(store.records.size(), 3u);
}

} // namespace
