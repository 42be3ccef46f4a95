/*
 * Loads frame-hook plug-ins and keeps them in a singly linked chain of entries. Each entry holds a
 * plug-in's Configure, Process and Release entry points and the context Configure fills in.
 * FrameHookAdd loads a library once per process through a locked cache, configures it with the
 * caller's arguments and appends it. FrameHookProcess then hands each picture to every entry in
 * the order they were added, and FrameHookRelease frees the chain.
 */
#include "engine/decode/FrameHook.h"

#include <map>
#include <mutex>

#include "engine/MyUtils.h"
#include "engine/binding/AVUtilStubs.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/ScopeExit.h"

namespace {

// Each plug-in library is loaded once per process and stays loaded, since
// entries of running jobs point into it.
std::mutex libraryCacheLock;
std::map<std::string, TLibraryHandle>& LibraryCache()
{
    // Allocated once and never deleted, so the cache stays usable however static objects are
    // destroyed at exit.
    static auto* cache = new std::map<std::string, TLibraryHandle>();
    return *cache;
}

TLibraryHandle LoadPluginLibrary(const std::string& fileName)
{
    // The lock covers the load too, so two threads asking for one file share a single handle.
    std::lock_guard<std::mutex> lock(libraryCacheLock);
    auto found = LibraryCache().find(fileName);
    if (found != LibraryCache().end())
        return found->second;
    TLibraryHandle library = LoadDynamicLibrary(fileName);
    // A failed load is not cached, so a later call tries again.
    if (!library) {
        av::av_log(nullptr, AV_LOG_ERROR, "%s\n", DynamicLibraryError().c_str());
        return nullptr;
    }
    LibraryCache()[fileName] = library;
    return library;
}

template <class Function>
Function Entry(TLibraryHandle library, const char* name)
{
    // The checks in FrameHookAdd treat a null pointer as a missing entry point.
    return reinterpret_cast<Function>(GetLibrarySymbol(library, name));
}

void AppendEntry(TFrameHookEntry*& chain, TFrameHookEntry* entry)
{
    // Walking to the last Next field keeps hooks in the order they were added; on an empty chain
    // this sets the chain itself.
    TFrameHookEntry** last = &chain;
    while (*last)
        last = &(*last)->Next;
    *last = entry;
}

} // namespace

std::vector<std::string> SplitFrameHookArguments(const std::string& argument)
{
    // Any bar in the text makes bars the only separators, so words may then contain blanks. For
    // example, "a b|c" gives "a b" and "c".
    const bool byBar = argument.find('|') != std::string::npos;
    const char separator = byBar ? '|' : ' ';
    std::vector<std::string> words;
    size_t start = 0;
    // Words past FrameHookLastArgIndex are dropped. Running to start == size lets "a|" end with an
    // empty word. With blanks, "a " gives just "a" and an empty text gives no words.
    while (start <= argument.size() && static_cast<int32_t>(words.size()) < FrameHookLastArgIndex) {
        size_t end = argument.find(separator, start);
        if (end == std::string::npos)
            end = argument.size();
        // Blanks in a row separate once; bars keep empty words.
        if (byBar || end > start)
            words.push_back(argument.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

int32_t FrameHookAdd(TFrameHookEntry*& chain, int32_t argc, char* argv[])
{
    // The failures return distinct codes: -2 here and for a missing entry point, -1 for a failed
    // load, -12 for no memory, -22 for a failed Configure.
    if (argc < 1)
        return -2;
    const std::string fileName = argv[0];
    // A plug-in finds the files it opens while it is configured beside it;
    // the current directory comes back when the load is over, whatever its end.
    const std::string folder = ExtractFilePathWide(fileName);
    const std::string saved = folder.empty() ? "" : GetCurrentDirWide();
    if (!folder.empty())
        SetCurrentDirWide(folder);
    const TScopeExit restoreDirectory([&] {
        if (!saved.empty())
            SetCurrentDirWide(saved);
    });
    TLibraryHandle library = LoadPluginLibrary(fileName);
    if (!library)
        return -1;
    // Zeroed memory starts Context and Next out as null.
    auto* entry = static_cast<TFrameHookEntry*>(av::av_mallocz(sizeof(TFrameHookEntry)));
    if (!entry)
        return -12;
    entry->Configure = Entry<TFrameHookConfigure>(library, "Configure");
    entry->Process = Entry<TFrameHookProcess>(library, "Process");
    entry->Release = Entry<TFrameHookRelease>(library, "Release");
    // Process is required, while Configure is required only when arguments follow the file name in
    // argv[0].
    if (!entry->Process || (!entry->Configure && argc > 1)) {
        av::av_log(nullptr, AV_LOG_ERROR, "Failed to find %s entrypoint in %s\n",
                   entry->Process ? "Configure" : "Process", fileName.c_str());
        av::av_free(entry);
        return -2;
    }
    // Configure receives argv whole, file name included. On failure the entry is freed without
    // Release, and the library stays loaded in the cache.
    if (entry->Configure && entry->Configure(&entry->Context, argc, argv, FrameHookLastArgIndex) != 0) {
        av::av_log(nullptr, AV_LOG_ERROR, "Failed to Configure %s\n", fileName.c_str());
        av::av_free(entry);
        return -22;
    }
    AppendEntry(chain, entry);
    return 0;
}

void FrameHookProcess(TFrameHookEntry* chain, TFFPicture* picture, int32_t pixelFormat, int32_t width, int32_t height,
                      int64_t ptsUs)
{
    for (TFrameHookEntry* entry = chain; entry; entry = entry->Next)
        entry->Process(entry->Context, picture, pixelFormat, width, height, ptsUs);
}

void FrameHookRelease(TFrameHookEntry*& chain)
{
    // Each Release runs before its entry is freed, and the chain ends up null so it can be filled
    // again.
    while (chain) {
        TFrameHookEntry* entry = chain;
        chain = entry->Next;
        if (entry->Release)
            entry->Release(entry->Context);
        av::av_free(entry);
    }
}
