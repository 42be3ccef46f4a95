// The language files the program ships: every message is there, and every
// line of each window's section reaches the window (a bad line would
// silently end its section). Files that once broke a window are replayed.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/FrmPress.h"
#include "app/LanguageFiles.h"
#include "app/Messages.h"
#include "app/UnitQuorvid.h"
#include "app/tests/AppTestSupport.h"
#include "controls/TarqBmpBtn.h"
#include "controls/TarqPanel.h"
#include "controls/TarqProgressBar.h"
#include "platform/core/IniFile.h"
#include "platform/core/Properties.h"
#include "platform/core/StringList.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListView.h"

namespace {

// The two files every test here walks. The dialog test treats only "Chinese.isl" as translated, so
// each file is expected to differ from the English dialog words exactly when it is that one.
const char* const ShippedFiles[] = {"English.isl", "Chinese.isl"};

// Builds the path from APP_LANGUAGES_DIR and a slash, so the name must be a bare file name.
std::string ShippedFile(const char* name) { return std::string(APP_LANGUAGES_DIR) + "/" + name; }

// Ends every string with "||", so {"a","b"} gives "a||b||" and an empty list gives "". Both sides
// of a comparison go through it, so the trailing separator never decides a result.
std::string Joined(const TStrings& strings)
{
    std::string text;
    for (int32_t i = 0; i < strings.Count(); ++i)
        text += strings[i] + "||";
    return text;
}

// What the property shows after the line was applied, in the line's own form.
std::string PropertyText(TComponent& component, const std::string& property)
{
    const TPropInfo* prop = GetPropInfo(component, property);
    if (!prop)
        return "<no property " + property + ">";
    // Only string-list and class properties are read as objects; any other kind, or a class
    // property holding neither strings nor columns, falls through to the property's plain text.
    TObject* object = prop->Kind == tkStrings || prop->Kind == tkClass ? GetObjectProp(component, *prop) : nullptr;
    if (auto* strings = dynamic_cast<TStrings*>(object))
        return Joined(*strings);
    // List columns compare by their captions, joined the same way, so a line "Columns=Name||Size"
    // matches two columns captioned Name and Size in that order.
    if (auto* columns = dynamic_cast<TListColumns*>(object)) {
        std::string text;
        for (int32_t i = 0; i < columns->Count(); ++i)
            text += columns->Items(i)->Caption() + "||";
        return text;
    }
    return GetPropText(component, property);
}

// Puts the file's value in PropertyText's form: for list and class properties "Name||Size" is
// split and rejoined as "Name||Size||". An unknown property keeps the raw value while PropertyText
// answers "<no property ...>", so the two never match.
std::string ExpectedText(TComponent& component, const std::string& property, const std::string& value)
{
    const TPropInfo* prop = GetPropInfo(component, property);
    if (prop && (prop->Kind == tkStrings || prop->Kind == tkClass)) {
        TStringList parts;
        SplitString(value, "||", parts);
        return Joined(parts);
    }
    return value;
}

// Reads the window's section straight from the file, applies the file through LoadFormLanguage,
// then checks each "Component.Property" key against what the component now shows. A line the
// loader dropped or misread fails here with its file and key.
void ExpectEveryLineApplied(TComponent& window, const std::string& file)
{
    TIniFile ini(file);
    TStringList lines;
    ini.ReadSectionValues(window.Name(), lines);
    // An empty or missing section fails at once, so a window whose name no longer matches its
    // section cannot pass with nothing checked.
    ASSERT_GT(lines.Count(), 0) << window.Name();
    EXPECT_TRUE(LoadFormLanguage(window, file));
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const std::string key = lines.Names(i);
        const size_t dot = key.find('.');
        // The component is named by what comes before the first dot; the rest, dots included, is
        // the property.
        ASSERT_NE(dot, std::string::npos) << key;
        TComponent* component = window.FindComponent(key.substr(0, dot));
        // A key naming a component the window lacks stops the check for that file.
        ASSERT_NE(component, nullptr) << file << ": " << key;
        const std::string property = key.substr(dot + 1);
        EXPECT_EQ(PropertyText(*component, property), ExpectedText(*component, property, lines.ValueFromIndex(i)))
            << file << ": " << key;
    }
}

