// libFuzzer target: any bytes as the language file beside the program. The
// main window applies it as it does at start-up (the messages, its own
// section, the lists' automatic entries) and the progress window reads its
// own section. Both windows are made once (the main window alone takes a
// sanitised build a sixth of a second); before each input they get back
// every value a language file can reach, so each input meets them as made
// and a crashing input crashes again alone.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ApplicationGlobals.h"
#include "app/FrmPress.h"
#include "app/LanguageFiles.h"
#include "app/Messages.h"
#include "app/UnitQuorvid.h"
#include "imaging/core/QkStartup.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/core/Properties.h"
#include "platform/core/StringList.h"
#include "platform/core/fuzz/FuzzHeapCap.h"
#include "platform/ui/ListView.h"

namespace {

// The values of a window that a language file can set: the integer, text,
// list and column-caption properties of the window and of the components it
// owns.
class TLanguageReach {
public:
    explicit TLanguageReach(TComponent& window)
    {
        Save(window);
        for (int32_t i = 0; i < window.ComponentCount(); ++i)
            Save(*window.Components(i));
    }

    // Names first, through blanks, so that no two components meet on one
    // name on their way back; lists before the item indexes that point into them.
    void Restore() const
    {
        for (const auto& [component, name] : names_)
            if (component->Name() != name)
                component->SetName("");
        for (const auto& [component, name] : names_)
            component->SetName(name);
        for (const TSavedList& list : lists_)
            if (!list.Strings->Equals(*list.Saved))
                list.Strings->Assign(list.Saved.get());
        for (const TSavedColumns& columns : columns_)
            for (int32_t i = 0; i < columns.Columns->Count() && i < static_cast<int32_t>(columns.Captions.size()); ++i)
                columns.Columns->Items(i)->SetCaption(columns.Captions[i]);
        // A value the input left out of range can make a control refuse
        // others (a border too wide to draw) until it is back itself.
        std::vector<const TSavedValue*> refused;
        for (const TSavedValue& value : values_)
            if (!Put(value))
                refused.push_back(&value);
        for (const TSavedValue* value : refused)
            if (!Put(*value))
                std::abort(); // the window cannot be had back as it was made
    }

private:
    struct TSavedValue {
        TComponent* Component;
        const TPropInfo* Prop;
        TPropValue Value;
    };
    struct TSavedList {
        TStrings* Strings;
        std::unique_ptr<TStringList> Saved;
    };
    struct TSavedColumns {
        TListColumns* Columns;
        std::vector<std::string> Captions;
    };

    static bool Put(const TSavedValue& value)
    {
        try {
            if (value.Prop->Get(*value.Component) != value.Value)
                value.Prop->Set(*value.Component, value.Value);
            return true;
        } catch (const Exception&) {
            return false;
        }
    }

    void Save(TComponent& component)
    {
        const TClassInfo* info = GetClassInfo(&component);
        if (!info)
            return;
        for (const TPropInfo* prop : info->Properties()) {
            switch (prop->Kind) {
            case tkInteger:
            case tkInt64:
            case tkString:
                if (prop->Name == "Name")
                    names_.emplace_back(&component, component.Name());
                else if (prop->Set)
                    values_.push_back({&component, prop, prop->Get(component)});
                break;
            case tkStrings: {
                auto* strings = static_cast<TStrings*>(GetObjectProp(component, *prop));
                auto saved = std::make_unique<TStringList>();
                saved->Assign(strings);
                lists_.push_back({strings, std::move(saved)});
                break;
            }
            case tkClass:
                if (auto* columns = dynamic_cast<TListColumns*>(GetObjectProp(component, *prop))) {
                    std::vector<std::string> captions;
                    for (int32_t i = 0; i < columns->Count(); ++i)
                        captions.push_back(columns->Items(i)->Caption());
                    columns_.push_back({columns, std::move(captions)});
                }
                break;
            default: break;
            }
        }
    }

    std::vector<std::pair<TComponent*, std::string>> names_;
    std::vector<TSavedValue> values_;
    std::vector<TSavedList> lists_;
    std::vector<TSavedColumns> columns_;
};

// A headless desktop, a program folder of the process's own, and the two
// windows with what a language file can reach in them.
struct TLanguageFuzz {
    THeadlessDesktop Desktop;
    std::filesystem::path Folder;
    std::unique_ptr<TFrmQuorvid> Main;
    std::unique_ptr<TFrmPress> Progress;
    std::unique_ptr<TLanguageReach> MainReach;
    std::unique_ptr<TLanguageReach> ProgressReach;

    TLanguageFuzz()
    {
        LibraryStaticInit();
        std::string pattern = (std::filesystem::temp_directory_path() / "language-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        Folder = pattern;
        std::filesystem::create_directories(Folder / "Languages");
        Main.reset(CreateForm<TFrmQuorvid>(nullptr));
        // The main window takes the folder of the running program; the
        // inputs lie in this one. The windows are saved as an empty language
        // file leaves them: the language's fonts and title set.
        ApplicationFolder = Folder.string() + "/";
        WriteLanguageFile(nullptr, 0);
        Main->ApplyLanguage(StartLanguage);
        Progress.reset(CreateForm<TFrmPress>(nullptr));
        MainReach = std::make_unique<TLanguageReach>(*Main);
        ProgressReach = std::make_unique<TLanguageReach>(*Progress);
    }
    void WriteLanguageFile(const uint8_t* data, size_t size) const
    {
        std::ofstream(Folder / LanguageFileName(StartLanguage), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    ~TLanguageFuzz()
    {
        Progress.reset();
        Main.reset();
        LibraryStaticFinal();
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TLanguageFuzz fuzz;
    const TFuzzHeapCap cap(size, WholeDataHeapShare);
    // As the window's own code does while it changes what it shows.
    fuzz.Main->SuppressEvents = true;
    fuzz.MainReach->Restore();
    fuzz.Main->SuppressEvents = false;
    fuzz.ProgressReach->Restore();
    RestoreDefaultMessages();
    fuzz.WriteLanguageFile(data, size);
    fuzz.Main->ApplyLanguage(StartLanguage);
    LoadFormLanguage(*fuzz.Progress, CurrentLanguageFile());
    return 0;
}
