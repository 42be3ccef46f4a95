// Parsing and formatting of the form-resource text.

#include <cctype>

#include "platform/core/ScopeExit.h"
#include "platform/core/Strings.h"
#include "platform/ui/FormResources.h"

namespace {

// Objects, lists and collections nest by recursion; real forms stay a few
// dozen levels deep, and a bound keeps hostile text from exhausting the stack.
constexpr int MaxNesting = 1000;

// Recursive-descent parser: pos_ indexes text_, line_ counts the newlines skipped, for error
// messages, and depth_ counts nested objects, lists and collections against MaxNesting. Each Parse
// method starts at its token's first non-blank character and leaves pos_ just past what it
// consumed.
class TFormTextParser {
public:
    // Holds only a reference, so the text must outlive the parser; ParseFormText builds and uses
    // it within one expression.
    explicit TFormTextParser(const std::string& text) : text_(text) {}

    TResourceObject ParseRoot()
    {
        TResourceObject root = ParseObject();
        SkipBlanks();
        // Only blanks may follow the root's 'end'; anything else, even a second object, fails.
        if (pos_ < text_.size())
            Fail("text after the last 'end'");
        return root;
    }

private:
    // The line reported is one plus the newlines SkipBlanks has passed so far.
    [[noreturn]] void Fail(const std::string& what) const { throw CreateFmt<EParserError>("Line %d: %s", line_, what); }

    // Counts one level of nesting until the returned guard ends.
    [[nodiscard]] auto EnterLevel()
    {
        // The check comes before the increment, so 1000 is the deepest level reached; the guard
        // restores depth_ both on return and when Fail throws.
        if (depth_ == MaxNesting)
            Fail("nesting deeper than " + std::to_string(MaxNesting) + " levels");
        ++depth_;
        return TScopeExit([this] { --depth_; });
    }

    void SkipBlanks()
    {
        // Every byte up to and including space is blank, control characters and NUL among them;
        // bytes from 0x80 up are not, because of the unsigned cast.
        while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') {
            if (text_[pos_] == '\n')
                ++line_;
            ++pos_;
        }
    }

    // Since NUL counts as blank, '\0' comes back only at the end of text, and it matches no token
    // start, so callers fail with their own message.
    char Peek()
    {
        SkipBlanks();
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }

    void Expect(char c)
    {
        if (Peek() != c)
            Fail(std::string("'") + c + "' expected");
        ++pos_;
    }

    // Dots are identifier characters, so a dotted property path reads as one identifier.
    static bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