// The progress window's components, as the language file addresses them.
std::unique_ptr<TForm> ProgressWindowStandIn()
{
    // The form is named "FrmPress", so the section read and applied is the progress window's. Each
    // component is made with the form as its owner and kept nowhere else.
    auto form = std::make_unique<TForm>(nullptr);
    form->SetName("FrmPress");
    for (const char* name : {"BtnPause", "BtnCancel"})
        (new TTarqBmpButton(form.get()))->SetName(name);
    for (const char* name : {"LabelOutPutTitle", "LabelOutPut", "LabelSpeedTitle", "LabelSpeed"})
        (new TLabel(form.get()))->SetName(name);
    (new TTarqPanel(form.get()))->SetName("PanelBk");
    (new TTarqProgressBar(form.get()))->SetName("ProgressBarTotal");
    return form;
}

} // namespace

using ShippedLanguagesTest = AppUiTest;

TEST_F(ShippedLanguagesTest, EveryFileSetsEveryMessage)
{
    for (const char* name : ShippedFiles) {
        TIniFile file(ShippedFile(name));
        for (const TMessageText& message : MessageTexts())
            EXPECT_TRUE(file.ValueExists("Messages", message.Key)) << name << ": " << message.Key;
    }
    // Beyond having every key, the English file must hold each message's built-in default word for
    // word.
    TIniFile english(ShippedFile("English.isl"));
    for (const TMessageText& message : MessageTexts())
        EXPECT_EQ(english.ReadString("Messages", message.Key, ""), message.Default) << message.Key;
}

// The boxes and common dialogs speak the file's language: Chinese in
// Chinese, English in English.
TEST_F(ShippedLanguagesTest, EveryFileNamesEveryDialogWord)
{
    // A default-made TDialogTexts holds the English words the loaded ones are compared with.
    const TDialogTexts english;
    for (const char* name : ShippedFiles) {
        TIniFile file(ShippedFile(name));
        for (const TDialogTextKey& key : DialogTextKeys())
            EXPECT_TRUE(file.ValueExists("Dialogs", key.Key)) << name << ": " << key.Key;
        // Loading changes the shared DialogTexts(), so each file's check sees only the words that
        // file just set.
        LoadDialogTexts(file);
        const bool chinese = std::string(name) == "Chinese.isl";
        for (const TDialogTextKey& key : DialogTextKeys())
            EXPECT_EQ(DialogTexts().*key.Text == english.*key.Text, !chinese) << name << ": " << key.Key;
    }
}

TEST_F(ShippedLanguagesTest, EveryLineReachesTheMainWindow)
{
    // Made through CreateMainWindow, so the program folder stays the test's own.
    std::unique_ptr<TFrmQuorvid> form(CreateMainWindow());
    for (const char* name : ShippedFiles)
        ExpectEveryLineApplied(*form, ShippedFile(name));
}

TEST_F(ShippedLanguagesTest, EveryLineReachesTheProgressWindow)
{
    auto form = ProgressWindowStandIn();
    for (const char* name : ShippedFiles)
        ExpectEveryLineApplied(*form, ShippedFile(name));
}

// What the language files' fuzz target found: each file, beside the program,
// is applied by the main window and read by the progress window as it is made.
TEST_F(ShippedLanguagesTest, MalformedFilesLeaveTheWindowsWhole)
{
    std::unique_ptr<TFrmQuorvid> form(CreateMainWindow());
    // The file the program reads for StartLanguage beside itself; each malformed case is copied
    // over it in turn.
    const std::string languageFile = ApplicationFolder + LanguageFileName(StartLanguage);
    int32_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TEST_SOURCE_DIR "/malformed")) {
        SCOPED_TRACE(entry.path().filename().string());
        std::filesystem::copy_file(entry.path(), languageFile, std::filesystem::copy_options::overwrite_existing);
        EXPECT_NO_THROW(form->ApplyLanguage(StartLanguage));
        // The progress window reads the language file as it is made; the unique_ptr destroys it at
        // once.
        EXPECT_NO_THROW(std::unique_ptr<TFrmPress>(CreateForm<TFrmPress>(nullptr)));
        ++replayed;
    }
    // Guards against an empty folder letting the loop pass with nothing replayed.
    EXPECT_GT(replayed, 0);
}
