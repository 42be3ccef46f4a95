/*
 * Keeps the fifteen message texts as global strings and the words of the platform dialogs. One
 * table links each text to its key in the language file and its English default.
 * RestoreDefaultMessages fills every text from that table, and it runs during static
 * initialisation, so the texts are complete before any language file is read. LoadMessages and
 * LoadDialogTexts then replace the texts from a file, falling back to English for each key the
 * file lacks.
 */
#include "app/Messages.h"

#include <array>

#include "platform/core/IniFile.h"

std::string MS_Auto;
std::string MS_Preview;
std::string MS_Ready;
std::string MS_Pause;
std::string MS_Resume;
std::string MS_Close;
std::string MS_Error;
std::string MS_ErrorLib;
std::string MS_ErrorOpen;
std::string MS_ErrorCvt;
std::string MS_Info;
std::string MS_InfoWait;
std::string MS_InfoNoFile;
std::string MS_InfoCancelTask;
std::string MS_InfoComplet;

std::span<const TMessageText> MessageTexts()
{
    // The size 15 must equal the number of entries, and the order is the order of the language
    // files. The function-local static is built on first call, so the table exists even when
    // called during static initialisation.
    static const std::array<TMessageText, 15> texts = {{
        {"MS_Auto", "Auto", &MS_Auto},
        {"MS_Preview", "Preview", &MS_Preview},
        {"MS_Ready", "Ready", &MS_Ready},
        {"MS_Pause", "Pause", &MS_Pause},
        {"MS_Resume", "Resume", &MS_Resume},
        {"MS_Close", "Ok", &MS_Close},
        {"MS_Error", "Error", &MS_Error},
        {"MS_ErrorLib", "Can not load library!", &MS_ErrorLib},
        {"MS_ErrorOpen", "File open error:", &MS_ErrorOpen},
        {"MS_ErrorCvt", "Cannot do convert, error:", &MS_ErrorCvt},
        {"MS_Info", "Information", &MS_Info},
        {"MS_InfoWait", "Please wait for the last task to complete", &MS_InfoWait},
        {"MS_InfoNoFile", "Please add and select video files.", &MS_InfoNoFile},
        {"MS_InfoCancelTask", "Really want to cancel all the tasks?", &MS_InfoCancelTask},
        {"MS_InfoComplet", "Completed all the tasks.", &MS_InfoComplet},
    }};
    // The span views the static array, so it stays valid for the whole program.
    return texts;
}

void RestoreDefaultMessages()
{
    // Each entry writes through its pointer into the matching global string.
    for (const TMessageText& message : MessageTexts())
        *message.Text = message.Default;
    // A default-constructed TDialogTexts holds the English words, the same ones LoadDialogTexts
    // falls back to.
    DialogTexts() = {};
}

// Defined after the texts, so they are constructed before it runs.
[[maybe_unused]] static const bool defaultsSet = (RestoreDefaultMessages(), true);

void LoadMessages(TIniFile& file)
{
    // ReadString returns the default for a missing key, so a partial language file still leaves
    // every text set.
    for (const TMessageText& message : MessageTexts())
        *message.Text = file.ReadString("Messages", message.Key, message.Default);
}

std::span<const TDialogTextKey> DialogTextKeys()
{
    // Each key pairs a name in section "Dialogs" with a pointer to the TDialogTexts field it
    // fills.
    static const TDialogTextKey keys[] = {
        {"Yes", &TDialogTexts::Yes},
        {"No", &TDialogTexts::No},
        {"OK", &TDialogTexts::OK},
        {"Cancel", &TDialogTexts::Cancel},
        {"Abort", &TDialogTexts::Abort},
        {"Retry", &TDialogTexts::Retry},
        {"Ignore", &TDialogTexts::Ignore},
        {"All", &TDialogTexts::All},
        {"NoToAll", &TDialogTexts::NoToAll},
        {"YesToAll", &TDialogTexts::YesToAll},
        {"Help", &TDialogTexts::Help},
        {"Warning", &TDialogTexts::Warning},
        {"Error", &TDialogTexts::Error},
        {"Information", &TDialogTexts::Information},
        {"Confirm", &TDialogTexts::Confirm},
        {"LookIn", &TDialogTexts::LookIn},
        {"Up", &TDialogTexts::Up},
        {"NameColumn", &TDialogTexts::NameColumn},
        {"SizeColumn", &TDialogTexts::SizeColumn},
        {"Open", &TDialogTexts::Open},
        {"OpenButton", &TDialogTexts::OpenButton},
        {"FileName", &TDialogTexts::FileName},
        {"FilesOfType", &TDialogTexts::FilesOfType},
        {"BrowseForFolder", &TDialogTexts::BrowseForFolder},
    };
    return keys;
}

void LoadDialogTexts(TIniFile& file)
{
    // A fresh TDialogTexts gives the English word for each field, independent of what an earlier
    // file loaded into DialogTexts().
    const TDialogTexts english;
    for (const TDialogTextKey& key : DialogTextKeys())
        DialogTexts().*key.Text = file.ReadString("Dialogs", key.Key, english.*key.Text);
}
