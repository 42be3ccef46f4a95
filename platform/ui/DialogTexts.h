#pragma once
// The words of the message boxes and the common dialogs (their buttons,
// titles and labels). They speak English until the program gives them its
// own language, as a desktop in that language would; a dialog takes them
// when it is made.

#include <string>

struct TDialogTexts {
    // Message-box buttons; "&" marks the accelerator.
    std::string Yes = "&Yes";
    std::string No = "&No";
    std::string OK = "OK";
    std::string Cancel = "Cancel";
    std::string Abort = "&Abort";
    std::string Retry = "&Retry";
    std::string Ignore = "&Ignore";
    std::string All = "&All";
    std::string NoToAll = "N&o to All";
    std::string YesToAll = "Yes to &All";
    std::string Help = "&Help";
    // Message-box titles by kind.
    std::string Warning = "Warning";
    std::string Error = "Error";
    std::string Information = "Information";
    std::string Confirm = "Confirm";
    // The file dialogs.
    std::string LookIn = "Look in:";
    std::string Up = "&Up";
    std::string NameColumn = "Name";
    std::string SizeColumn = "Size";
    std::string Open = "Open";
    std::string OpenButton = "&Open";
    std::string FileName = "File name:";
    std::string FilesOfType = "Files of type:";
    std::string BrowseForFolder = "Browse for Folder";
};

// The texts in use; the program changes them in place.
TDialogTexts& DialogTexts();
