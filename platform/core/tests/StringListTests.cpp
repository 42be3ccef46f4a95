/*
 * Tests TStringList's behaviour: sorted insertion under each duplicates mode, case-sensitive and
 * -insensitive lookup, comma and delimited text quoting and parsing, name=value pairs, line break
 * kinds, index errors and attached objects, change events batched by BeginUpdate and EndUpdate,
 * Assign's class checks, and files with a byte order mark. Each test builds fresh lists and
 * compares whole contents through Items.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"

#include "StringListItems.h"

#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;

} // namespace

// With the default case-insensitive order, "b" equals "B": dupIgnore drops it, while dupAccept
// places it in front of "B".
TEST(StringList, SortedListsHonourDuplicates)
{
    const struct {
        TDuplicates duplicates;
        Texts expected;
    } cases[] = {
        {dupIgnore, {"a", "B", "c"}},
        {dupAccept, {"a", "b", "B", "c"}}, // an equal string goes before its equals
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(c.duplicates);
        for (const char* s : {"c", "B", "a", "b"})
            list.Add(s);
        EXPECT_EQ(Items(list), c.expected);
    }
    TStringList strict;
    strict.SetSorted(true);
    strict.SetDuplicates(dupError);
    strict.Add("x");
    // "X" equals "x" ignoring case, so dupError raises; placing "y" at a chosen index, or
    // overwriting item 0, also raises on this sorted list although "y" is not yet present.
    EXPECT_THROW(strict.Add("X"), EListError);
    EXPECT_THROW(strict.Insert(0, "y"), EListError);
    EXPECT_THROW(strict.SetStrings(0, "y"), EListError);
}

TEST(StringList, FindAndIndexOfFollowCaseSensitivity)
{
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(dupAccept);
    for (const char* s : {"beta", "Alpha", "delta", "alpha"})
        list.Add(s);
    int32_t index = -1;
    // Find ignores case here; on a miss it sets index to where the string would go, so "charlie"
    // gives 3, between "beta" at 2 and "delta" at 3.
    EXPECT_TRUE(list.Find("ALPHA", index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(list.Find("charlie", index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(list.IndexOf("DELTA"), 4 - 1);
    // Once case counts, "DELTA" no longer matches "delta".
    list.SetCaseSensitive(true); // re-sorts: upper case first
    EXPECT_EQ(Items(list), (Texts{"Alpha", "alpha", "beta", "delta"}));
    EXPECT_EQ(list.IndexOf("DELTA"), -1);

    TStringList plain;
    plain.SetCommaText("x,Y,z");
    // An unsorted list's IndexOf also ignores case by default, so "y" finds "Y" at 1.
    EXPECT_EQ(plain.IndexOf("y"), 1);
    EXPECT_EQ(plain.IndexOf("w"), -1);
}

TEST(StringList, CommaTextQuotesOnlyWhereNeeded)
{
    const struct {
        Texts items;
        const char* text;
    } cases[] = {
        {{"a", "b c", "d\"e", "f,g", ""}, "a,\"b c\",\"d\"\"e\",\"f,g\","},
        {{""}, "\"\""},
        {{}, ""},
        {{"caf\xC3\xA9"}, "caf\xC3\xA9"},
    };
    // Items with a blank, quote or comma are quoted, with inner quotes doubled; a lone empty item
    // is written as "" so it differs from an empty list, and multibyte UTF-8 text stays unquoted;
    // each text must parse back to the same items.
    for (const auto& c : cases) {
        TStringList list;
        for (const auto& s : c.items)
            list.Add(s);
        EXPECT_EQ(list.CommaText(), c.text);
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(Items(back), c.items);
    }
}

TEST(StringList, DelimitedTextParsing)
{
    const struct {
        const char* text;
        bool strict;
        Texts expected;
    } cases[] = {
        {"a b,c", false, {"a", "b", "c"}}, // blanks split too
        {"a b,c", true, {"a b", "c"}},
        {"  a , b ", false, {"a", "b"}},
        {"a,", false, {"a", ""}},
        {"a,,b", false, {"a", "", "b"}},
        {"\"x, \"\"y\"\"\",z", false, {"x, \"y\"", "z"}},
        {"\"open", false, {"open"}}, // an unclosed quote takes the rest
        {"\"q\"r", false, {"q", "r"}},
    };
    // Unless the delimiter is strict, blanks split items and surrounding blanks are trimmed; a
    // trailing or doubled delimiter yields an empty item, an unclosed quote runs to the end, and
    // text right after a closing quote starts a new item.
    for (const auto& c : cases) {
        TStringList list;
        list.SetStrictDelimiter(c.strict);
        list.SetDelimitedText(c.text);
        EXPECT_EQ(Items(list), c.expected) << c.text;
    }
    TStringList semi;
    semi.SetDelimiter(';');
    semi.SetQuoteChar('\'');
    // "a;b" holds the delimiter, so DelimitedText quotes it with the chosen quote char; CommaText
    // uses comma and double quote, where "a;b" needs no quoting.
    semi.SetDelimitedText("'a;b';c");
    EXPECT_EQ(Items(semi), (Texts{"a;b", "c"}));
    EXPECT_EQ(semi.DelimitedText(), "'a;b';c");
    EXPECT_EQ(semi.CommaText(), "a;b,c");
}

TEST(StringList, NameValuePairs)
{
    TStringList list;
    // The name is everything before the first '=', kept verbatim, so "Title " matches and "Title"
    // does not; names compare ignoring case, and a line with no '=' has an empty name and value.
    list.SetText("Width=10\nTitle = x=y\nplain\n");
    EXPECT_EQ(list.Names(0), "Width");
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.Values("WIDTH"), "10");
    EXPECT_EQ(list.Values("Title "), " x=y");
    EXPECT_EQ(list.Values("Title"), "");
    EXPECT_EQ(list.ValueFromIndex(2), "");
    EXPECT_EQ(list.IndexOfName("width"), 0);
    // An absent name is appended as a new pair, and setting an empty value deletes the item.
    list.SetValues("Height", "5");
    list.SetValues("Width", "");
    EXPECT_EQ(Items(list), (Texts{"Title = x=y", "plain", "Height=5"}));
    // "plain" has no name, so giving it a value yields "=v".
    list.SetValueFromIndex(1, "v");
    EXPECT_EQ(list[1], "=v");
}

TEST(StringList, TextSplitsAtEveryLineBreakKind)
{
    TStringList list;
    // CRLF, CR and LF all end a line, and two LFs in a row give an empty item; Text writes
    // LineBreak after every item, including the last.
    list.SetText("a\r\nb\rc\n\nd");
    EXPECT_EQ(Items(list), (Texts{"a", "b", "c", "", "d"}));
    EXPECT_EQ(list.Text(), "a\nb\nc\n\nd\n");
    list.SetLineBreak("\r\n");
    list.SetText("x\n");
    EXPECT_EQ(list.Text(), "x\r\n");
    // Empty text leaves no items at all.
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, IndexErrorsAndObjects)
{
    TStringList list;
    TStringList marker;
    list.AddObject("a", &marker);
    list.Add("b");
    EXPECT_EQ(list.Objects(0), &marker);
    EXPECT_EQ(list.IndexOfObject(&marker), 0);
    // The object pointer moves with its string.
    list.Move(0, 1);
    EXPECT_EQ(Items(list), (Texts{"b", "a"}));
    EXPECT_EQ(list.Objects(1), &marker);
    try {
        // Index 2 equals Count, so it is out of bounds, and the message carries the index.
        list.Delete(2);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (2)");
    }
    EXPECT_THROW(list.Strings(-1), EListError);
    // Insert accepts at most Count, which is 2 here.
    EXPECT_THROW(list.Insert(3, "x"), EListError);
}

TEST(StringList, ChangeEventsWrapUpdates)
{
    TStringList list;
    std::string log;
    // OnChanging fires before a change and OnChange after it, each with the list as sender.
    list.OnChanging = [&](TObject* sender) { log += sender == &list ? "<" : "?"; };
    list.OnChange = [&](TObject*) { log += ">"; };
    list.Add("a");
    // Updates nest: only the first change inside fires OnChanging, and OnChange waits until the
    // outermost EndUpdate, so "<><" then "<><>".
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("b");
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(log, "<><");
    list.EndUpdate();
    EXPECT_EQ(log, "<><>");
    list.SetCommaText("x,y,z"); // one notification for the whole parse
    EXPECT_EQ(log, "<><><>");
}

TEST(StringList, AssignCopiesStringsAndRefusesOtherClasses)
{
    TStringList source, target;
    source.SetCommaText("p,q");
    target.Add("old");
    // Assign replaces the old item rather than adding to it.
    target.Assign(&source);
    EXPECT_EQ(Items(target), (Texts{"p", "q"}));
    class TOther : public TPersistent {
    } other;
    try {
        // The message names the source's class and the target's; a null source is called nil.
        target.Assign(&other);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TOther to a TStringList");
    }
    try {
        target.Assign(nullptr);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a nil to a TStringList");
    }
}

TEST(StringList, FilesSkipTheByteOrderMark)
{
    const std::string name = std::string(TEST_BINARY_DIR) + "/stringlist-bom.txt";
    TStringList out;
    // The first item starts with the UTF-8 byte order mark's bytes; loading the saved file strips
    // them, so the item reads back as "one".
    out.SetText("\xEF\xBB\xBFone\ntwo");
    out.SaveToFile(name);
    TStringList in;
    in.LoadFromFile(name);
    EXPECT_EQ(Items(in), (Texts{"one", "two"}));
}