    std::string Identifier()
    {
        SkipBlanks();
        size_t start = pos_;
        // The first character must be a letter or underscore; later ones may also be digits or
        // dots.
        if (pos_ >= text_.size() || !(std::isalpha(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            Fail("identifier expected");
        while (pos_ < text_.size() && IsIdentChar(text_[pos_]))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    bool AtKeyword(const char* word)
    {
        SkipBlanks();
        size_t n = std::char_traits<char>::length(word);
        // Matches only a whole word: 'end' does not match 'endX', because the next character must
        // not be an identifier character.
        return text_.compare(pos_, n, word) == 0 && (pos_ + n >= text_.size() || !IsIdentChar(text_[pos_ + n]));
    }

    TResourceObject ParseObject()
    {
        if (!AtKeyword("object"))
            Fail("'object' expected");
        const auto level = EnterLevel();
        // Consumes the 'object' keyword that AtKeyword only looked at.
        Identifier();
        TResourceObject object;
        // 'object Button1: TButton' gives Name Button1 and ClassName TButton; 'object TButton'
        // gives only the class.
        std::string first = Identifier();
        if (Peek() == ':') {
            ++pos_;
            object.Name = first;
            object.ClassName = Identifier();
        } else {
            object.ClassName = first;
        }
        for (;;) {
            // 'object' is tested before falling through to a property, so children and properties
            // may interleave; at the end of text ParseProperty's Identifier fails, which reports a
            // missing 'end'.
            if (AtKeyword("end")) {
                Identifier();
                return object;
            }
            if (AtKeyword("object")) {
                object.Children.push_back(ParseObject());
                continue;
            }
            object.Properties.push_back(ParseProperty());
        }
    }

    TResourceProperty ParseProperty()
    {
        TResourceProperty prop;
        prop.Path = Identifier();
        Expect('=');
        prop.Value = ParseValue();
        return prop;
    }

    TResourceValue ParseValue()
    {
        char c = Peek();
        if (c == '\'' || c == '#')
            return ParseString();
        if (c == '[')
            return ParseSet();
        if (c == '(')
            return ParseList();
        if (c == '<')
            return ParseCollection();
        if (c == '{')
            return ParseBinary();
        // A leading '-', a '$' or a digit starts a number; a leading '+' does not.
        if (c == '-' || c == '$' || std::isdigit(static_cast<unsigned char>(c)))
            return ParseNumber();
        // Any other bare word is kept as an unparsed Ident value.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            TResourceValue value;
            value.Kind = TResourceValue::Ident;
            value.Text = Identifier();
            return value;
        }
        // Fail never returns, so no value is needed after it.
        Fail("value expected");
    }

    // 'quoted' and #code pieces, joined directly or with "+".
    TResourceValue ParseString()
    {
        TResourceValue value;
        value.Kind = TResourceValue::String;
        for (bool first = true;; first = false) {
            // Only the first piece may follow blanks; later pieces start exactly at pos_, which
            // the previous step left on a quote, '#' or '+'.
            char c = first ? Peek() : text_[pos_];
            if (c == '\'') {
                ++pos_;
                for (;;) {
                    // Strings may not span lines; a newline or the end of text before the closing
                    // quote fails.
                    if (pos_ >= text_.size() || text_[pos_] == '\n')
                        Fail("unterminated string");
                    if (text_[pos_] == '\'') {
                        // A doubled quote inside quotes is one literal quote: 'it''s' reads as
                        // it's.
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                            value.Text += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    value.Text += text_[pos_++];
                }
            } else if (c == '#') {
                ++pos_;
                size_t start = pos_;
                while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
                    ++pos_;
                if (start == pos_)
                    Fail("character code expected");
                // Digit by digit, so that any run of digits stays a parser error.
                int64_t code = 0;
                // The bound is checked after every digit, so code cannot overflow: #1114112 fails
                // at its last digit, while #00065 reads as 65.
                for (size_t i = start; i < pos_; ++i) {
                    code = code * 10 + (text_[i] - '0');
                    if (code > 0x10FFFF)
                        Fail("character code out of range");
                }
                value.Text += Utf8Encode(static_cast<char32_t>(code));
            } else if (c == '+') {
                ++pos_;
                // After blanks, a '+' must be followed by another quoted or # piece; a trailing
                // '+' fails.
                if (Peek() != '\'' && Peek() != '#')
                    Fail("string expected after '+'");
                continue;
            } else {
                return value;
            }
            // Pieces join when they touch ('a'#13'b') or across a "+";
            // strings on separate lines are separate list items.
            if (!StringContinues())
                return value;
        }
    }

    bool StringContinues()
    {
        // A piece touching the previous one joins directly; otherwise the lookahead for '+' skips
        // blanks, and when none is found pos_ and line_ are restored so the next list item starts
        // fresh.
        if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#'))
            return true;
        size_t save = pos_;
        int line = line_;
        if (Peek() == '+')
            return true;
        pos_ = save;
        line_ = line;
        return false;
    }

    TResourceValue ParseNumber()
    {
        SkipBlanks();
        size_t start = pos_;
        // ParseValue already made sure pos_ is in range; only one leading '-' is taken.
        if (text_[pos_] == '-')
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '$') {
            ++pos_;
            while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_])))
                ++pos_;
        } else {
            // Takes digits, dots and E or e, and a sign only right after an E, so 1.5E-3 is one
            // token; the loose scan leaves malformed tokens to the conversions below.
            while (pos_ < text_.size() &&
                   (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.' || text_[pos_] == 'E' ||
                    text_[pos_] == 'e' ||
                    ((text_[pos_] == '-' || text_[pos_] == '+') && (text_[pos_ - 1] == 'E' || text_[pos_ - 1] == 'e'))))
                ++pos_;
        }
        std::string token = text_.substr(start, pos_ - start);
        TResourceValue value;
        int64_t integer = 0;
        double real = 0;
        // Integer conversion is tried first and float second; a token that neither accepts fails
        // with the token in the message.
        if (TryStrToInt64(token, integer)) {
            value.Int = integer;
        } else if (TryStrToFloat(token, real)) {
            value.Kind = TResourceValue::Float;
            value.Real = real;
        } else {
            Fail("invalid number '" + token + "'");
        }
        return value;
    }

    TResourceValue ParseSet()
    {
        Expect('[');
        TResourceValue value;
        value.Kind = TResourceValue::Set;
        // The empty set [] is allowed; otherwise identifiers are separated by commas, and a
        // trailing comma fails in Identifier.
        if (Peek() == ']') {
            ++pos_;
            return value;
        }
        for (;;) {
            value.Elements.push_back(Identifier());
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            Expect(']');
            return value;
        }
    }

    TResourceValue ParseList()
    {
        Expect('(');
        const auto level = EnterLevel();
        TResourceValue value;
        value.Kind = TResourceValue::List;
        // Items follow each other with no separators; at the end of text Peek gives '\0', which
        // the check below reports as a missing ')'.
        while (Peek() != ')') {
            if (pos_ >= text_.size())
                Fail("')' expected");
            value.Items.push_back(ParseValue());
        }
        // Consumes the ')' that Peek stopped on.
        ++pos_;
        return value;
    }

    TResourceValue ParseCollection()
    {
        Expect('<');
        const auto level = EnterLevel();
        TResourceValue value;
        value.Kind = TResourceValue::Collection;
        while (Peek() != '>') {
            // At the end of text Peek gives '\0' rather than '>', so this check fails with 'item'
            // expected.
            if (!AtKeyword("item"))
                Fail("'item' expected");
            // Consumes the 'item' keyword.
            Identifier();
            TResourceItem item;
            while (!AtKeyword("end")) {
                if (pos_ >= text_.size())
                    Fail("'end' expected");
                item.Properties.push_back(ParseProperty());
            }
            // Consumes the 'end' keyword of the item.
            Identifier();
            value.CollectionItems.push_back(std::move(item));
        }
        ++pos_;
        return value;
    }

    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Returns -1 for a non-hex character, so that ParseBinary can name the character in its
        // error.
        return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
    }

    // Pairs of hex digits, any blanks and line breaks between them.
    TResourceValue ParseBinary()
    {
        Expect('{');
        TResourceValue value;
        value.Kind = TResourceValue::Binary;
        int high = -1;
        for (;;) {
            const char c = Peek();
            if (c == '}')
                break;
            // Peek gives '\0' only at the end of text, because a NUL in the text counts as blank.
            if (pos_ >= text_.size())
                Fail("'}' expected");
            const int digit = HexDigit(c);
            if (digit < 0)
                Fail(std::string("invalid binary value character '") + c + "'");
            ++pos_;
            // Digits pair up across blanks: {0A 1 B} gives the bytes 0x0A and 0x1B.
            if (high < 0) {
                high = digit;
            } else {
                value.Bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
                high = -1;
            }
        }
        if (high >= 0)
            Fail("odd number of hex digits in a binary value");
        ++pos_;
        return value;
    }

    const std::string& text_;
    size_t pos_ = 0;
    int line_ = 1;
    int depth_ = 0;
};

