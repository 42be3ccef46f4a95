/*
 * Tests the language word table, which FillLanguageWordTable fills from one embedded word file per
 * language and GetLanguageWord reads by word index and language. The fixture fills the table
 * before each test and writes an empty string into every cell after it. The tests check sample
 * words, the English fallback for missing entries, the number of entries each file stores, that
 * every word converts to its language's Windows code page, and that a second fill changes nothing.
 * They also check the Traditional Chinese file against the opencc tool, and the start-up path that
 * picks a row from the locale.
 */
#include "imaging/views/words/QkLanguageWords.h"

#include <iconv.h>

#include <array>
#include <cstdlib>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "imaging/core/QkStartup.h"
#include "testing/Commands.h"
#include "testing/Files.h"

namespace {

// Every test starts from a filled table; the rows are emptied afterwards so
// that the core's own word-table tests see the table as they expect.
class LanguageWords : public ::testing::Test {
protected:
    void SetUp() override { FillLanguageWordTable(); }
    void TearDown() override
    {
        // Writes an empty string into each of the LanguageCount by LanguageWordCount cells.
        // StartUpFillsTheTableInTheSystemLanguage also calls this directly, so that it begins from
        // an empty table.
        for (uint8_t language = 0; language < LanguageCount; ++language)
            for (uint8_t word = 0; word < LanguageWordCount; ++word)
                SetLanguageWord(language, word, "");
    }
};

// Counts UTF-8 code points by counting every byte that is not a continuation byte (10xxxxxx): for
// Résultat, 9 bytes, the second byte of é is skipped and the count is 8.
size_t CodePoints(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

TEST_F(LanguageWords, FirstThreeWordsOfEveryLanguage)
{
    struct Row {
        TMsgLanguage language;
        std::array<const char*, 3> words;
    };
    const Row rows[] = {
        {msEnglish, {"Preview", "Original", "Result"}},
        {msItalian, {"Anteprima", "Originale", "Elaborata"}},
        {msGerman, {"Vorschau", "Quelle", "Ergebnis"}},
        {msSpanish, {"Vista Previa", "Original", "Resultado"}},
        {msFrench, {"Prévisualisation", "Source", "Résultat"}},
        {msPortuguese, {"Visualizar", "Original", "Resultado"}},
        {msGreek, {"Προεπισκόπηση", "Αρχικό", "Αποτέλεσμα"}},
        {msRussian, {"Просмотр", "Оригинал", "Результат"}},
        {msDutch, {"Voorbeeld", "Origineel", "Resultaat"}},
        {msSwedish, {"Granska", "Original", "Resultat"}},
        {msPolish, {"Podgląd", "Źródło", "Rezultat"}},
        {msJapanese, {"プレビュー", "オリジナル", "結果"}},
        {msCzech, {"Náhled", "Originál", "Výsledek"}},
        {msFinnish, {"Esikatselu", "Alkuperäinen", "Kohde"}},
        {msFarsi, {"پيش نمايش", "اصلي", "نتيجه"}},
        {msChinese, {"预览", "原图", "效果图"}},
        {msChineseTraditional, {"預覽", "原圖", "效果圖"}},
        {msDanish, {"Visning", "Original", "Resultat"}},
        {msTurkish, {"Önizleme", "Orjinal", "Sonuç"}},
        {msKorean, {"미리보기", "원본", "결과"}},
        {msHungarian, {"Előnézet", "Forrás", "Eredmény"}},
    };
    // Compares words 0 to 2 of each listed language; a failure prints the language and word
    // numbers.
    for (const Row& row : rows)
        for (uint8_t word = 0; word < 3; ++word)
            EXPECT_EQ(GetLanguageWord(word, row.language), row.words[word]) << int(row.language) << " " << int(word);
}

TEST_F(LanguageWords, EnglishAndTheDistinctValueWords)
{
    EXPECT_EQ(GetLanguageWord(37, msEnglish), "Parameters Preview");
    EXPECT_EQ(GetLanguageWord(11, msEnglish), "Value");
    EXPECT_EQ(GetLanguageWord(103, msEnglish), "Value");
    EXPECT_EQ(GetLanguageWord(145, msEnglish), "Fit");
    // Word 128 serves as the English bound: the loop below requires that no English word has more
    // code points than it.
    const std::string longest = GetLanguageWord(128, msEnglish);
    EXPECT_EQ(longest, "Automatically updates your preview with the changes you have selected");
    for (uint8_t word = 0; word < LanguageWordCount; ++word)
        EXPECT_LE(CodePoints(GetLanguageWord(word, msEnglish)), CodePoints(longest)) << int(word);
    EXPECT_EQ(GetLanguageWord(11, msGerman), "Helligkeitswert");
    EXPECT_EQ(GetLanguageWord(103, msGerman), "Wert");
    EXPECT_EQ(GetLanguageWord(11, msJapanese), "明度");
    EXPECT_EQ(GetLanguageWord(103, msJapanese), "ガンマ値");
}

TEST_F(LanguageWords, PolishRateAndTheUserRowFallBackToEnglish)
{
    EXPECT_EQ(GetLanguageWord(0, msPolish), "Podgląd");
    EXPECT_EQ(GetLanguageWord(123, msPolish), "Rate");
    // msUser must read every word exactly as msEnglish does.
    for (uint8_t word = 0; word < LanguageWordCount; ++word)
        EXPECT_EQ(GetLanguageWord(word, msUser), GetLanguageWord(word, msEnglish)) << int(word);
}

// Every language stores every word (Polish all but 123, which falls back),
// and nothing reads empty.
TEST_F(LanguageWords, EveryLanguageFilledAndNothingEmpty)
{
    // Counts as stored each line of the embedded file that contains a tab. Polish must have one
    // fewer than LanguageWordCount, and every other file exactly LanguageWordCount.
    for (const TLanguageWordFile& file : LanguageWordFiles) {
        std::istringstream lines{std::string(EmbeddedWordFile(file.Code))};
        int stored = 0;
        for (std::string line; std::getline(lines, line);)
            stored += line.find('\t') != std::string::npos;
        EXPECT_EQ(stored, file.Language == msPolish ? LanguageWordCount - 1 : LanguageWordCount) << file.Code;
        // Every word read back must also be non-empty, which for the Polish gap depends on the
        // English fallback.
        for (uint8_t word = 0; word < LanguageWordCount; ++word)
            EXPECT_FALSE(GetLanguageWord(word, file.Language).empty()) << file.Code << " " << int(word);
    }
}

// Converts with glibc's iconv; false when a character has no place in the
// code page or the text is not valid UTF-8.
bool Encodable(const std::string& text, const char* codePage)
{
    // An unknown code page name makes iconv_open fail, so the word counts as not encodable and the
    // test fails rather than skipping.
    iconv_t converter = iconv_open(codePage, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string in = text;
    // Four output bytes per input byte, plus four, is more than these single- and double-byte code
    // pages need, so the conversion does not stop for lack of room.
    std::string out(in.size() * 4 + 4, '\0');
    char* inPointer = in.data();
    char* outPointer = out.data();
    size_t inLeft = in.size();
    size_t outLeft = out.size();
    const bool converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1);
    iconv_close(converter);
    // A conversion that stops on an unmappable or malformed character returns -1 or leaves input
    // behind; either way the word fails.
    return converted && inLeft == 0;
}

TEST_F(LanguageWords, EveryWordFitsItsLanguagesCodePage)
{
    // Matched to LanguageWordFiles by position, so the order must follow that array's first 21
    // rows, and a row added there needs its code page here.
    const std::array<const char*, 21> codePages = {
        "CP1252", "CP1252", "CP1252", "CP1252", "CP1252", "CP1252", "CP1253", "CP1251", "CP1252", "CP1252", "CP1250",
        "CP932",  "CP1250", "CP1252", "CP1256", "CP936",  "CP936",  "CP1252", "CP1254", "CP949",  "CP1250",
    };
    for (size_t row = 0; row < codePages.size(); ++row) {
        const TMsgLanguage language = LanguageWordFiles[row].Language;
        for (uint8_t word = 0; word < LanguageWordCount; ++word)
            EXPECT_TRUE(Encodable(GetLanguageWord(word, language), codePages[row]))
                << LanguageWordFiles[row].Code << " " << int(word) << " " << GetLanguageWord(word, language);
    }
}

TEST_F(LanguageWords, FillingTwiceStoresTheSame)
{
    // Snapshots every cell in language-major order, refills, then compares cell by cell: a fill
    // must overwrite each cell with the same word, not append or shift.
    std::vector<std::string> first;
    for (uint8_t language = 0; language < LanguageCount; ++language)
        for (uint8_t word = 0; word < LanguageWordCount; ++word)
            first.push_back(GetLanguageWord(word, static_cast<TMsgLanguage>(language)));
    FillLanguageWordTable();
    size_t i = 0;
    for (uint8_t language = 0; language < LanguageCount; ++language)
        for (uint8_t word = 0; word < LanguageWordCount; ++word)
            EXPECT_EQ(GetLanguageWord(word, static_cast<TMsgLanguage>(language)), first[i++]);
}

// The Traditional row is OpenCC's conversion of the Simplified one.
TEST_F(LanguageWords, TraditionalRowIsOpenCCOfTheSimplifiedRow)
{
    // Skips when no opencc command is on the path. WORDS_SOURCE_DIR is spliced in by
    // string-literal concatenation, so it must expand to a quoted path.
    if (std::system("command -v opencc > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "opencc is not installed";
    const std::string converted = CommandOutput("opencc -c s2t.json -i " WORDS_SOURCE_DIR "/zh_CN.txt");
    EXPECT_EQ(converted, FileContent(WORDS_SOURCE_DIR "/zh_TW.txt"));
    // The embedded zh_TW text must also equal the source file, so the two cannot drift apart
    // unnoticed.
    EXPECT_EQ(std::string(EmbeddedWordFile("zh_TW")), FileContent(WORDS_SOURCE_DIR "/zh_TW.txt"));
}

// The start-up fills the table once the views installed their filler, and a
// Farsi locale reads the Farsi row through msSystem.
TEST_F(LanguageWords, StartUpFillsTheTableInTheSystemLanguage)
{
    // Empties the table first, so the Farsi word can only come from the start-up's fill, and saves
    // LANG so it can be restored at the end.
    TearDown();
    const char* saved = std::getenv("LANG");
    const std::string savedLang = saved != nullptr ? saved : "";
    // In POSIX locale lookup, LC_ALL and LC_MESSAGES take precedence over LANG, so both are
    // cleared to leave LANG as the only setting.
    for (const char* name : {"LC_ALL", "LC_MESSAGES"})
        unsetenv(name);
    setenv("LANG", "fa_IR.UTF-8", 1);
    // The order matters: the filler must be installed before LibraryStaticInit runs the start-up
    // hooks that fill the table.
    InstallLanguageWords();
    LibraryStaticInit();
    EXPECT_EQ(MsgLanguageOfLocale("fa_IR.UTF-8"), msFarsi);
    EXPECT_EQ(GetLanguageWord(0, msSystem), "پيش نمايش");
    // Clearing the filler after the final step keeps later start-ups in other tests from filling
    // the table.
    LibraryStaticFinal();
    LanguageWordTableFiller = nullptr;
    if (saved != nullptr)
        setenv("LANG", savedLang.c_str(), 1);
    else
        unsetenv("LANG");
}

} // namespace
