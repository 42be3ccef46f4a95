/*
 * Builds PDF 1.4 files from shared objects: each object writes its own syntax, and arrays,
 * dictionaries and streams recurse into their children. Indirect objects come from a document list
 * whose order fixes their numbers. Writing must go header, objects, trailer: WritePDFObjects
 * records each object's start offset, and WritePDFTrailer turns those offsets into the
 * cross-reference table. The trailer names object 1 as the root, so the catalog must be added
 * first.
 */
#include "imaging/core/metadata/QkPDFObjects.h"

#include <cstdio>
#include <string_view>

#include "platform/core/Streams.h"

namespace {

constexpr std::string_view nameDelimiters = "#()<>[]{}/%";

std::string HexEscape(uint8_t byte)
{
    // "#", two hexadecimal digits and the terminating NUL fill exactly four bytes.
    char text[4];
    std::snprintf(text, sizeof text, "#%02X", byte);
    return text;
}

std::string EscapedString(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '(': out += "\\("; break;
        case ')': out += "\\)"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

std::string EscapedName(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<uint8_t>(c);
        // Bytes outside "!" .. "~" and the delimiters become "#XX", e.g. "A B" is written "A#20B".
        if (byte < 33 || byte > 126 || nameDelimiters.find(c) != std::string_view::npos)
            out += HexEscape(byte);
        else
            out += c;
    }
    return out;
}

std::string FixedNumber(double value)
{
    // Large enough for the widest double in "%.5f", which can have more than 300 integer digits.
    char text[400];
    std::snprintf(text, sizeof text, "%.5f", value);
    std::string out(text);
    // Trims trailing zeros and then a bare point: 12.50000 gives "12.5" and 100.00000 gives "100".
    // -0.000001 rounds to "-0.00000", which ends as "-0" and is mapped to "0".
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.')
        out.pop_back();
    return out == "-0" ? "0" : out;
}

std::string Reference(int32_t number) { return std::to_string(number) + " 0 R"; }

} // namespace

void WritePDFText(TStream& stream, const std::string& text) { stream.WriteBuffer(text.data(), int64_t(text.size())); }

void WritePDFLine(TStream& stream, const std::string& text) { WritePDFText(stream, text + "\n"); }

void TQkPDFObject::WriteToStream(TStream& stream)
{
    // Objects held inside containers get an Offset here too; WritePDFObjects overwrites it for the
    // list's own objects.
    Offset = stream.Position();
    WriteSyntax(stream);
}

void TQkPDFRefObject::WriteSyntax(TStream& stream)
{
    WritePDFText(stream, std::to_string(Number) + " " + std::to_string(Generation) + " R");
}

void TQkPDFBooleanObject::WriteSyntax(TStream& stream) { WritePDFText(stream, Value ? "true" : "false"); }

void TQkPDFNumericObject::WriteSyntax(TStream& stream) { WritePDFText(stream, FixedNumber(Value)); }

void TQkPDFStringObject::WriteSyntax(TStream& stream) { WritePDFText(stream, "(" + EscapedString(Value) + ")"); }

void TQkPDFNameObject::WriteSyntax(TStream& stream) { WritePDFText(stream, "/" + EscapedName(Value)); }

void TQkPDFArrayObject::WriteSyntax(TStream& stream)
{
    WritePDFText(stream, "[");
    for (const auto& item : Items) {
        // Each item is written inline, so an indirect object appears only through a
        // TQkPDFRefObject item.
        item->WriteToStream(stream);
        WritePDFText(stream, " ");
    }
    WritePDFText(stream, "]");
}

void TQkPDFDictionaryObject::Set(const std::string& key, TQkPDFObjectPtr value)
{
    // A linear search keeps insertion order, so keys are written in the order they were first set.
    for (auto& entry : entries_)
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    entries_.emplace_back(key, std::move(value));
}