// ---- Formatting ----------------------------------------------------------------------

std::string QuoteString(const std::string& text)
{
    // The loop would emit nothing for an empty text, so an empty string is written as the quotes
    // alone.
    if (text.empty())
        return "''";
    std::string out;
    bool quoted = false;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // Bytes below space are written as #codes, closing and reopening quotes around them: a,
        // newline, b becomes 'a'#10'b'.
        if (u < ' ') {
            if (quoted)
                out += '\'';
            quoted = false;
            out += '#' + std::to_string(u);
            continue;
        }
        if (!quoted)
            out += '\'';
        quoted = true;
        // A quote is doubled, the form ParseString reads back as one quote.
        out += c == '\'' ? std::string("''") : std::string(1, c);
    }
    if (quoted)
        out += '\'';
    return out;
}

// Declared ahead because FormatValue and FormatProperties call each other for collections.
void FormatValue(std::string& out, const TResourceValue& value, const std::string& indent);

// 32 bytes a line, each line indented under the property; the closing brace
// ends the last line.
void FormatBinary(std::string& out, const std::vector<uint8_t>& bytes, const std::string& indent)
{
    constexpr size_t BytesPerLine = 32;
    static const char Digits[] = "0123456789ABCDEF";
    out += '{';
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A line break and indent come before bytes 0, 32, 64 and so on: 40 bytes give one line of
        // 32 and one of 8, and no bytes give {}.
        if (i % BytesPerLine == 0)
            out += '\n' + indent + "  ";
        // Upper-case digits, high nibble first; HexDigit reads either case.
        out += Digits[bytes[i] >> 4];
        out += Digits[bytes[i] & 0xF];
    }
    out += '}';
}

