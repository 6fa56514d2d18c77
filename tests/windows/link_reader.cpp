/*
 * Loads a link file into a COM shell link object and copies its settings out. The object is used
 * through two interfaces: IPersistFile reads the file, then IShellLinkA answers for what was read.
 * A file that does not load leaves the defaults, with loaded false, while a missing link object or
 * a failing query is a test failure.
 */
#include "link_reader.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

LinkContents read_link(const std::string& path)
{
    LinkContents contents;
    HRESULT init = CoInitialize(nullptr);
    EXPECT_TRUE(SUCCEEDED(init));
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        std::wstring wide(path.begin(), path.end());
        if (file->Load(wide.c_str(), STGM_READ) == S_OK) {
            contents.loaded = true;
            char text[1024];
            // Emptied before each query, so that a call that writes nothing gives an empty text
            // and not the previous setting.
            text[0] = 0;
            EXPECT_TRUE(SUCCEEDED(link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH)));
            contents.target = text;
            text[0] = 0;
            EXPECT_TRUE(SUCCEEDED(link->GetArguments(text, sizeof text)));
            contents.arguments = text;
            text[0] = 0;
            EXPECT_TRUE(SUCCEEDED(link->GetWorkingDirectory(text, sizeof text)));
            contents.working_dir = text;
            text[0] = 0;
            EXPECT_TRUE(SUCCEEDED(link->GetIconLocation(text, sizeof text, &contents.icon_index)));
            contents.icon = text;
        }
    } else {
        ADD_FAILURE() << "no shell link object";
    }
    // Both interfaces must be released before CoUninitialize closes COM on this thread.
    if (file)
        file->Release();
    if (link)
        link->Release();
    if (SUCCEEDED(init))
        CoUninitialize();
    return contents;
}