TQkPDFObjectPtr TQkPDFDictionaryObject::Get(const std::string& key) const
{
    for (const auto& entry : entries_)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

void TQkPDFDictionaryObject::WriteSyntax(TStream& stream)
{
    WritePDFText(stream, "<< ");
    for (const auto& [key, value] : entries_) {
        WritePDFText(stream, "/" + EscapedName(key) + " ");
        value->WriteToStream(stream);
        WritePDFText(stream, "\n");
    }
    WritePDFText(stream, ">>");
}

// Setting Length here makes it the dictionary's first key; later Set calls replace it in place.
TQkPDFStreamObject::TQkPDFStreamObject() { Dictionary.Set("Length", std::make_shared<TQkPDFNumericObject>(0)); }

TQkPDFStreamObject::TQkPDFStreamObject(std::vector<uint8_t> data) : TQkPDFStreamObject() { Data = std::move(data); }

void TQkPDFStreamObject::WriteSyntax(TStream& stream)
{
    // Recomputed on every write so that the length matches Data, e.g. 1024 bytes give "/Length
    // 1024".
    Dictionary.Set("Length", std::make_shared<TQkPDFNumericObject>(double(Data.size())));
    Dictionary.WriteToStream(stream);
    WritePDFText(stream, "\nstream\n");
    stream.WriteBuffer(Data.data(), int64_t(Data.size()));
    WritePDFText(stream, "\nendstream");
}

void WritePDFHeader(TStream& stream)
{
    WritePDFLine(stream, "%PDF-1.4");
    WritePDFLine(stream, std::string("%\xC8\xD2\xF0\xFE"));
}

void AddPDFObject(TQkPDFDocument& list, const TQkPDFObjectPtr& object)
{
    list.push_back(object);
    // Numbered after the push, so the first object gets 1, which the trailer's "/Root 1 0 R"
    // relies on.
    object->ObjectNumber = static_cast<int32_t>(list.size());
}

void WritePDFObjects(TStream& stream, const TQkPDFDocument& list)
{
    for (const auto& object : list) {
        const int64_t start = stream.Position();
        WritePDFLine(stream, std::to_string(object->ObjectNumber) + " 0 obj");
        object->WriteToStream(stream);
        WritePDFText(stream, "\n");
        WritePDFLine(stream, "endobj");
        // Replaces the offset recorded by WriteToStream, which lies just after the "obj" line,
        // with the start of the "N 0 obj" line that the cross-reference table must point at.
        object->Offset = start;
    }
}

void WritePDFTrailer(TStream& stream, const TQkPDFDocument& list, const TQkPDFObject& info)
{
    const int64_t crossReference = stream.Position();
    // Counts the free entry for object 0 as well, e.g. 5 objects give "/Size 6".
    const std::string size = std::to_string(list.size() + 1);
    WritePDFLine(stream, "xref");
    WritePDFLine(stream, "0 " + size);
    WritePDFLine(stream, "0000000000 65535 f ");
    for (const auto& object : list) {
        char line[32];
        // Ten digits, a space, five zeros, a space, "n" and a space, plus the LF added by
        // WritePDFLine, make each entry exactly 20 bytes, the fixed width the table format
        // requires.
        std::snprintf(line, sizeof line, "%010lld 00000 n ", static_cast<long long>(object->Offset));
        WritePDFLine(stream, line);
    }
    for (const std::string& line : {std::string("trailer"), "<< /Size " + size, std::string("/Root 1 0 R"),
                                    "/Info " + Reference(info.ObjectNumber), std::string(">>"),
                                    std::string("startxref"), std::to_string(crossReference), std::string("%%EOF")})
        WritePDFLine(stream, line);
}

std::shared_ptr<TQkPDFDictionaryObject> CreatePDFCatalog(TQkPDFDocument& list)
{
    auto catalog = std::make_shared<TQkPDFDictionaryObject>();
    catalog->Set("Type", std::make_shared<TQkPDFNameObject>("Catalog"));
    AddPDFObject(list, catalog);
    return catalog;
}

std::shared_ptr<TQkPDFDictionaryObject>
CreatePDFPages(TQkPDFDocument& list, const std::vector<std::shared_ptr<TQkPDFDictionaryObject>>& pages)
{
    auto tree = std::make_shared<TQkPDFDictionaryObject>();
    // Added before linking, so tree->ObjectNumber is already set when the pages' Parent references
    // are made. The pages must already be in the list to have their own numbers.
    AddPDFObject(list, tree);
    tree->Set("Type", std::make_shared<TQkPDFNameObject>("Pages"));
    auto kids = std::make_shared<TQkPDFArrayObject>();
    for (const auto& page : pages) {
        page->Set("Parent", std::make_shared<TQkPDFRefObject>(tree->ObjectNumber, 0));
        kids->Items.push_back(std::make_shared<TQkPDFRefObject>(page->ObjectNumber, 0));
    }
    tree->Set("Kids", kids);
    tree->Set("Count", std::make_shared<TQkPDFNumericObject>(double(pages.size())));
    // The catalog is taken to be the list's first object; if that object is not a dictionary, no
    // Pages link is set.
    if (auto* catalog = list.empty() ? nullptr : dynamic_cast<TQkPDFDictionaryObject*>(list.front().get()))
        catalog->Set("Pages", std::make_shared<TQkPDFRefObject>(tree->ObjectNumber, 0));
    return tree;
}

std::shared_ptr<TQkPDFDictionaryObject> CreatePDFPage(TQkPDFDocument& list,
                                                      std::vector<std::shared_ptr<TQkPDFDictionaryObject>>& pages,
                                                      const TQkPDFObject* resources, int32_t contents,
                                                      std::shared_ptr<TQkPDFArrayObject> mediaBox)
{
    auto page = std::make_shared<TQkPDFDictionaryObject>();
    page->Set("Type", std::make_shared<TQkPDFNameObject>("Page"));
    if (resources != nullptr)
        page->Set("Resources", std::make_shared<TQkPDFRefObject>(resources->ObjectNumber, 0));
    page->Set("MediaBox", std::move(mediaBox));
    page->Set("Contents", std::make_shared<TQkPDFRefObject>(contents, 0));
    // The page is numbered only here, after its entries are set, since none of them refers to the
    // page itself.
    AddPDFObject(list, page);
    pages.push_back(page);
    return page;
}