void FormatProperties(std::string& out, const std::vector<TResourceProperty>& props, const std::string& indent)
{
    for (const TResourceProperty& prop : props) {
        out += indent + prop.Path + " = ";
        FormatValue(out, prop.Value, indent);
        out += '\n';
    }
}

void FormatValue(std::string& out, const TResourceValue& value, const std::string& indent)
{
    switch (value.Kind) {
    case TResourceValue::Integer: out += IntToStr(value.Int); break;
    case TResourceValue::Float: out += FloatToStr(value.Real); break;
    case TResourceValue::String: out += QuoteString(value.Text); break;
    case TResourceValue::Ident: out += value.Text; break;
    case TResourceValue::Set: {
        out += '[';
        for (size_t i = 0; i < value.Elements.size(); ++i)
            out += (i ? ", " : "") + value.Elements[i];
        out += ']';
        break;
    }
    case TResourceValue::List:
        out += '(';
        for (const TResourceValue& item : value.Items) {
            // Each item goes on its own line, two spaces deeper; the ')' directly follows the last
            // item, and an empty list is ().
            out += '\n' + indent + "  ";
            FormatValue(out, item, indent + "  ");
        }
        out += ')';
        break;
    case TResourceValue::Collection:
        out += '<';
        for (const TResourceItem& item : value.CollectionItems) {
            // Each item is written as 'item', its properties four spaces deeper, then 'end', the
            // shape ParseCollection reads.
            out += '\n' + indent + "  item\n";
            FormatProperties(out, item.Properties, indent + "    ");
            out += indent + "  end";
        }
        out += '>';
        break;
    case TResourceValue::Binary: FormatBinary(out, value.Bytes, indent); break;
    }
}

void FormatObject(std::string& out, const TResourceObject& object, const std::string& indent)
{
    // Writes 'object Name: Class', or only the class when the object has no name: the two forms
    // ParseObject accepts.
    out += indent + "object " + (object.Name.empty() ? object.ClassName : object.Name + ": " + object.ClassName) + '\n';
    FormatProperties(out, object.Properties, indent + "  ");
    // All properties are written before any child.
    for (const TResourceObject& child : object.Children)
        FormatObject(out, child, indent + "  ");
    out += indent + "end\n";
}

} // namespace

// Throws EParserError, with the line number, on malformed text.
TResourceObject ParseFormText(const std::string& text) { return TFormTextParser(text).ParseRoot(); }

std::string FormatFormText(const TResourceObject& object)
{
    std::string out;
    // Starts with no indent; each level of nesting adds two spaces.
    FormatObject(out, object, "");
    return out;
}
