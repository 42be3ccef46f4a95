/*
 * Checks the word table, which looks up a word by position and language. In these cases an
 * explicitly named language with an empty entry gives English. A locale that resolves to German
 * returns its own empty entry. msSystem is resolved from the locale variables in force at
 * LibraryStaticInit. LocaleEnvironment clears LC_ALL, LC_MESSAGES and LANG and sets only LANG, so
 * each case sees a single locale variable. The fixture fills position 5 for a few languages and
 * blanks it for every language afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/core/QkStartup.h"
#include "imaging/core/dialogs/QkWordTable.h"

namespace {

// Sets the locale variables for one case and restores them afterwards.
class LocaleEnvironment {
public:
    explicit LocaleEnvironment(const std::string& lang)
    {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            // Records whether the variable was set at all, since an unset variable must be
            // restored as unset rather than as an empty string.
            saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
            // Cleared so an LC_ALL or LC_MESSAGES inherited from the test runner cannot override
            // the LANG set below.
            unsetenv(name);
        }
        if (!lang.empty())
            setenv("LANG", lang.c_str(), 1);
    }
    // Puts each variable back to its saved value, or unsets it if it was absent.
    ~LocaleEnvironment()
    {
        for (const Saved& saved : saved_) {
            if (saved.set)
                setenv(saved.name, saved.value.c_str(), 1);
            else
                unsetenv(saved.name);
        }
    }

private:
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved_;
};

class WordTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguageWord(msEnglish, 5, "Cancel");
        SetLanguageWord(msItalian, 5, "");
        SetLanguageWord(msGerman, 5, "");
        SetLanguageWord(msFrench, 5, "Annuler");
        SetLanguageWord(msChinese, 5, "取消");
        SetLanguageWord(msUser, 5, "");
    }
    void TearDown() override
    {
        // Blanks position 5 in every language row so later tests start from an empty table.
        for (uint8_t language = 0; language < LanguageCount; ++language)
            SetLanguageWord(language, 5, "");
    }
};

TEST_F(WordTable, LookUpWithFallbacksAndTheSystemLanguage)
{
    struct Case {
        const char* lang;
        TMsgLanguage language;
        const char* expected;
    };
    // zh_CN finds the Chinese row, and fr_CA with an encoding and modifier still finds French.
    // zh_HK, a bare zh, nb_NO, C and an empty LANG all give English here.
    const Case cases[] = {
        {"", msItalian, "Cancel"},
        {"", msUser, "Cancel"},
        {"", msFrench, "Annuler"},
        {"de_DE.UTF-8", msSystem, ""},
        {"fr_CA.UTF-8@euro", msSystem, "Annuler"},
        {"zh_CN.UTF-8", msSystem, "取消"},
        {"zh_HK.UTF-8", msSystem, "Cancel"},
        {"zh", msSystem, "Cancel"},
        {"nb_NO.UTF-8", msSystem, "Cancel"},
        {"C", msSystem, "Cancel"},
        {"", msSystem, "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + std::to_string(c.language));
        LocaleEnvironment environment(c.lang);
        // Initialisation runs after LANG is set, so msSystem follows this case's locale;
        // finalising afterwards lets the next case start fresh.
        LibraryStaticInit();
        EXPECT_EQ(GetLanguageWord(5, c.language), c.expected);
        LibraryStaticFinal();
    }
}

TEST_F(WordTable, ApplicationRowAndOutOfRangePositions)
{
    SetLanguageWord(msUser, 5, "Mine");
    EXPECT_EQ(GetLanguageWord(5, msUser), "Mine");
    // A language or position one past the table is ignored, and reading such a position returns an
    // empty string.
    SetLanguageWord(LanguageCount, 5, "ignored");
    SetLanguageWord(msEnglish, LanguageWordCount, "ignored");
    EXPECT_EQ(GetLanguageWord(LanguageWordCount, msEnglish), "");
}

TEST(MsgLanguageOfLocale, PrimaryLanguages)
{
    // The territory separates traditional from simplified Chinese, and POSIX counts as English.
    EXPECT_EQ(MsgLanguageOfLocale("zh_TW.Big5"), msChineseTraditional);
    EXPECT_EQ(MsgLanguageOfLocale("fa_IR"), msFarsi);
    EXPECT_EQ(MsgLanguageOfLocale("pt_BR.UTF-8"), msPortuguese);
    EXPECT_EQ(MsgLanguageOfLocale("POSIX"), msEnglish);
}

} // namespace
